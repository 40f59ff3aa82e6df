#pragma once

#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/RecordText.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace quendle::dataobjects::testkit {

// Synthetic NAACCR record files for tests and benchmarks, made from a data dictionary and
// deterministic from a seed. Values go only into fields the dictionary has (looked up by
// name); positions and lengths come from the dictionary.
struct GeneratorOptions {
    std::uint32_t seed = 1;
    int patients = 10;
    int facilities = 3;
    int maxTumorsPerPatient = 3;      // each patient gets 1..max tumours
    double otherFacilityRate = 0.3;   // chance that a tumour is also reported by another facility
    double nameTypoRate = 0.0;        // chance that an abstract carries a typo in the last or first name
    double swappedDateRate = 0.0;     // chance that the birth date comes with month and day swapped
    bool fillPatientId = false;       // write the true patient number into PatientID
    bool fillAllFields = false;       // also fill every other positioned field with a valid value
    bool withTexts = true;            // fill long-text items
    bool crlf = true;                 // each record followed by CR LF
    int kind = 1;                     // record kind: 1 A, 2 C, 3 I
    QString recordType = QStringLiteral("A");
};

struct GeneratedRecord {
    int patient = 0;  // 1-based number of the true patient
    int tumor = 0;    // 1-based number of the tumour within the patient
    int facility = 0; // 1-based number of the reporting facility
    bool nameTypo = false;
    bool swappedDate = false;
    // The values as the generator put them in, before the text was built from them: dates
    // yyyymmdd, no blanks at either end, numbers without the zeros their field pads them with;
    // a special file's record takes an abstract's stored forms and gets its type letter and
    // patient number written into the text afterwards.
    FieldValues given;
    FieldValues values; // stored forms as the text reads back (dates yyyymmdd)
    QString text;       // the record text, without framing
};

struct GeneratedFile {
    std::vector<GeneratedRecord> records;
    QByteArray bytes; // the framed file, one byte per character
};

GeneratedFile generateRecordFile(const NAACCRInfo& info, const GeneratorOptions& options);

// A special import file of one type from the same synthetic cases: 'D' one patient summary per
// patient (column 1 "D", columns 2-9 the patient number, patient fields), 'M' one tumour
// summary per tumour (tumour fields), 'H' one hospital abstract per abstract (abstract fields
// and long texts). Records are type A long; framing as options.crlf.
GeneratedFile generateSpecialFile(const NAACCRInfo& info, const GeneratorOptions& options, char type);

// Frames record texts as a file: each record followed by CR LF when crlf is set, else
// records back to back; one byte per character (Latin-1).
QByteArray frameRecords(const QStringList& records, bool crlf);

// Writes the bytes to a file; throws quendle::AppError on failure.
void writeRecordFile(const QString& path, const QByteArray& bytes);

} // namespace quendle::dataobjects::testkit

/*
 * Shared database fixture for the print tests. It builds a small layout, creates the case tables
 * from it and inserts one patient with two tumours and two abstracts. It then opens a record
 * object factory over the same connection and layout. Formatters are handed sink(), which gathers
 * every printed line into lines for the tests to compare against golden text.
 */
#pragma once

#include "main/search/PrintFile.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "main/core/testkit/RegistryTest.h"

#include <QStringList>
#include <memory>

namespace quendle::search::testing {

using dataobjects::testkit::LayoutBuilder;

// Long enough to wrap onto a second printed line. The fixture stores it on both the patient and
// the filed abstract, so summaries and abstracts both show the wrap.
inline const QString kStreet = "1234 NORTH MAIN STREET APARTMENT 56 BUILDING C REAR ENTRANCE";

// A case of one patient, two tumours and two abstracts (one not filed in the case) over a
// small layout, fetched through the record objects.
class PrintCaseDb : public core::testing::RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        LayoutBuilder b;
        b.text(2680, "TextRemarks", 200).title("Text--Remarks");
        b.field(2230, "LastName", 20).patient(1).title("Name--Last");
        b.field(240, "BIRTHDATE", 8, "D").patient(1).title("Date of Birth");
        b.field(380, "SeqNumCentr", 2, "Y").tumor(1).title("Sequence Number--Central");
        // The padded title prints as "Primary Site:", which shows that titles are trimmed before
        // use as prompts.
        b.field(400, "PSite", 4).tumor(1).title("  Primary Site  ");
        b.field(540, "RepHosp", 10, "Y").title("Reporting Facility");
        b.field(2330, "AddrAtDxNoStreet", 60).patient(1).title("Addr at DX--No & Street");
        // Declared without a position. The patient summary still prints it, with its name as the
        // prompt ("NAMEX: SMITH,ANN").
        b.unpositioned(9130, "NAMEX").patient(1);
        layout = std::make_shared<const dataobjects::NAACCRInfo>(b.build());
        dataobjects::createCaseTables(conn(), *layout);
        // REMARKS is not a layout field, but its text appears as the patient's "[ NOTES ]" line.
        conn().execute("INSERT INTO PATIENTS (PatientID, LastName, BIRTHDATE, NAMEX, REMARKS, AddrAtDxNoStreet) "
                       "VALUES (57, 'SMITH', '19650131', 'SMITH,ANN', 'moved away', ?)",
                       {kStreet});
        conn().execute("INSERT INTO MEDICALSUM (MedRefID, PatientID, SeqNumCentr, PSite) VALUES (1, 57, '00', 'C509')");
        // The second tumour has no PSite, so its heading shows a blank site and its body shows
        // "***".
        conn().execute("INSERT INTO MEDICALSUM (MedRefID, PatientID, SeqNumCentr) VALUES (2, 57, '01')");
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID, PatientID, SeqNumCentr, RepHosp, NAMEX, LastName, "
                       "AddrAtDxNoStreet) VALUES (101, 57, '00', '0000000012', 'SMITH,ANN  ', 'SMITH', ?)",
                       {kStreet});
        // PatientID 0 means this abstract is filed in no case, so its printed heading carries the
        // name alone.
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID, PatientID, NAMEX) VALUES (102, 0, 'DOE,JOHN')");
        // The factory is opened after the rows are inserted and shares the fixture's connection
        // and layout.
        factory = std::make_unique<dataobjects::RecordObjectFactory>(sharedConn(), layout);
    }
    QStringList lines;
    // Each line the formatter emits is appended to lines in order.
    PrintLineSink sink() { return [this](const QString& l) { lines << l; }; }
    std::shared_ptr<const dataobjects::NAACCRInfo> layout;
    std::unique_ptr<dataobjects::RecordObjectFactory> factory;
};

} // namespace quendle::search::testing

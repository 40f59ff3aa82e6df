#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <optional>

namespace quendle::reference {

// How the records of a fixed-width code file end, read from the bytes right after the first
// record.
enum class LineEndRule {
    // CR LF, or a lone CR or LF: the stride is the record and its line end, whichever it is.
    AnyLineEnd,
    // A CR means records of CR LF; anything else means records run together.
    CarriageReturnPair,
};

struct FixedRecordShape {
    std::int64_t count = 0;
    int recordLength = 0;
    int stride = 0;              // bytes from one record to the next
    bool lineEnds = false;       // records are followed by line ends
    bool carriageReturn = false; // the first line end starts with CR
};

enum class MeasureResult { Ok, CannotOpen, WrongLength };

// Measures a file of fixed-length records: its length must be a whole number of strides.
MeasureResult MeasureFixedRecords(const QString& path, int recordLength, LineEndRule rule, FixedRecordShape& shape);

// Reads the records of a measured file one after another.
class FixedRecordReader {
public:
    FixedRecordReader(const QString& path, const FixedRecordShape& shape);
    bool isOpen() const { return m_file.isOpen(); }
    // The next record's bytes (without its line end), or nothing at the end.
    std::optional<QByteArray> next();

private:
    QFile m_file;
    FixedRecordShape m_shape;
    std::int64_t m_read = 0;
};

// A field of a record (columns counted from 1), decoded from Windows-1252 and trimmed; bytes
// beyond the record give a shorter or empty text.
QString RecordField(const QByteArray& record, int start, int length);

// A plain number: optional sign, digits, optional decimal point and decimals (at least one digit).
bool IsPlainNumber(const QString& text);
// Its value rounded to a whole number, halves to the even one; nothing when it is not a plain
// number or lies outside what 64 bits hold.
std::optional<std::int64_t> RoundedWholeNumber(const QString& text);

} // namespace quendle::reference

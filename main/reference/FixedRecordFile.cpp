/*
 * Measures and reads files of fixed-length records, then turns their columns into text and whole
 * numbers. MeasureFixedRecords looks at the two bytes after the first record to choose the
 * line-end width, sets the stride and record count, and refuses a length that is not a whole
 * number of strides. FixedRecordReader takes that shape and reads one stride at a time, stopping
 * at the measured count. Callers must measure before they read.
 */
#include "main/reference/FixedRecordFile.h"

#include "platform/text/Windows1252.h"

#include <QRegularExpression>
#include <cmath>

namespace quendle::reference {

MeasureResult MeasureFixedRecords(const QString& path, int recordLength, LineEndRule rule, FixedRecordShape& shape)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return MeasureResult::CannotOpen;
    const std::int64_t length = file.size();
    QByteArray after;
    // When nothing follows the first record, after stays empty, both probe bytes become '\0', and
    // the records are taken to run together.
    if (file.seek(recordLength))
        after = file.read(2);
    const char first = after.size() > 0 ? after[0] : '\0';
    const char second = after.size() > 1 ? after[1] : '\0';
    shape = FixedRecordShape{};
    shape.recordLength = recordLength;
    int terminator = 0;
    // Examples: under AnyLineEnd, "\r\n" gives 2, while "\n" or a CR followed by anything else
    // gives 1. Under CarriageReturnPair, a CR gives 2 without checking the second byte, and a lone
    // LF gives 0.
    if (rule == LineEndRule::AnyLineEnd) {
        if (first == '\r' || first == '\n')
            terminator = first == '\r' && second == '\n' ? 2 : 1;
    } else if (first == '\r') {
        terminator = 2;
    }
    shape.lineEnds = terminator > 0;
    shape.carriageReturn = first == '\r';
    shape.stride = recordLength + terminator;
    // Example: 103-byte records ending in CR LF have a stride of 105. A 1050-byte file holds 10
    // records, a 1049-byte file is WrongLength, and an empty file is Ok with a count of 0.
    if (length % shape.stride != 0)
        return MeasureResult::WrongLength;
    shape.count = length / shape.stride;
    return MeasureResult::Ok;
}

FixedRecordReader::FixedRecordReader(const QString& path, const FixedRecordShape& shape) : m_file(path), m_shape(shape)
{
    m_file.open(QIODevice::ReadOnly);
}

std::optional<QByteArray> FixedRecordReader::next()
{
    // m_read stops reading at the measured count, even if the file has grown since it was
    // measured.
    if (!m_file.isOpen() || m_read >= m_shape.count)
        return std::nullopt;
    QByteArray bytes = m_file.read(m_shape.stride);
    if (bytes.size() < m_shape.recordLength)
        return std::nullopt; // the file shrank since it was measured
    ++m_read;
    // Drops the line-end bytes of the stride.
    bytes.truncate(m_shape.recordLength);
    return bytes;
}

QString RecordField(const QByteArray& record, int start, int length)
{
    // mid clamps a length that runs past the end. For example, (91, 13) on a 103-byte record takes
    // bytes 90 to 102.
    if (start < 1 || length <= 0 || start > record.size())
        return {};
    return text::DecodeWindows1252(record.mid(start - 1, length)).trimmed();
}

bool IsPlainNumber(const QString& text)
{
    // The text is not trimmed. "12", "-3." and ".5" match, while ".", "1e5" and " 12" do not.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    return number.match(text).hasMatch();
}

std::optional<std::int64_t> RoundedWholeNumber(const QString& text)
{
    if (!IsPlainNumber(text))
        return std::nullopt;
    bool ok = false;
    // Without a point the text converts exactly, and an overflow leaves ok false, which gives
    // nothing.
    if (!text.contains(u'.')) {
        const qlonglong whole = text.toLongLong(&ok);
        return ok ? std::optional<std::int64_t>(whole) : std::nullopt;
    }
    const double v = text.toDouble(&ok);
    // The bound keeps the value below 2^63, so the cast stays within range. Example: "2.5" gives 2
    // and "3.5" gives 4.
    if (!ok || !std::isfinite(v) || std::fabs(v) >= 9.2e18)
        return std::nullopt;
    return static_cast<std::int64_t>(std::nearbyint(v)); // the default rounding: halves to even
}

} // namespace quendle::reference

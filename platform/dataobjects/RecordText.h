#pragma once

#include "platform/dataobjects/NAACCRInfo.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace quendle::dataobjects {

// A field's value: std::nullopt is Null, distinct from the empty text.
using FieldValue = std::optional<QString>;

// The values of one record by dictionary index (1..FieldCount), plus the twenty project-id
// characters a record text carries outside any field.
class FieldValues {
public:
    FieldValues() = default;
    explicit FieldValues(int fieldCount) : m_values(static_cast<size_t>(fieldCount) + 1) {}

    int size() const { return m_values.empty() ? 0 : static_cast<int>(m_values.size()) - 1; }
    // Null for an index outside 1..size().
    const FieldValue& at(int i) const;
    // The value as text; Null gives "".
    QString text(int i) const { return at(i).value_or(QString()); }
    // Throws AppError for an index outside 1..size().
    void set(int i, FieldValue value);

    bool operator==(const FieldValues& other) const = default;

    QString projectIds; // empty when the record carried none
private:
    std::vector<FieldValue> m_values;
};

// Column name -> value, names compared without regard to case (a row of the case tables).
struct NameLess {
    bool operator()(const QString& a, const QString& b) const { return a.compare(b, Qt::CaseInsensitive) < 0; }
};
using NamedValues = std::map<QString, FieldValue, NameLess>;

// Dates are stored yyyymmdd and carried MMDDYYYY in record texts. The conversion is by
// position, so unknown parts ("99", "9999") and the whole values 00000000, 99999999 and
// 88888888 pass unchanged; a text that is not 8 characters long is returned trimmed, as is.
QString storedDateToRecord(const QString& stored);
QString recordDateToStored(const QString& record);

// A value as it is written into its field of a record text, by the field's data type:
// "Y" zeros on the left, "Z" zeros on the right, "R" blanks on the left, "S" blanks on the
// right, "D" a stored date turned MMDDYYYY; always exactly `length` characters, cut on the
// right when longer. An empty value stays blank whatever the type.
QString recordFieldText(const QString& value, int length, const QString& dataType);

// The record text of kind 1 (A), 2 (C) or 3 (I): blanks of RecordLength(kind), every
// positioned field that fits written at its place, the project ids at ProjectIDsStart when
// given, then the record-type letter and the first character of Version written where their
// columns are still blank. Throws AppError for another kind.
QString buildRecordText(const NAACCRInfo& info, const FieldValues& values, int kind = 1);

namespace detail {
// recordFieldText(value, length, type) written at d (length above 0, value not empty); blank
// says the place holds only blanks so far. Into bytes, each character is written in
// Windows-1252, as EncodeWindows1252 writes it; false when one has no byte there ('?').
bool placeFieldText(QChar* d, int length, char16_t code, QStringView value, bool blank);
bool placeFieldText(char* d, int length, char16_t code, QStringView value, bool blank);
// The same for a field of which only the first `room` characters are kept.
bool placeFieldTextCut(QChar* d, int room, int length, char16_t code, QStringView value);
bool placeFieldTextCut(char* d, int room, int length, char16_t code, QStringView value);
// The blanks of RecordLength(kind), or of its first `length` characters when length is smaller
// and not negative. Throws AppError for another kind.
QString blankRecord(const NAACCRInfo& info, int kind, int length = -1);
QByteArray blankRecordBytes(const NAACCRInfo& info, int kind, int length = -1);
bool finishRecord(const NAACCRInfo& info, QString& record, QStringView projectIds, int kind);
bool finishRecord(const NAACCRInfo& info, QByteArray& record, QStringView projectIds, int kind);

inline QStringView valueText(const QString* v) { return v ? QStringView(*v) : QStringView(); }
inline QStringView valueText(QStringView v) { return v; }

} // namespace detail

// Values already matched to the layout's placements: each the index of its placement in
// Placements() and its text, in placement order. A placement not named is Null.
struct PlacedValue {
    int placement = 0;
    QStringView text;
};
using PlacedValues = std::span<const PlacedValue>;

namespace detail {

// Writes the fields into a blank record (text or bytes) and finishes it; false when some
// character has no byte. The values come by index (valueOf) or placed (PlacedValues), where
// the fields without a value are not visited at all.
template <typename Record, typename ValueOf>
bool fillRecord(const NAACCRInfo& info, int kind, QStringView projectIds, ValueOf&& valueOf, Record& record)
{
    bool exact = true;
    const int whole = info.RecordLength(kind);
    const int built = int(record.size());
    auto* d = record.data();
    auto place = [&](const FieldPlacement& f, QStringView v) {
        if (f.start + f.length - 1 > whole || f.start > built || v.isEmpty())
            return;
        if (f.start + f.length - 1 <= built)
            exact = placeFieldText(d + f.start - 1, f.length, f.code, v, f.alone) && exact;
        else
            exact = placeFieldTextCut(d + f.start - 1, built - f.start + 1, f.length, f.code, v) && exact;
    };
    const std::vector<FieldPlacement>& placements = info.Placements();
    if constexpr (std::is_convertible_v<ValueOf, PlacedValues>) {
        for (const PlacedValue& v : PlacedValues(valueOf))
            place(placements[std::size_t(v.placement)], v.text);
    } else {
        for (const FieldPlacement& f : placements)
            place(f, valueText(valueOf(f.index)));
    }
    return finishRecord(info, record, projectIds, kind) && exact;
}
} // namespace detail

// buildRecordText over values given by index: valueOf(i) gives the field's text (a pointer,
// nullptr for Null, or a view); or over PlacedValues. Writes straight into the record, with no
// text per field. A length not negative builds only the record's first `length` characters
// (the whole record's text cut there).
template <typename ValueOf>
QString buildRecordText(const NAACCRInfo& info, int kind, QStringView projectIds, ValueOf&& valueOf, int length = -1)
{
    QString record = detail::blankRecord(info, kind, length);
    detail::fillRecord(info, kind, projectIds, valueOf, record);
    return record;
}

// A record text's Windows-1252 bytes, byte for byte EncodeWindows1252 of the text, made
// without the text. exact is false when some character had no byte (written '?'): then the
// bytes alone do not give the text back.
struct RecordBytes {
    QByteArray bytes;
    bool exact = true;
};

template <typename ValueOf>
RecordBytes buildRecordBytes(const NAACCRInfo& info, int kind, QStringView projectIds, ValueOf&& valueOf,
                             int length = -1)
{
    RecordBytes r{detail::blankRecordBytes(info, kind, length)};
    r.exact = detail::fillRecord(info, kind, projectIds, valueOf, r.bytes);
    return r;
}

// The values of a record text: every positioned field inside the text, blanks trimmed off
// both ends, dates turned to the stored form; "" for a blank field, Null for a field the text
// does not reach. Also the project-id characters.
FieldValues parseRecordText(const NAACCRInfo& info, const QString& text);

// The values of a case-table row by dictionary index; columns that are not fields are ignored.
// When withTexts is set, the row's REMARKS column is spread over the long-text fields.
FieldValues valuesFromRow(const NAACCRInfo& info, const NamedValues& row, bool withTexts);

// The record text of an abstract row (the row spanning ABSTRACTS, Abstracts_2, Abstracts_3),
// long-text items from its REMARKS, dates MMDDYYYY; type A length.
QString AbstractBuffer(const NAACCRInfo& info, const NamedValues& abstractRow);

// The record text of a patient with one tumour: patient fields from the patient row, tumour
// fields from the tumour row (the tumour's value where a field is both and the tumour row has
// it); type A length, no long-text items.
QString ConsolidatedBuffer(const NAACCRInfo& info, const NamedValues& patientRow, const NamedValues& tumorRow);

// Shown and stored forms of a field's value (the record objects' DisplayValues): dates as
// mm/dd/yyyy, fields of entry code "H" without leading zeros.
QString displayValue(const NAACCRInfo& info, int index, const QString& stored);
QString storedValue(const NAACCRInfo& info, int index, const QString& shown);

} // namespace quendle::dataobjects

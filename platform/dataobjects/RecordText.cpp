#include "platform/dataobjects/RecordText.h"

#include "platform/error/AppError.h"
#include "platform/text/Windows1252.h"

#include <algorithm>
#include <string>

namespace quendle::dataobjects {

namespace {

QStringView trimBlanksView(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.sliced(b, e - b);
}

QString trimBlanks(const QString& s)
{
    return trimBlanksView(s).toString();
}

bool isDigits(const QString& s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

bool isHField(const NAACCRInfo& info, int i)
{
    return info.EntryCheck(i).startsWith(QLatin1Char('H')) || info.PromptKind(i) == QLatin1String("H");
}

} // namespace

const FieldValue& FieldValues::at(int i) const
{
    static const FieldValue null;
    if (i < 1 || i >= static_cast<int>(m_values.size()))
        return null;
    return m_values[i];
}

void FieldValues::set(int i, FieldValue value)
{
    if (i < 1 || i >= static_cast<int>(m_values.size()))
        throw AppError(errnum::SubscriptOutOfRange, QStringLiteral("FieldValues"), QStringLiteral("Subscript out of range: field index %1.").arg(i));
    m_values[i] = std::move(value);
}

QString storedDateToRecord(const QString& stored)
{
    const QString t = trimBlanks(stored);
    if (t.size() != 8)
        return t;
    return t.mid(4, 2) + t.mid(6, 2) + t.left(4);
}

QString recordDateToStored(const QString& record)
{
    const QString t = trimBlanks(record);
    if (t.size() != 8)
        return t;
    return t.mid(4, 4) + t.left(2) + t.mid(2, 2);
}

QString recordFieldText(const QString& value, int length, const QString& dataType)
{
    if (length <= 0)
        return {};
    QString v = value;
    if (trimBlanks(v).isEmpty())
        return QString(length, QLatin1Char(' '));
    const QChar code = dataType.isEmpty() ? QLatin1Char('S') : dataType.at(0).toUpper();
    QString out;
    if (code == QLatin1Char('D')) {
        out = storedDateToRecord(v).leftJustified(length, QLatin1Char(' '));
    } else if (code == QLatin1Char('Y')) {
        v = trimBlanks(v);
        out = v.rightJustified(length, QLatin1Char('0'));
    } else if (code == QLatin1Char('Z')) {
        v = trimBlanks(v);
        out = v.leftJustified(length, QLatin1Char('0'));
    } else if (code == QLatin1Char('R')) {
        out = trimBlanks(v).rightJustified(length, QLatin1Char(' '));
    } else {
        out = v.leftJustified(length, QLatin1Char(' '));
    }
    return out.left(length);
}

QString buildRecordText(const NAACCRInfo& info, const FieldValues& values, int kind)
{
    return buildRecordText(info, kind, values.projectIds, [&](int i) -> const QString* {
        const FieldValue& v = values.at(i);
        return v ? &*v : nullptr;
    });
}

namespace detail {

namespace {

char16_t* utf16(QChar* d) { return reinterpret_cast<char16_t*>(d); }
const char16_t* utf16(QStringView s) { return s.utf16(); }

// A record is written as UTF-16 units or as their Windows-1252 bytes; each returns false when
// some character has no byte.
bool copyUnits(QStringView s, char16_t* d)
{
    std::copy_n(utf16(s), s.size(), d);
    return true;
}
bool copyUnits(QStringView s, char* d) { return text::EncodeWindows1252(s, d); }

// s at the front of `length` units, cut on the right, the rest filled (unless the rest is
// blank already and the fill is a blank).
template <typename Unit>
bool leftJustifiedAt(Unit* d, int length, QStringView s, char16_t fill, bool blank = false)
{
    const qsizetype n = std::min<qsizetype>(s.size(), length);
    const bool exact = copyUnits(s.first(n), d);
    if (!(blank && fill == u' '))
        std::fill(d + n, d + length, static_cast<Unit>(fill));
    return exact;
}

// s at the end of `length` units after the fill; a longer s keeps its first `length`.
template <typename Unit>
bool rightJustifiedAt(Unit* d, int length, QStringView s, char16_t fill, bool blank)
{
    if (s.size() >= length)
        return copyUnits(s.first(length), d);
    const qsizetype pad = length - s.size();
    if (!(blank && fill == u' '))
        std::fill_n(d, pad, static_cast<Unit>(fill));
    return copyUnits(s, d + pad);
}

// recordFieldText's result written in place, without a text of its own.
template <typename Unit>
bool placeAt(Unit* d, int length, char16_t code, QStringView value, bool blank)
{
    const QStringView t = trimBlanksView(value);
    if (t.isEmpty()) {
        if (!blank)
            std::fill_n(d, length, static_cast<Unit>(u' '));
        return true;
    }
    switch (code) {
    case u'D':
        if (t.size() == 8) {
            const QChar date[8] = {t[4], t[5], t[6], t[7], t[0], t[1], t[2], t[3]};
            return leftJustifiedAt(d, length, QStringView(date, 8), u' ', blank);
        }
        return leftJustifiedAt(d, length, t, u' ', blank);
    case u'Y': return rightJustifiedAt(d, length, t, u'0', blank);
    case u'Z': return leftJustifiedAt(d, length, t, u'0', blank);
    case u'R': return rightJustifiedAt(d, length, t, u' ', blank);
    default: return leftJustifiedAt(d, length, value, u' ', blank);
    }
}

template <typename Unit>
bool placeCutAt(Unit* d, int room, int length, char16_t code, QStringView value)
{
    thread_local std::basic_string<Unit> field;
    field.assign(std::size_t(length), static_cast<Unit>(u' '));
    const bool exact = placeAt(field.data(), length, code, value, true);
    std::copy_n(field.data(), std::min(room, length), d);
    return exact;
}

// Copied from blanks made once: a block copy beats a fill unit by unit.
template <typename Record>
Record blankOf(const NAACCRInfo& info, int kind, int part)
{
    const int whole = info.RecordLength(kind);
    if (whole <= 0)
        throw AppError(errnum::InvalidProcedureCall, QStringLiteral("BuildRecordText"), QStringLiteral("Unknown record kind %1.").arg(kind));
    const int length = part >= 0 ? std::min(part, whole) : whole;
    thread_local Record blanks;
    if (blanks.size() < length)
        blanks = Record(length, ' ');
    return Record(blanks.constData(), length);
}

template <typename Record, typename Unit>
bool finishAt(const NAACCRInfo& info, Record& record, Unit* d, QStringView projectIds, int kind)
{
    bool exact = true;
    const int length = int(record.size());
    const int p = info.ProjectIDsStart();
    if (!projectIds.isEmpty() && p >= 1 && p + NAACCRInfo::ProjectIdCount - 1 <= info.RecordLength(kind) &&
        p <= length) {
        // The twenty characters, of which a record built in part keeps those it reaches.
        Unit ids[NAACCRInfo::ProjectIdCount];
        exact = leftJustifiedAt(ids, NAACCRInfo::ProjectIdCount, projectIds, u' ');
        std::copy_n(ids, std::min(NAACCRInfo::ProjectIdCount, length - p + 1), d + p - 1);
    }

    static const char letters[] = {'A', 'C', 'I'};
    const int t = info.RecordTypeStart();
    if (t >= 1 && t <= length && d[t - 1] == Unit(' '))
        d[t - 1] = Unit(letters[kind - 1]);
    const int vs = info.VersionStart();
    if (vs >= 1 && vs <= length && !info.Version().isEmpty() && d[vs - 1] == Unit(' '))
        exact = copyUnits(QStringView(info.Version()).first(1), d + vs - 1) && exact;
    return exact;
}

} // namespace

bool placeFieldText(QChar* d, int length, char16_t code, QStringView value, bool blank)
{
    return placeAt(utf16(d), length, code, value, blank);
}

bool placeFieldText(char* d, int length, char16_t code, QStringView value, bool blank)
{
    return placeAt(d, length, code, value, blank);
}

bool placeFieldTextCut(QChar* d, int room, int length, char16_t code, QStringView value)
{
    return placeCutAt(utf16(d), room, length, code, value);
}

bool placeFieldTextCut(char* d, int room, int length, char16_t code, QStringView value)
{
    return placeCutAt(d, room, length, code, value);
}

QString blankRecord(const NAACCRInfo& info, int kind, int part)
{
    return blankOf<QString>(info, kind, part);
}

QByteArray blankRecordBytes(const NAACCRInfo& info, int kind, int part)
{
    return blankOf<QByteArray>(info, kind, part);
}

bool finishRecord(const NAACCRInfo& info, QString& record, QStringView projectIds, int kind)
{
    return finishAt(info, record, utf16(record.data()), projectIds, kind);
}

bool finishRecord(const NAACCRInfo& info, QByteArray& record, QStringView projectIds, int kind)
{
    return finishAt(info, record, record.data(), projectIds, kind);
}

} // namespace detail

FieldValues parseRecordText(const NAACCRInfo& info, const QString& text)
{
    FieldValues values(info.FieldCount());
    const int size = static_cast<int>(text.size());
    for (int i = 1; i <= info.FieldCount(); ++i) {
        const int start = info.FieldStart(i), len = info.FieldLength(i);
        if (start < 1 || len < 1 || start > size)
            continue;
        const QStringView field = trimBlanksView(QStringView(text).sliced(start - 1, std::min(len, size - start + 1)));
        if (info.IsDate(i) && field.size() == 8)
        {
            QString stored;
            stored.reserve(8);
            stored.append(field.sliced(4, 4)).append(field.sliced(0, 2)).append(field.sliced(2, 2));
            values.set(i, stored);
        }
        else
            values.set(i, field.toString());
    }
    const int p = info.ProjectIDsStart();
    if (p >= 1 && p + NAACCRInfo::ProjectIdCount - 1 <= size)
        values.projectIds = text.mid(p - 1, NAACCRInfo::ProjectIdCount);
    return values;
}

FieldValues valuesFromRow(const NAACCRInfo& info, const NamedValues& row, bool withTexts)
{
    FieldValues values(info.FieldCount());
    for (const auto& [name, value] : row) {
        const int i = info.IndexOfField(name);
        if (i > 0 && !info.IsTextField(i))
            values.set(i, value);
    }
    if (withTexts && info.TextFieldCount() > 0) {
        const auto remarks = row.find(QStringLiteral("REMARKS"));
        TextItems items;
        info.SplitTextFields(remarks != row.end() ? remarks->second.value_or(QString()) : QString(), items);
        for (int j = 1; j <= info.TextFieldCount(); ++j) {
            const int i = info.TextFieldIndex(j);
            values.set(i, items[i]);
        }
    }
    return values;
}

QString AbstractBuffer(const NAACCRInfo& info, const NamedValues& abstractRow)
{
    return buildRecordText(info, valuesFromRow(info, abstractRow, true), 1);
}

QString ConsolidatedBuffer(const NAACCRInfo& info, const NamedValues& patientRow, const NamedValues& tumorRow)
{
    FieldValues values(info.FieldCount());
    auto take = [&](const NamedValues& row, bool tumor) {
        for (const auto& [name, value] : row) {
            const int i = info.IndexOfField(name);
            if (i < 1 || !value)
                continue;
            if (tumor ? info.IsTumorField(i) : info.IsPatientField(i))
                values.set(i, value);
        }
    };
    take(patientRow, false);
    take(tumorRow, true);
    return buildRecordText(info, values, 1);
}

QString displayValue(const NAACCRInfo& info, int index, const QString& stored)
{
    if (info.IsDate(index)) {
        const QString t = trimBlanks(stored);
        if (t.size() != 8)
            return t;
        return t.mid(4, 2) + QLatin1Char('/') + t.mid(6, 2) + QLatin1Char('/') + t.left(4);
    }
    if (isHField(info, index)) {
        QString t = trimBlanks(stored);
        if (!isDigits(t))
            return stored;
        while (t.size() > 1 && t.at(0) == QLatin1Char('0'))
            t.remove(0, 1);
        return t;
    }
    return stored;
}

QString storedValue(const NAACCRInfo& info, int index, const QString& shown)
{
    if (info.IsDate(index)) {
        const QString t = trimBlanks(shown);
        if (t.size() == 10 && t.at(2) == QLatin1Char('/') && t.at(5) == QLatin1Char('/'))
            return t.mid(6, 4) + t.left(2) + t.mid(3, 2);
        return t;
    }
    if (isHField(info, index)) {
        const QString t = trimBlanks(shown);
        if (isDigits(t) && info.FieldLength(index) > t.size())
            return t.rightJustified(info.FieldLength(index), QLatin1Char('0'));
        return t;
    }
    return shown;
}

} // namespace quendle::dataobjects

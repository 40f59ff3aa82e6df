#include "platform/dataobjects/NAACCRInfo.h"

#include "platform/dataobjects/LayoutCheck.h"
#include "platform/error/AppError.h"

#include <algorithm>

namespace quendle::dataobjects {

namespace {

const LayoutRow& emptyRow()
{
    static const LayoutRow r;
    return r;
}

// Blanks only, as the record texts pad with blanks.
QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

} // namespace

NAACCRInfo NAACCRInfo::load(std::vector<LayoutRow> rows, const LayoutSettings& settings)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const LayoutRow& a, const LayoutRow& b) { return a.entrySequence < b.entrySequence; });
    const QStringList problems = checkLayout(rows, settings);
    if (!problems.isEmpty())
        throw AppError(errnum::InvalidProcedureCall, QStringLiteral("NAACCRInfo.Load"),
                       QStringLiteral("The record layout is not usable:\n") + problems.join(QLatin1Char('\n')));

    NAACCRInfo info;
    info.m_settings = settings;
    info.m_rows = std::move(rows);
    info.m_values.assign(info.m_rows.size() + 1, QString());
    for (int i = 1; i <= info.FieldCount(); ++i) {
        const LayoutRow& r = info.m_rows[i - 1];
        info.m_indexByName.insert(r.fieldName.toUpper(), i);
        info.m_indexByItem.insert(r.itemNumber, i);
        if (r.prompting == QLatin1String("X"))
            info.m_textIndexes.push_back(i);
        if (r.columnStart >= 1 && r.fieldLength >= 1)
            info.m_placements.push_back({i, r.columnStart, r.fieldLength,
                                         r.justification.isEmpty() ? u'S' : r.justification.at(0).toUpper().unicode()});
    }
    auto& placed = info.m_placements;
    for (size_t k = 0; k < placed.size(); ++k)
        for (size_t e = 0; e < k && placed[k].alone; ++e)
            placed[k].alone = placed[e].start + placed[e].length <= placed[k].start ||
                              placed[k].start + placed[k].length <= placed[e].start;
    return info;
}

const LayoutRow& NAACCRInfo::row(int i) const
{
    if (i < 1 || i > FieldCount())
        return emptyRow();
    return m_rows[i - 1];
}

int NAACCRInfo::RecordLength(int kind) const
{
    switch (kind) {
    case 1: return m_settings.recordLengthA;
    case 2: return m_settings.recordLengthC;
    case 3: return m_settings.recordLengthI;
    default: return 0;
    }
}

int NAACCRInfo::IndexOfField(const QString& name) const
{
    return m_indexByName.value(name.trimmed().toUpper(), 0);
}

int NAACCRInfo::IndexOfItem(int itemNumber) const
{
    return m_indexByItem.value(itemNumber, 0);
}

QString NAACCRInfo::Value(int i) const
{
    if (i < 1 || i > FieldCount())
        return {};
    return m_values[i];
}

void NAACCRInfo::SetValue(int i, const QString& value)
{
    if (i < 1 || i > FieldCount())
        throw AppError(errnum::SubscriptOutOfRange, QStringLiteral("NAACCRInfo.Value"),
                       QStringLiteral("Subscript out of range: field index %1.").arg(i));
    m_values[i] = value;
}

void NAACCRInfo::ClearValues()
{
    std::fill(m_values.begin(), m_values.end(), QString());
}

int NAACCRInfo::TextFieldItem(int j) const
{
    return ItemNumber(TextFieldIndex(j));
}

int NAACCRInfo::TextFieldIndex(int j) const
{
    if (j < 1 || j > TextFieldCount())
        return 0;
    return m_textIndexes[j - 1];
}

int NAACCRInfo::SplitTextFields(const QString& text, TextItems& items) const
{
    for (QString& s : items)
        s.clear();
    const int n = TextFieldCount();
    if (n == 0)
        return 0;

    if (text.contains(TextSeparator)) {
        const QStringList parts = text.split(TextSeparator);
        // parts has one more entry than separators; the last is what follows the last one.
        for (int j = 1; j <= n && j <= parts.size(); ++j)
            items[TextFieldIndex(j)] = parts[j - 1];
        // Text beyond the expected separators (a layout with fewer items than the text was
        // written for) is kept in the last item rather than dropped.
        QStringList rest;
        for (qsizetype k = n; k < parts.size(); ++k)
            if (!parts[k].isEmpty())
                rest << parts[k];
        if (!rest.isEmpty()) {
            QString& last = items[TextFieldIndex(n)];
            last = trimBlanks((last + QLatin1Char(' ') + rest.join(QLatin1Char(' '))));
        }
        return n;
    }

    // A record text: type A (with or without its CR LF), or a type C or I record, which holds
    // no long texts but must not be taken for a remark either.
    const qsizetype size = text.size();
    const bool record = (RecordLengthA() > 0 && size >= RecordLengthA())
        || size == RecordLengthC() || size == RecordLengthC() + 2 || size == RecordLengthI()
        || size == RecordLengthI() + 2;
    if (record) {
        for (int j = 1; j <= n; ++j) {
            const int i = TextFieldIndex(j);
            if (FieldLength(i) > 0 && FieldStart(i) > 0 && FieldStart(i) <= size)
                items[i] = trimBlanks(text.mid(FieldStart(i) - 1, FieldLength(i)));
        }
        return n;
    }

    const QString whole = trimBlanks(text);
    if (!whole.isEmpty()) {
        int target = IndexOfItem(2680);
        if (target < 1 || !IsTextField(target))
            target = TextFieldIndex(1);
        items[target] = whole;
    }
    return n;
}

QString NAACCRInfo::JoinTextFields(const TextItems& items) const
{
    QString out;
    for (int j = 1; j <= TextFieldCount(); ++j) {
        QString part = items[TextFieldIndex(j)];
        part.replace(TextSeparator, QLatin1Char(' '));
        out += part;
        out += TextSeparator;
    }
    return out;
}

void NAACCRInfo::LoadFieldArrays(FieldArrays& a) const
{
    const size_t n = m_rows.size() + 1;
    a.fieldName.assign(n, QString());
    a.start.assign(n, 0);
    a.length.assign(n, 0);
    a.dataType.assign(n, QString());
    a.patient.assign(n, false);
    a.tumor.assign(n, false);
    a.patientTable.assign(n, 0);
    a.tumorTable.assign(n, 0);
    a.abstractTable.assign(n, 0);
    for (size_t i = 1; i < n; ++i) {
        const LayoutRow& r = m_rows[i - 1];
        a.fieldName[i] = r.fieldName;
        a.start[i] = r.columnStart;
        a.length[i] = r.fieldLength;
        a.dataType[i] = r.justification;
        a.patient[i] = r.patTable > 0;
        a.tumor[i] = r.medTable > 0;
        a.patientTable[i] = r.patTable;
        a.tumorTable[i] = r.medTable;
        a.abstractTable[i] = r.absTable;
    }
}

} // namespace quendle::dataobjects

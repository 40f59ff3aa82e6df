/*
 * Counts the yearly figures of the call-for-data summaries with one grouped query per summary over
 * the extract's selection. Columns are named the way the extract's FROM names them, and behaviour
 * is read from ICD-O-2 or ICD-O-3 depending on the year. Each year of the date range gets a row
 * before the query runs, and the query fills in the years it finds. PercentText formats the shares
 * using integer rounding, with ties going to the even hundredth.
 */
#include "main/extracts/SummaryFigures.h"

#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/error/AppError.h"

#include <QSqlQuery>
#include <map>

namespace quendle::extracts {

namespace {

const QString kTitle = QStringLiteral("Quendle");

// The year is the first four characters, trimmed: 20180315 gives 2018. Text that is not a number,
// or a negative year, raises TypeMismatch.
int yearOf(const QString& date)
{
    bool ok = false;
    const int year = date.left(4).trimmed().toInt(&ok);
    if (!ok || year < 0)
        throw AppError(errnum::TypeMismatch, kTitle, QStringLiteral("Type mismatch: the diagnosis year %1 is not a number.").arg(date.left(4)));
    return year;
}

// A case-table column as the extract's FROM names it: the tumour tables first, then the patient tables.
QString qualified(const dataobjects::NAACCRInfo& layout, const QString& fieldName)
{
    const int index = layout.IndexOfField(fieldName);
    if (index > 0) {
        const dataobjects::LayoutRow& row = layout.Row(index);
        auto name = [&](const QString& base, int number) {
            return (number > 1 ? base + u'_' + QString::number(number) : base) + u'.' + row.fieldName;
        };
        if (row.medTable == 1 || row.medTable == 2)
            return name(QStringLiteral("MedicalSum"), row.medTable);
        if (row.patTable == 1 || row.patTable == 2)
            return name(QStringLiteral("Patients"), row.patTable);
    }
    throw AppError(errnum::ItemNotFound, kTitle,
                   QStringLiteral("The item %1 is not in the patient or tumour tables the extract reads.").arg(fieldName));
}

// The columns and behaviour rules the summaries count with.
struct Terms {
    QString year;
    QString malignantOrInvasive;
    QString insitu;
    QString site3;
    QString typeRepSrc;

    // BehaviorICDO3 is used for years from 2001 on and BehaviorICDO2 for earlier years, so a 1999
    // case with BehaviorICDO2 '3' counts as malignant.
    Terms(const db::Dialect& d, const dataobjects::NAACCRInfo& layout)
    {
        const QString dxDate = qualified(layout, QStringLiteral("DxDate"));
        year = d.substring(dxDate, QStringLiteral("1"), QStringLiteral("4"));
        const QString b2 = qualified(layout, QStringLiteral("BehaviorICDO2"));
        const QString b3 = qualified(layout, QStringLiteral("BehaviorICDO3"));
        // The four-character year text against '2001': right for every four-digit year.
        auto behaviour = [&](const char* code) {
            return QStringLiteral("((%1 = '%3' AND %4 >= '2001') OR (%2 = '%3' AND %4 < '2001'))")
                .arg(b3, b2, QString::fromLatin1(code), year);
        };
        malignantOrInvasive = behaviour("3");
        insitu = behaviour("2");
        site3 = d.substring(qualified(layout, QStringLiteral("PSite")), QStringLiteral("1"), QStringLiteral("3"));
        typeRepSrc = qualified(layout, QStringLiteral("TypeRepSrc"));
    }
};

// Adds 1 for each row that meets the condition and 0 otherwise, so the sum is the number of
// matching rows in each group.
QString countWhen(const QString& condition)
{
    return QStringLiteral("sum(CASE WHEN ") + condition + QStringLiteral(" THEN 1 ELSE 0 END)");
}

// Blank (Null, '' or only blanks) or the item's unknown code.
QString unknownItem(const dataobjects::NAACCRInfo& layout, const char* fieldName, const char* code)
{
    const QString column = qualified(layout, QString::fromLatin1(fieldName));
    return QStringLiteral("(%1 OR %2 = '%3')").arg(db::Dialect::isBlank(column), column, QString::fromLatin1(code));
}

// Runs the grouped count over the selection and hands each year's row to store; a year the range
// lacks raises, as there is no row to put it in.
template <typename Row, typename Store>
void countByYear(db::Connection& main, const ExtractSelection& selection, const QString& year, const QStringList& sums,
                 std::vector<Row>& rows, Store store)
{
    std::map<int, std::size_t> at;
    for (std::size_t i = 0; i < rows.size(); ++i)
        at[rows[i].year] = i;
    QSqlQuery q = main.exec(QStringLiteral("SELECT ") + year + QStringLiteral(" AS Year1, ") + sums.join(QStringLiteral(", ")) +
                                selection.from + selection.where + QStringLiteral(" GROUP BY ") + year,
                            selection.params);
    // Each group's year comes back as text. A year that is not a number, or is not among the
    // prepared years, raises NoCurrentRecord instead of being dropped. Years the query does not
    // return keep the rows that yearRows made.
    while (q.next()) {
        bool ok = false;
        const int y = q.value(0).toString().trimmed().toInt(&ok);
        const auto found = ok ? at.find(y) : at.end();
        if (found == at.end())
            throw AppError(errnum::NoCurrentRecord, kTitle,
                           QStringLiteral("No current record: the diagnosis year %1 lies outside the summary's years.")
                               .arg(q.value(0).toString()));
        std::vector<std::int64_t> values;
        // Query column c holds sums[c - 1], since column 0 is the year, so values keeps the order
        // of sums.
        for (int c = 1; c <= sums.size(); ++c)
            values.push_back(q.value(c).toLongLong());
        store(rows[found->second], values);
    }
}

template <typename Row>
std::vector<Row> yearRows(const QString& dxDateFrom, const QString& dxDateTo)
{
    std::vector<Row> rows;
    for (int y : SummaryYears(dxDateFrom, dxDateTo)) {
        Row r;
        r.year = y;
        rows.push_back(r);
    }
    return rows;
}

} // namespace

// Every year from the first date's year to the last date's year, inclusive: 20160101 to 20181231
// gives 2016, 2017 and 2018. A start later than the end gives no years.
std::vector<int> SummaryYears(const QString& dxDateFrom, const QString& dxDateTo)
{
    const int first = yearOf(dxDateFrom);
    const int last = yearOf(dxDateTo);
    std::vector<int> years;
    for (int y = first; y <= last; ++y)
        years.push_back(y);
    return years;
}

// Works in hundredths of a percent, with ties going to the even hundredth. For 1 of 800, 10000 /
// 800 is 12 with remainder 400; twice 400 equals 800 and 12 is even, so the text is (.12%). For 3
// of 8 the result is 3750, which gives (37.50%). A whole part of zero is left out, and a zero
// count or denominator gives (.00%).
QString PercentText(std::int64_t count, std::int64_t denominator)
{
    std::int64_t hundredths = 0;
    if (denominator > 0 && count > 0) {
        // Integers, so that 1 in 800 is exactly 12.5 hundredths and rounds to 12.
        const std::int64_t scaled = count * 10000;
        hundredths = scaled / denominator;
        const std::int64_t twice = 2 * (scaled % denominator);
        if (twice > denominator || (twice == denominator && hundredths % 2 != 0))
            ++hundredths;
    }
    const std::int64_t whole = hundredths / 100;
    return u'(' + (whole > 0 ? QString::number(whole) : QString()) + u'.' +
           QStringLiteral("%1").arg(hundredths % 100, 2, 10, QLatin1Char('0')) + QStringLiteral("%)");
}

// A zero count is written as (0.00%) here, not as PercentText's (.00%). item must be a valid index
// into unknown, or at() throws.
QString CallForDataYear::percent(int item) const
{
    return unknown.at(std::size_t(item)) == 0 ? QStringLiteral("(0.00%)") : PercentText(unknown.at(std::size_t(item)), incidence());
}

std::int64_t CallForDataFigures::incidenceTotal() const
{
    std::int64_t total = 0;
    for (const CallForDataYear& y : years)
        total += y.incidence();
    return total;
}

std::int64_t CallForDataFigures::unknownTotal(int item) const
{
    std::int64_t total = 0;
    for (const CallForDataYear& y : years)
        total += y.unknown.at(std::size_t(item));
    return total;
}

// Calls PercentText directly, so a zero total shows (.00%), unlike the per-year figure.
QString CallForDataFigures::totalPercent(int item) const
{
    return PercentText(unknownTotal(item), incidenceTotal());
}

// Incidence is malignant or invasive behaviour, or in situ behaviour in the bladder (site C67).
// The sums are all cases, malignant, in situ bladder, and then each critical item counted only
// among incidence cases. That is why the store reads the items from position 3 on.
CallForDataFigures CountCallForData(db::Connection& main, const dataobjects::NAACCRInfo& layout,
                                    const ExtractSelection& selection, const QString& dxDateFrom, const QString& dxDateTo)
{
    CallForDataFigures figures;
    figures.years = yearRows<CallForDataYear>(dxDateFrom, dxDateTo);
    const Terms t(main.dialect(), layout);
    const QString bladder = u'(' + t.insitu + QStringLiteral(" AND ") + t.site3 + QStringLiteral(" = 'C67')");
    const QString incidence = u'(' + t.malignantOrInvasive + QStringLiteral(" OR ") + bladder + u')';
    QStringList sums{QStringLiteral("count(*)"), countWhen(t.malignantOrInvasive), countWhen(bladder)};
    const QString items[kCriticalItemCount] = {
        unknownItem(layout, "AgeDx", "999"),
        unknownItem(layout, "SEX", "9"),
        unknownItem(layout, "RACE1", "99"),
        unknownItem(layout, "DxCounty", "999"),
        t.typeRepSrc + QStringLiteral(" = '7'"),
    };
    for (const QString& item : items)
        sums << countWhen(incidence + QStringLiteral(" AND ") + item);
    countByYear(main, selection, t.year, sums, figures.years,
                [](CallForDataYear& y, const std::vector<std::int64_t>& v) {
                    y.cases = v[0];
                    y.malignant = v[1];
                    y.insituBladder = v[2];
                    for (int i = 0; i < kCriticalItemCount; ++i)
                        y.unknown[std::size_t(i)] = v[std::size_t(3 + i)];
                });
    return figures;
}

// There are no unknown-item counts here. The sums add in situ breast (site C50) and put the
// all-case count last, in the order the store reads them.
std::vector<NAACCRYear> CountNAACCRCallForData(db::Connection& main, const dataobjects::NAACCRInfo& layout,
                                               const ExtractSelection& selection, const QString& dxDateFrom,
                                               const QString& dxDateTo)
{
    std::vector<NAACCRYear> years = yearRows<NAACCRYear>(dxDateFrom, dxDateTo);
    const Terms t(main.dialect(), layout);
    const QStringList sums{
        countWhen(t.malignantOrInvasive),
        countWhen(u'(' + t.insitu + QStringLiteral(" AND ") + t.site3 + QStringLiteral(" = 'C67')")),
        countWhen(u'(' + t.insitu + QStringLiteral(" AND ") + t.site3 + QStringLiteral(" = 'C50')")),
        countWhen(t.typeRepSrc + QStringLiteral(" = '7'")),
        QStringLiteral("count(*)"),
    };
    countByYear(main, selection, t.year, sums, years, [](NAACCRYear& y, const std::vector<std::int64_t>& v) {
        y.invasive = v[0];
        y.bladder = v[1];
        y.breast = v[2];
        y.dco = v[3];
        y.total = v[4];
    });
    return years;
}

} // namespace quendle::extracts

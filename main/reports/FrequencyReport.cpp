/*
 * Fills the report database's FrequencyReport table with tumour counts per coded item and per six
 * year columns, then reads the table back and binds it to rptFrequencyNew. ComputeFrequencies
 * refreshes the lookup copies and empties the table inside one transaction. It then makes a single
 * pass over patients joined to medicalsum (countAll) and seeds every group's rows from its lookup
 * table with zero counts. The counted codes are written over those rows, or added as new rows when
 * the lookup lacks them, and county and race rows without cases are pruned. Every counter is held
 * to the signed 32-bit range, and going past it raises an overflow AppError. yearValue,
 * yearColumn, yearCaption and percentText fix how dates map to columns and how shares are printed.
 */
#include "main/reports/FrequencyReport.h"

#include "main/reports/ReportDatabase.h"
#include "main/reports/ReportTemplates.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"

#include <QHash>
#include <QSqlQuery>
#include <limits>
#include <vector>

namespace quendle::reports {

namespace {

// The source name carried by every AppError raised in this file.
const QString kSource = QStringLiteral("Quendle");

[[noreturn]] void overflow()
{
    throw AppError(6, kSource, QStringLiteral("Overflow"));
}

// Every counter and sum passes through this check, so a value above the 32-bit maximum throws
// instead of being stored.
std::int64_t checked32(std::int64_t value)
{
    if (value > std::numeric_limits<std::int32_t>::max())
        overflow();
    return value;
}

// One coded item of the report.
struct Group {
    // seq is the printed group number, link is the lookup copy whose value and label seed the
    // rows, and progress is the percent reported after the group is written.
    int seq;
    const char* header;
    const char* codeColumn;
    const char* link;
    bool withTumorTable2; // counted over tumours that have a MEDICALSUM_2 row
    bool nullIsEmpty;     // a Null code counts as the empty code instead of ending the run
    const char* footer;
    int progress;
};

// In counting order; the report prints them by number.
const Group kGroups[] = {
    {1, "SEX", "sex", "lnksextab", false, false, kBlankFooter, 15},
    {2, "RACE", "race1", "lnkrace1tab", false, false, kSuppressedFooter, 30},
    {3, "SPANISH/HISPANIC ORIGIN", "hispanic", "lnkspanorgtab", false, false, kBlankFooter, 45},
    {8, "", "dxcounty", "lnkcountytab", true, false, kBlankFooter, 60},
    {5, "BEHAVIOR", "BehaviorICDO3", "lnkbehaviortab", false, true, kBlankFooter, 75},
    {6, "TYPE OF REPORTING SOURCE", "TypeRepSrc", "lnktyperepsrctab", true, false, kBlankFooter, 90},
    {7, "DIAGNOSTIC CONFIRMATION", "dxconf", "lnkdxconftab", true, false, kBlankFooter, 100},
};
// The county group is seeded from lnkcountytab filtered by state, gets a header built from the
// state, and takes its footer from zeroSuppress.
constexpr int kCountyGroup = 8;
// The race group's rows whose total is 0 are always deleted at the end, which matches its
// suppressed-rows footer.
constexpr int kRaceGroup = 2;

// These columns are used by the seeding INSERT. After code and label, the zeros text supplies
// frequency1 to 6 and total as 0, the seven percents as "(0.00%)", and a blank footer.
const QString kColumns = QStringLiteral(
    "groupseq, groupheader, code, label, frequency1, frequency2, frequency3, frequency4, frequency5, frequency6, "
    "total, percent1, percent2, percent3, percent4, percent5, percent6, totalpercent, groupfooter");

QString countyHeader(const QString& state)
{
    return QStringLiteral("COUNTY AT DX, FOR STATE ") + state.toUpper();
}

// The rows of one group made from its lookup copy, with zero counts.
void seedGroup(db::Connection& reports, const Group& g, const QString& header, const QString& state)
{
    const QString zeros = QStringLiteral(", 0, 0, 0, 0, 0, 0, 0, '(0.00%)', '(0.00%)', '(0.00%)', '(0.00%)', "
                                         "'(0.00%)', '(0.00%)', '(0.00%)', '      ' FROM ");
    if (g.seq == kCountyGroup) {
        // Only the counties of the chosen state are seeded, matched through the dialect's
        // case-insensitive equality.
        reports.execute("INSERT INTO FrequencyReport(" + kColumns + ") SELECT 8, ?, countynum, countyname" + zeros +
                            "lnkcountytab WHERE " + reports.dialect().equalsInsensitive(QStringLiteral("countystate")),
                        {header, db::textValue(state)});
    } else {
        reports.execute("INSERT INTO FrequencyReport(" + kColumns + ") SELECT ?, ?, value, label" + zeros + g.link,
                        {g.seq, header});
    }
}

struct CodeCounts {
    QString code;
    std::array<std::int64_t, kYearColumns> counts{};
};

// The counts of one group: per code, codes in the order they first come.
struct GroupCounts {
    std::vector<CodeCounts> codes;
    QHash<QString, size_t> index;
    bool anyRecord = false;

    // A column of 0 (a Null year or one after currentYear) still records the code and anyRecord,
    // so such a code gets a row of zero counts.
    void add(const QString& code, int column)
    {
        anyRecord = true;
        auto it = index.find(code);
        if (it == index.end()) {
            it = index.insert(code, codes.size());
            codes.push_back({code, {}});
        }
        if (column > 0) {
            auto& n = codes[*it].counts[column - 1];
            n = checked32(n + 1);
        }
    }
};

constexpr int kGroupCount = int(std::size(kGroups));

struct AllCounts {
    YearTotals totals;
    std::array<GroupCounts, kGroupCount> groups;
};

// The year totals, and every group's counts when a state is given, from one pass over the tumours joined to their
// patient (and to their second tumour row where there is one): the same figures as one grouped
// query per item, at the cost of one scan.
AllCounts countAll(db::Connection& main, const std::optional<QString>& state, int currentYear)
{
    const QString year = main.dialect().substring(QStringLiteral("DxDate"), QStringLiteral("1"), QStringLiteral("4"));
    // The selected columns are 0 for the year, 1 for dxstate, 2 for medicalsum_2.medrefid
    // (non-Null only where a second row exists), then the group codes from 3 on in kGroups order,
    // so q.value(3 + i) belongs to kGroups[i].
    QString sql = "SELECT " + year + ", medicalsum.dxstate, medicalsum_2.medrefid";
    for (const Group& g : kGroups)
        sql += QStringLiteral(", ") + QString::fromLatin1(g.codeColumn);
    sql += QStringLiteral(" FROM patients INNER JOIN medicalsum ON patients.patientid = medicalsum.patientid "
                          "LEFT JOIN medicalsum_2 ON medicalsum.medrefid = medicalsum_2.medrefid");
    const QString upperState = state ? state->toUpper() : QString();
    AllCounts all;
    QSqlQuery q = main.exec(sql);
    while (q.next()) {
        const int column = yearColumn(yearValue(q.value(0)), currentYear);
        // The totals count every joined tumour whatever its state, and the groups are counted only
        // when a state is given, because the loop condition tests state.
        if (column > 0) {
            auto& n = all.totals.columns[column - 1];
            n = checked32(n + 1);
        }
        const bool hasTumorTable2 = !q.value(2).isNull();
        for (int i = 0; state && i < kGroupCount; ++i) {
            const Group& g = kGroups[i];
            if (g.withTumorTable2 && !hasTumorTable2)
                continue;
            // The county group counts only tumours whose dxstate equals the chosen state once both
            // are uppercased.
            if (g.seq == kCountyGroup && q.value(1).toString().toUpper() != upperState)
                continue;
            const QVariant raw = q.value(3 + i);
            // A Null code aborts the whole computation unless the group has nullIsEmpty, which
            // only BEHAVIOR has; there it counts under "".
            if (raw.isNull() && !g.nullIsEmpty)
                throw AppError(errnum::InvalidUseOfNull, kSource, QStringLiteral("Invalid use of Null"));
            all.groups[i].add(raw.isNull() ? QString("") : raw.toString(), column);
        }
    }
    // The grand total is the sum of the six columns only, so tumours in column 0 are in no total.
    for (std::int64_t n : all.totals.columns)
        all.totals.grand = checked32(all.totals.grand + n);
    return all;
}

// Writes one code's counts into its row of the group, adding the row when the lookup lacks it.
void writeCode(db::Connection& reports, const Group& g, const QString& header, const QString& footer,
               const CodeCounts& c, const YearTotals& totals)
{
    std::int64_t total = 0;
    for (std::int64_t n : c.counts)
        total = checked32(total + n);
    QVariantList values;
    for (std::int64_t n : c.counts)
        values << QVariant::fromValue(n);
    values << QVariant::fromValue(total);
    for (int k = 0; k < kYearColumns; ++k)
        values << percentText(c.counts[k], totals.columns[k]);
    // This gives 17 values: six counts, the total, six percents, the total percent, then seq,
    // header and footer. The INSERT below relies on the same order.
    values << percentText(total, totals.grand) << g.seq << header << footer;

    // Rows are matched by code and group, so every seeded row with that code, including a lookup
    // duplicate, receives the counts. The returned count tells whether any row existed.
    const int changed = reports.execute(
        "UPDATE FrequencyReport SET frequency1 = ?, frequency2 = ?, frequency3 = ?, frequency4 = ?, frequency5 = ?, "
        "frequency6 = ?, total = ?, percent1 = ?, percent2 = ?, percent3 = ?, percent4 = ?, percent5 = ?, "
        "percent6 = ?, totalpercent = ?, groupseq = ?, groupheader = ?, groupfooter = ? "
        "WHERE code = ? AND groupseq = ?",
        values + QVariantList{db::textValue(c.code), g.seq});
    // If no row matched, the code is missing from the lookup, so it is inserted with the 17
    // values, the code, and a label of two blanks.
    if (changed > 0)
        return;
    // Column order of the UPDATE above: counts, total, percentages, then groupseq, header, footer.
    reports.execute("INSERT INTO FrequencyReport(frequency1, frequency2, frequency3, frequency4, frequency5, "
                    "frequency6, total, percent1, percent2, percent3, percent4, percent5, percent6, totalpercent, "
                    "groupseq, groupheader, groupfooter, code, label) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '  ')",
                    values + QVariantList{db::textValue(c.code)});
}

// A county-group row with all-zero counts, used when no tumour of the state was counted; the
// cleanup at the end keeps or drops it by zeroSuppress.
void addNoCasesRow(db::Connection& reports, const QString& header)
{
    reports.execute("INSERT INTO FrequencyReport(groupseq, groupheader, code, label, frequency1, frequency2, "
                    "frequency3, frequency4, frequency5, frequency6, total, percent1, percent2, percent3, percent4, "
                    "percent5, percent6, totalpercent) "
                    "VALUES (8, ?, '', ?, 0, 0, 0, 0, 0, 0, 0, '(0.00%)', '(0.00%)', '(0.00%)', '(0.00%)', "
                    "'(0.00%)', '(0.00%)', '(0.00%)')",
                    {header, QString::fromLatin1(kNoCasesFound)});
}

} // namespace

std::optional<int> yearValue(const QVariant& dxYear)
{
    if (dxYear.isNull())
        return std::nullopt;
    // For example, "19 9x" leaves "199" after the blanks are removed, giving 199. "2019-05" gives
    // 2019, "abcd" gives 0, and "-12x" gives -12.
    QString s = dxYear.toString().left(4);
    s.remove(u' ');
    s.remove(u'\t');
    int i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    int value = 0;
    for (; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i)
        value = value * 10 + (s[i].unicode() - '0');
    return negative ? -value : value;
}

int yearColumn(std::optional<int> year, int currentYear)
{
    if (!year)
        return 0;
    // With currentYear 2024, years up to 2019 go to column 1, 2020 to 2, 2024 to 6, and 2025 to 0.
    if (*year <= currentYear - 5)
        return 1;
    if (*year > currentYear)
        return 0;
    return *year - (currentYear - 5) + 1;
}

QString yearCaption(int column, int currentYear)
{
    // With currentYear 2024, column 1 gives " 2019 and earlier" and column 6 gives " 2024".
    const QString year = u' ' + QString::number(currentYear - kYearColumns + column);
    return column == 1 ? year + QStringLiteral(" and earlier") : year;
}

QString percentText(std::int64_t count, std::int64_t total)
{
    // A count of 0 returns "(0.00%)" even when the total is 0; any other count over a total of 0
    // throws.
    if (count == 0)
        return QString::fromLatin1(kZeroPercent);
    if (total == 0)
        throw AppError(11, kSource, QStringLiteral("Division by zero"));
    const double value = double(count) / double(total) * 100.0;
    // The value's text with 15 significant digits, then rounded to two places on that text.
    const QString e = QString::number(value, 'e', 14); // d.dddddddddddddde+XX
    const int ePos = e.indexOf(u'e');
    // For 2/3 the text is "6.66666666666667e+01", which gives digits "666666666666667" and intLen
    // 2, so kept is "6666". The next digit, 6, rounds it up to "6667", giving "(66.67%)".
    QString digits = e.left(1) + e.mid(2, ePos - 2);
    int intLen = e.mid(ePos + 1).toInt() + 1;
    if (intLen <= 0) {
        // For a value below 0.1, zeros are prepended to shift the digits into place. For 0.001 the
        // exponent is -3, so intLen is -2, "00" is prepended, and the result is "(.00%)".
        digits = QString(-intLen, u'0') + digits;
        intLen = 0;
    }
    // The padding guarantees that the rounding digit at intLen + 2 exists.
    while (digits.size() < intLen + 3)
        digits += u'0';
    QString kept = digits.left(intLen + 2);
    if (digits[intLen + 2] >= u'5') {
        int i = kept.size() - 1;
        while (i >= 0 && kept[i] == u'9')
            kept[i--] = u'0';
        if (i >= 0)
            kept[i] = QChar(kept[i].unicode() + 1);
        else {
            // A carry out of all nines adds a digit. For example, 99.999 gives kept "9999", which
            // becomes "10000" with intLen 3, printed as "(100.00%)".
            kept.prepend(u'1');
            ++intLen;
        }
    }
    QString whole = kept.left(intLen);
    // Leading zeros are stripped, so 1/1000 prints as "(.10%)" with nothing before the point.
    while (whole.startsWith(u'0'))
        whole.remove(0, 1);
    return u'(' + whole + u'.' + kept.mid(intLen, 2) + QStringLiteral("%)");
}

YearTotals countYearTotals(db::Connection& main, int currentYear)
{
    // With no state, countAll makes the full pass but counts no group.
    return countAll(main, std::nullopt, currentYear).totals;
}

void ComputeFrequencies(db::Connection& main, db::Connection& catvals, db::Connection& reports,
                        const FrequencyOptions& options, const FrequencyProgress& progress)
{
    const auto report = [&](const QString& message, int percent) {
        if (progress)
            progress(message, percent);
    };
    // The lookup copies are refreshed before the transaction starts.
    refreshLookupLinks(reports, catvals);
    // The commit comes only after the delete, every seed, every write and both prunes have run.
    db::Transaction tx(reports);
    reports.execute(QStringLiteral("DELETE FROM frequencyreport"));

    report(QStringLiteral("Computing the total counts ..."), 0);
    const AllCounts counts = countAll(main, options.state, options.currentYear);
    const YearTotals& totals = counts.totals;
    report(QStringLiteral("Computing the total counts ..."), 100);

    report(QStringLiteral("Building the temporary table ..."), 0);
    const QString county = countyHeader(options.state);
    const auto headerOf = [&](const Group& g) { return g.seq == kCountyGroup ? county : QString::fromLatin1(g.header); };
    // Rows are made in group-number order 1, 2, 3, 8, 5, 6, 7: the counting order.
    for (const Group& g : kGroups)
        seedGroup(reports, g, headerOf(g), options.state);

    for (int i = 0; i < kGroupCount; ++i) {
        const Group& g = kGroups[i];
        const GroupCounts& group = counts.groups[i];
        const QString header = headerOf(g);
        QString footer = QString::fromLatin1(g.footer);
        if (g.seq == kCountyGroup) {
            // When no tumour of the state was counted at all, a "NO CASES FOUND" row is added to
            // the county group.
            if (!group.anyRecord)
                addNoCasesRow(reports, header);
            footer = QString::fromLatin1(options.zeroSuppress ? kSuppressedFooter : kBlankFooter);
        }
        for (const CodeCounts& c : group.codes)
            writeCode(reports, g, header, footer, c, totals);
        report(QStringLiteral("Building the temporary table ..."), g.progress);
    }

    // With zeroSuppress, zero-count counties are dropped and the NO CASES FOUND row is kept.
    // Without it, only that row is dropped, so a state with no cases shows all its counties at
    // zero.
    reports.execute(options.zeroSuppress
                        ? QStringLiteral("DELETE FROM frequencyreport WHERE groupseq = 8 AND total = 0 AND label <> ?")
                        : QStringLiteral("DELETE FROM frequencyreport WHERE groupseq = 8 AND total = 0 AND label = ?"),
                    {QString::fromLatin1(kNoCasesFound)});
    reports.execute(QStringLiteral("DELETE FROM frequencyreport WHERE groupseq = ? AND total = 0"), {kRaceGroup});
    tx.commit();
}

report::DataTable readFrequencyRows(db::Connection& reports)
{
    // The ordering matches the report's grouping by number, header and footer, then code.
    return readReportRows(reports, CreateTempReportsTable(QStringLiteral("FrequencyReport")),
                          QStringLiteral("FROM FrequencyReport ORDER BY GroupSeq, GroupHeader, GroupFooter, Code"));
}

report::ReportDefinition bindFrequencyReport(report::DataTable rows, int currentYear, const QString& registryName)
{
    report::ReportDefinition r = rptFrequencyNew();
    r.setOrientation(report::Orientation::Landscape);
    const char* years[] = {"lblCurrentMinus5", "lblCurrentMinus4", "lblCurrentMinus3",
                           "lblCurrentMinus2", "lblCurrentMinus1", "lblCurrent"};
    report::Section& group = r.section(QStringLiteral("Section6"));
    // Section6 carries the six year headings, from currentYear minus 5 up to currentYear.
    for (int k = 1; k <= kYearColumns; ++k)
        group.control(years[k - 1]).setCaption(yearCaption(k, currentYear));
    r.section(QStringLiteral("Section4")).control(QStringLiteral("lblHeader")).setCaption(registryName);
    r.setDataSource(std::move(rows));
    return r;
}

QStringList readStateLines(db::Connection& catvals)
{
    QStringList lines;
    // The order term comes from the validation-code database's dialect, so the label order follows
    // that database.
    QSqlQuery q = catvals.exec("Select value, label FROM Statetab ORDER BY " + catvals.dialect().orderTerm("label"));
    while (q.next())
        lines << q.value(0).toString() + u'\t' + q.value(1).toString();
    return lines;
}

} // namespace quendle::reports

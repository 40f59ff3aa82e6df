/*
 * Turns the choices of an extract parameter dialog into an ExtractRequest for the Type I, NAACCR
 * call-for-data and Vosk call-for-data extracts. The list helpers build dialog entries as code and
 * label joined by a tab or four spaces, and split the code back out. ReportableCondition writes
 * the SQL condition that limits each kind to reportable tumours, and CallForDataFileName derives
 * the call-for-data file name. ExtractParams checks the dialog fields in a fixed order, refusing
 * with a message at the first gap, then stores the request in m_last and hands that copy to the
 * run callback.
 */
#include "main/extracts/ExtractParams.h"

#include "main/core/DateHelpers.h"
#include "main/core/FieldHelpers.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Prompter.h"

#include <QDate>
#include <QFile>

#include <algorithm>

namespace quendle::extracts {

namespace {

const QString kTitle = QStringLiteral("Quendle");

// Builds the conditions over leading-digit numbers, as the registry's codes are read.
struct ConditionWriter {
    // Held by reference, so the writer must not outlive the dialect passed to ReportableCondition.
    const db::Dialect& d;

    // Reads the leading number of a code. On PostgreSQL the CASE takes the digits after optional
    // spaces, so ' 2015' gives 2015, and it yields 0 when no digit leads, so 'C44' gives 0; other
    // engines get a plain CAST of the trimmed text.
    QString number(const QString& expr) const
    {
        if (d.engine() == db::Engine::PostgreSQL)
            return QStringLiteral("(CASE WHEN %1 ~ '^ *[0-9]' THEN CAST(substring(%1 from '^ *([0-9]+)') AS INTEGER) "
                                  "ELSE 0 END)")
                .arg(expr);
        return QStringLiteral("CAST(trim(%1) AS INTEGER)").arg(expr);
    }
    // First three characters of the primary site code.
    QString site3() const { return d.substring(QStringLiteral("medicalsum.PSite"), QStringLiteral("1"), QStringLiteral("3")); }
    // Diagnosis year as an integer, from the first four characters of dxdate.
    QString year() const { return number(d.substring(QStringLiteral("medicalsum.dxdate"), QStringLiteral("1"), QStringLiteral("4"))); }
    // Inclusive spans joined with OR; example: {{8000, 8004}} gives one test of 8000 <= n <= 8004,
    // where n is the number() form of the column.
    QString ranges(const QString& column, std::initializer_list<std::pair<int, int>> spans) const
    {
        QStringList parts;
        for (const auto& [lo, hi] : spans)
            parts << QStringLiteral("(%1 >= %2 AND %1 <= %3)").arg(number(column)).arg(lo).arg(hi);
        return u'(' + parts.join(QStringLiteral(" OR ")) + u')';
    }
    // True for site C44 with a histology inside one of the spans; every caller wraps it in NOT to
    // exclude those cases.
    QString skin(const QString& column, std::initializer_list<std::pair<int, int>> spans) const
    {
        return QStringLiteral("(%1 = 'C44' AND %2)").arg(site3(), ranges(column, spans));
    }
};

} // namespace

QString ReportableCondition(ParamsKind kind, const db::Dialect& dialect)
{
    const ConditionWriter w{dialect};
    const QString b2 = QStringLiteral("medicalsum.BehaviorICDO2");
    const QString b3 = QStringLiteral("medicalsum.BehaviorICDO3");
    const QString h2 = QStringLiteral("medicalsum.HistTypeICDO2");
    const QString h3 = QStringLiteral("medicalsum.HistTypeICDO3");
    switch (kind) {
    // Type I: ICD-O-2 behaviour 2 or 3, leaving out the listed C44 histologies and site C53 with
    // behaviour 2.
    case ParamsKind::IType:
        return QStringLiteral(" (%1 = '2' OR %1 = '3') AND NOT (%2 OR (%3 = 'C53' AND %1 = '2'))")
            .arg(b2, w.skin(h2, {{8000, 8004}, {8050, 8082}, {8090, 8110}}), w.site3());
    // NAACCR: tumours diagnosed before 2001 are judged by the ICD-O-2 columns and later ones by
    // the ICD-O-3 columns, under one rule: behaviour 3 outside the C44 ranges, or behaviour 2 at
    // sites C50 or C67.
    case ParamsKind::NAACCR: {
        auto period = [&](const QString& b, const QString& h) {
            return QStringLiteral("((%1 = '3' AND NOT %2) OR ((%3 = 'C50' OR %3 = 'C67') AND %1 = '2'))")
                .arg(b, w.skin(h, {{8000, 8004}, {8010, 8045}, {8050, 8082}, {8090, 8110}}), w.site3());
        };
        return QStringLiteral("( (%1 AND %3 < 2001) OR  (%2 AND %3 >= 2001))").arg(period(b2, h2), period(b3, h3), w.year());
    }
    case ParamsKind::Vosk:
        return QStringLiteral(" (((%1 < 2001) AND ((%2 = '2' OR %2 = '3') AND NOT (%3 OR (%4 = 'C53' AND %2 = '2')))) OR "
                              "((%1 >= 2001) AND ((%5 = '2' OR %5 = '3') AND NOT (%6 OR (%4 = 'C53' AND %5 = '2') OR "
                              "(medicalsum.PSite = 'C619' AND %5 = '2' AND %7 = '8148'))))) ")
            .arg(w.year(), b2, w.skin(h2, {{8000, 8004}, {8010, 8045}, {8050, 8082}, {8090, 8110}}), w.site3(), b3,
                 w.skin(h3, {{8000, 8005}, {8010, 8046}, {8050, 8084}, {8090, 8110}}), h3);
    }
    // Reached only for a kind the switch does not list; an empty condition adds no filter in
    // BuildSelection.
    return {};
}

// Entries are value, a tab, then label, sorted by label; StateCode reads the value back.
QStringList StateEntries(db::Connection& catvals)
{
    QStringList entries;
    db::Recordset rs = db::Recordset::open(catvals, QStringLiteral("SELECT value, label FROM Statetab ORDER BY label"), {},
                                           db::CursorKind::ForwardOnly);
    for (; !rs.eof(); rs.moveNext())
        entries << rs.value(0).toString() + u'\t' + rs.value(1).toString();
    return entries;
}

QStringList RegistryTypeEntries(db::Connection& catvals)
{
    QStringList entries;
    db::Recordset rs = db::Recordset::open(catvals, QStringLiteral("SELECT value, label FROM regtypetab"), {},
                                           db::CursorKind::ForwardOnly);
    // Four spaces separate code and label; RegistryTypeCode splits on the first such run.
    for (; !rs.eof(); rs.moveNext())
        entries << rs.text(QStringLiteral("value")) + QStringLiteral("    ") + rs.text(QStringLiteral("label"));
    return entries;
}

QStringList CountyEntries(db::Connection& catvals, const QString& stateCode)
{
    // The all-counties entry comes first; its code "***" is read by BuildSelection as no county
    // filter when it is the only choice.
    QStringList entries{QStringLiteral("***\t(All counties)")};
    db::Recordset rs = db::Recordset::open(
        catvals, QStringLiteral("SELECT CountyNum, CountyName FROM CountyTab WHERE countystate = ?"), {stateCode},
        db::CursorKind::ForwardOnly);
    for (; !rs.eof(); rs.moveNext())
        entries << rs.value(0).toString() + u'\t' + rs.value(1).toString();
    return entries;
}

QString StateCode(const QString& entry)
{
    return entry.section(u'\t', 0, 0);
}

QString RegistryTypeCode(const QString& entry)
{
    const qsizetype at = entry.indexOf(QStringLiteral("    "));
    // An entry without the separator is taken whole as the code.
    return at < 0 ? entry : entry.left(at);
}

QString JustifiedRegistryId(const QString& text)
{
    // Empty text is returned unchanged instead of being justified.
    return text.isEmpty() ? text : core::strJustify(text, QStringLiteral("Y"), 10);
}

QString CallForDataFileName(ParamsKind kind, const QString& stateCode, const QString& dxDateFrom, const QString& dxDateTo)
{
    // Example: state "XY" with dates 20150101 and 20179999 gives "XY1517" before the suffix; when
    // both dates fall in 2015 it gives "XY15". The result is a bare name, as ExtractCases requires
    // for these ids.
    QString name = stateCode.left(2) + dxDateFrom.mid(2, 2);
    if (dxDateFrom.left(4) != dxDateTo.left(4))
        name += dxDateTo.mid(2, 2);
    return name + (kind == ParamsKind::NAACCR ? QStringLiteral("V10.dat") : QStringLiteral("V10"));
}

// The extract id follows the kind: IType gives kTypeI, NAACCR gives kNAACCRCallForData, and Vosk
// gives kVoskCallForData.
ExtractParams::ExtractParams(ParamsKind kind, ui::Prompter& prompter, const db::Dialect& dialect, RunExtract run)
    : extractId(kind == ParamsKind::IType ? kTypeI : kind == ParamsKind::NAACCR ? kNAACCRCallForData : kVoskCallForData)
    , m_kind(kind)
    , m_prompter(prompter)
    , m_dialect(dialect)
    , m_run(std::move(run))
{
}

bool ExtractParams::refuse(const QString& text, bool information)
{
    // Always returns false, so callers can return its result directly.
    m_prompter.msgBox(text, ui::Buttons::OK, information ? ui::Icon::Information : ui::Icon::None, kTitle);
    return false;
}

bool ExtractParams::Extract()
{
    return m_kind == ParamsKind::IType ? extractIType() : extractCallForData();
}

bool ExtractParams::extractIType()
{
    ExtractRequest r;
    r.dxDateFrom = core::ConvertDate(dxDateFrom, QStringLiteral("M"));
    r.dxDateTo = core::ConvertDate(dxDateTo, QStringLiteral("M"));
    r.extractId = extractId;
    // extractId is public; only kTypeI gets record type "I", any other value gets "A".
    r.recordType = extractId == kTypeI ? QStringLiteral("I") : QStringLiteral("A");
    r.regType = regTypeEntry.isEmpty() ? QString() : RegistryTypeCode(regTypeEntry);
    // The checks run in a fixed order, so only the first missing choice is reported.
    if (r.regType.isEmpty() || regId.isEmpty())
        return refuse(QStringLiteral("You must enter a Registry Type and Registry Id"), false);
    if (stateEntry.isEmpty())
        return refuse(QStringLiteral("You must select a state"), true);
    if (countyEntries.isEmpty())
        return refuse(QStringLiteral("You must select a county"), true);
    r.state = StateCode(stateEntry);
    QStringList names;
    for (const QString& entry : countyEntries) {
        // The code before the tab is what gets filtered on; the name after it goes into the
        // summary text.
        r.counties << entry.section(u'\t', 0, 0);
        names << entry.section(u'\t', 1);
    }
    r.countyNames = names.join(QStringLiteral(", "));
    r.reportableWhere = ReportableCondition(m_kind, m_dialect);
    ui::FileDialogRequest save;
    save.kind = ui::FileDialogRequest::Kind::Save;
    save.filter = QStringLiteral("All (*)");
    save.confirmOverwrite = false; // asked below, in the program's words
    r.fileName = m_prompter.saveFileName(save);
    if (r.fileName.isEmpty())
        return false;
    // Asked only for an existing file; any answer but Yes ends the extract before it runs.
    if (QFile::exists(r.fileName) &&
        m_prompter.msgBox(r.fileName + QStringLiteral(" already exists. Overwrite it?"), ui::Buttons::YesNo,
                          ui::Icon::None, kTitle) != ui::Answer::Yes)
        return false;
    // At most one of the three flags is set, since they come from a single Unknowns choice.
    r.unknownYear = unknowns == Unknowns::Year;
    r.unknownMonth = unknowns == Unknowns::Month;
    r.unknownDay = unknowns == Unknowns::Day;
    r.stateRequestorItems = stateRequestorItems;
    r.registryId = regId;
    // The callback receives m_last, not the local r.
    m_last = r;
    return m_run(m_last);
}

bool ExtractParams::extractCallForData()
{
    // A year box holds digits or nothing: its text goes into the dates and the file name.
    const auto isYearText = [](const QString& text) {
        const QString t = text.trimmed();
        // all_of on an empty string is true, so an empty box passes and later reads as year 0.
        return std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (!isYearText(yearFrom) || !isYearText(yearTo))
        return refuse(QStringLiteral("Year must be entered as digits only!"), true);
    // Skips spaces, stops at the first other non-digit and keeps at most 9 digits, so toInt cannot
    // overflow; " 2015" gives 2015 and "" gives 0.
    auto leadingNumber = [](const QString& text) {
        QString digits;
        for (QChar c : text) {
            if (c == u' ')
                continue;
            if (!c.isDigit())
                break;
            digits += c;
        }
        return digits.left(9).toInt();
    };
    const int currentYear = QDate::currentDate().year();
    const int from = leadingNumber(yearFrom);
    const int to = leadingNumber(yearTo);
    if (from > currentYear || to > currentYear)
        return refuse(QStringLiteral("Year can not be later than the current year!"), true);
    if (to < from)
        return refuse(QStringLiteral("Beginning year can not be greater than the ending year!"), true);
    ExtractRequest r;
    r.dxDateFrom = yearFrom.trimmed() + QStringLiteral("0101");
    // The 9999 ending makes the upper date sort after every real month and day of the last year,
    // e.g. "20179999" after "20171231".
    r.dxDateTo = yearTo.trimmed() + QStringLiteral("9999");
    r.regType = regTypeEntry.isEmpty() ? QString() : RegistryTypeCode(regTypeEntry);
    r.extractId = extractId;
    if (r.regType.isEmpty() || regId.isEmpty())
        return refuse(QStringLiteral("You must enter a Registry Type and Registry ID"), false);
    if (stateEntry.isEmpty())
        return refuse(QStringLiteral("You must select a state"), true);
    r.state = StateCode(stateEntry);
    // Call-for-data extracts always cover every county of the state.
    r.counties = {QStringLiteral("***")};
    r.countyNames = QStringLiteral("(All Counties)");
    r.reportableWhere = ReportableCondition(m_kind, m_dialect);
    // A bare name made from the state and the years; ExtractCases places it in the Extracts
    // folder.
    r.fileName = CallForDataFileName(m_kind, r.state, r.dxDateFrom, r.dxDateTo);
    r.recordType = recordTypeC ? QStringLiteral("C") : QStringLiteral("I");
    // Unknown day and month are included; unknown year is not.
    r.unknownDay = true;
    r.unknownMonth = true;
    r.unknownYear = false;
    r.stateRequestorItems = true;
    r.registryId = regId;
    m_last = r;
    return m_run(m_last);
}

} // namespace quendle::extracts

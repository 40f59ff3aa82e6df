/*
 * Manages the workstation's report database: one shared SQLite connection, the table schema read
 * from the resource report.sql, and lookup-table copies filled from the validation-code database.
 * CreateReportsTables empties or rebuilds the work tables in one transaction, then
 * refreshLookupLinks refills every lookup copy in a second. The Prompter overload runs that for
 * the main window and shows an AppError in a message box. CreateTempReportsTable and
 * readReportRows give in-memory tables whose column names drive the SELECT. errorNumberText
 * formats the error text.
 */
#include "main/reports/ReportDatabase.h"

#include "main/core/Configuration.h"
#include "main/core/CoreState.h"
#include "platform/config/ProgramFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenConnection.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

namespace quendle::reports {

namespace {

// A function-local static: closeReportConnection resets it, and the next reportConnection call
// opens a new connection.
std::shared_ptr<db::Connection>& reportConnectionSlot()
{
    static std::shared_ptr<db::Connection> connection;
    return connection;
}

struct TableStatement {
    QString name;
    QString sql;
};

// The CREATE TABLE statements of the schema file, in order.
const std::vector<TableStatement>& tableStatements()
{
    // Parsed once, on first use; if the resource cannot be opened the AppError leaves the static
    // uninitialized, so the next call tries again.
    static const std::vector<TableStatement> statements = [] {
        QFile f(QStringLiteral(":/reports/report.sql"));
        if (!f.open(QIODevice::ReadOnly))
            throw AppError(errnum::FileNotFound, QStringLiteral("Quendle"), QStringLiteral("File not found: report.sql"));
        QStringList lines;
        // Whole comment lines are dropped before splitting on ';', so a semicolon inside one
        // cannot cut a statement in two.
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n'))
            if (!line.trimmed().startsWith(QLatin1String("--")))
                lines << line;
        // Case-sensitive and anchored: the name is the word right after CREATE TABLE at the start
        // of a trimmed statement.
        static const QRegularExpression createTable(QStringLiteral("^CREATE TABLE (\\w+)"));
        std::vector<TableStatement> out;
        // Each statement that does not start with CREATE TABLE is ignored, so tableStatements
        // holds only tables, in file order.
        for (const QString& part : lines.join(u'\n').split(u';')) {
            const QString sql = part.trimmed();
            const auto m = createTable.match(sql);
            if (m.hasMatch())
                out.push_back({m.captured(1), sql});
        }
        return out;
    }();
    return statements;
}

// The exact names of the tables in the file (SQLite keeps the spelling they were made with).
QStringList exactTableNames(db::Connection& reports)
{
    QStringList names;
    QSqlQuery q = reports.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

struct LookupLink {
    const char* link;
    const char* remote;
    bool county;
};
// Refresh order; county marks the three-column county copy, every other link copies value and
// label.
const LookupLink kLinks[] = {
    {"lnkHospCodes", "HospCodes", false},     {"lnkSexTab", "SexTab", false},
    {"lnkRace1Tab", "Race1Tab", false},       {"lnkSpanOrgTab", "SpanOrgTab", false},
    {"lnkCountyTab", "CountyTab", true},      {"lnkBehaviorTab", "BehaviorTab", false},
    {"lnkTypeRepSrcTab", "TypeRepSrcTab", false}, {"lnkDxConfTab", "DxConfTab", false},
};

// A county number as the county items hold it: three digits with leading zeros.
QVariant countyCode(const QVariant& number)
{
    // A null stays null, so an empty county number is written as null.
    if (number.isNull())
        return number;
    const QString text = number.toString().trimmed();
    bool numeric = false;
    const qint64 n = text.toLongLong(&numeric);
    // Examples: " 7 " gives "007", "123" stays "123", "1234" stays "1234" (no truncation), "-5"
    // and "A1" keep their trimmed text.
    return numeric && n >= 0 ? QString::number(n).rightJustified(3, u'0') : text;
}

} // namespace

QString reportDatabasePath()
{
    return core::ReportDatabaseFile();
}

std::shared_ptr<db::Connection> reportConnection()
{
    auto& slot = reportConnectionSlot();
    // A closed connection is replaced as well as a missing one.
    if (!slot || !slot->isOpen()) {
        auto c = db::Connection::connect(QStringLiteral("Driver=SQLite;Database=") + reportDatabasePath(),
                                         db::Connection::OpenOptions{true});
        // Rebuilt at every start: nothing in it needs to survive a crash.
        c->exec(QStringLiteral("PRAGMA synchronous=OFF"));
        slot = std::move(c);
    }
    return slot;
}

void closeReportConnection()
{
    reportConnectionSlot().reset();
}

QStringList reportTableNames()
{
    QStringList names;
    for (const TableStatement& s : tableStatements())
        names << s.name;
    return names;
}

QStringList lookupLinkNames()
{
    QStringList names;
    for (const LookupLink& l : kLinks)
        names << QString::fromLatin1(l.link);
    return names;
}

void CreateReportsTables(db::Connection& reports, db::Connection& catvals)
{
    db::atomically(reports, [&] {
        const QStringList present = exactTableNames(reports);
        // contains is case-sensitive, so only a table spelled exactly CaseReport is emptied here;
        // the loop below then drops and remakes it.
        if (present.contains(QStringLiteral("CaseReport")))
            reports.execute(QStringLiteral("DELETE FROM CaseReport"));
        const bool frequencyFound = present.contains(QStringLiteral("FrequencyReport"));
        if (frequencyFound)
            reports.execute(QStringLiteral("DELETE FROM FrequencyReport"));
        for (const TableStatement& s : tableStatements()) {
            // An existing FrequencyReport keeps its structure and was only emptied above; a
            // missing one is made from the schema.
            if (s.name == u"FrequencyReport" && frequencyFound)
                continue;
            // Made anew, so that a second call gives what the first gave on the empty file.
            if (reports.tableExists(s.name))
                reports.dropTable(s.name);
            reports.exec(s.sql);
        }
    });
    // Runs after the work-table transaction, in its own, so a failing lookup copy leaves the new
    // work tables in place.
    refreshLookupLinks(reports, catvals);
}

void CreateReportsTables(ui::Prompter& prompter)
{
    ui::ShowHourglass();
    try {
        // Only AppError is caught here; any other exception leaves this function.
        CreateReportsTables(*reportConnection(), db::openConnection(core::coreState().gconCatvals, "Quendle"));
    } catch (const AppError& e) {
        prompter.msgBox(errorNumberText(QStringLiteral("Error occurred while creating report tables. "), e.number(),
                                        e.description()),
                        ui::Buttons::OK, ui::Icon::None, QStringLiteral("Quendle"));
    }
}

void refreshLookupLinks(db::Connection& reports, db::Connection& catvals)
{
    db::atomically(reports, [&] {
        for (const LookupLink& l : kLinks) {
            const QString link = QString::fromLatin1(l.link);
            // Each copy is emptied first, so a refresh replaces its rows instead of adding to
            // them.
            reports.execute("DELETE FROM " + link);
            const QString select = l.county ? QStringLiteral("SELECT countystate, countynum, countyname FROM ")
                                            : QStringLiteral("SELECT value, label FROM ");
            QSqlQuery from = catvals.exec(select + QString::fromLatin1(l.remote));
            // Bound to the report connection's own database, so the inserts go through the same
            // connection as the delete above.
            QSqlQuery to(reports.database());
            const QString insert = l.county ? QStringLiteral(" (countystate, countynum, countyname) VALUES (?, ?, ?)")
                                            : QStringLiteral(" (value, label) VALUES (?, ?)");
            // Prepared once per link and re-executed for each source row.
            if (!to.prepare("INSERT INTO " + link + insert))
                reports.fail(to.lastError());
            while (from.next()) {
                to.bindValue(0, from.value(0));
                to.bindValue(1, l.county ? countyCode(from.value(1)) : from.value(1));
                if (l.county)
                    to.bindValue(2, from.value(2));
                if (!to.exec())
                    reports.fail(to.lastError());
            }
        }
    });
}

report::DataTable CreateTempReportsTable(const QString& reportName)
{
    const QString name = reportName.toUpper();
    if (name == u"FREQUENCYREPORT") {
        QStringList columns{"GroupSeq", "GroupHeader", "Code", "Label"};
        // 4 fixed columns, Frequency1..6, Total, Percent1..6, TotalPercent and GroupFooter: 19 in
        // all.
        for (int k = 1; k <= 6; ++k)
            columns << QStringLiteral("Frequency%1").arg(k);
        columns << "Total";
        for (int k = 1; k <= 6; ++k)
            columns << QStringLiteral("Percent%1").arg(k);
        columns << "TotalPercent" << "GroupFooter";
        return report::DataTable(columns);
    }
    if (name == u"CASEREPORT")
        return report::DataTable(QStringList{"HospCode", "HospName", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
                                             "Aug", "Sep", "Oct", "Nov", "Dec", "Total"});
    return report::DataTable();
}

report::DataTable readReportRows(db::Connection& reports, report::DataTable rows, const QString& fromAndOrder)
{
    // Example: fromAndOrder "FROM CaseReport ORDER BY HospName" gives "SELECT HospCode, HospName,
    // Jan, ..., Total FROM CaseReport ORDER BY HospName"; values are read by position.
    QSqlQuery q = reports.exec("SELECT " + rows.columns().join(QStringLiteral(", ")) + u' ' + fromAndOrder);
    while (q.next()) {
        QVariantList values;
        // rows is a by-value parameter; rows are appended to it and it is returned.
        for (int i = 0; i < rows.columnCount(); ++i)
            values << q.value(i);
        rows.addRow(values);
    }
    return rows;
}

QString errorNumberText(const QString& sentence, long number, const QString& description)
{
    // Example: number 5 gives "Error number: 5", -2 gives "Error number:-2".
    return sentence + u'\n' + QStringLiteral("Error number:") + (number >= 0 ? QStringLiteral(" ") : QString()) +
           QString::number(number) + u'\n' + description;
}

} // namespace quendle::reports

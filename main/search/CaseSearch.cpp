/*
 * Builds and runs the case search. buildCaseSearch turns the typed criteria and chosen project
 * numbers into one statement with bound values. The statement reads ABSTRACTS, and adds PATIENTS
 * with a UNION ALL when any chosen project is analytic. runCaseSearch runs it and turns each
 * record into a result row. searchCases joins the two: it first tries the stored output columns
 * and falls back to the default columns when none are stored or reading them raises an AppError.
 * statusWord and resultIdText shape the first two cells of every row.
 */
#include "main/search/CaseSearch.h"

#include "main/core/DateHelpers.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace quendle::search {

namespace {

const QString kSource = QStringLiteral("Search");

// A Null cell becomes an empty string.
QString cellText(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

QString statusWord(const QVariant& status1)
{
    // Only a non-null value that converts to a number can be one of the three words. Text such as
    // "abc", a Null or any other number gives "Analytic Case".
    bool ok = false;
    const qint64 s = status1.toLongLong(&ok);
    if (ok && !status1.isNull()) {
        if (s == 99)
            return QStringLiteral("Pending");
        if (s == 98)
            return QStringLiteral("Non-Analytic");
        if (s == 97)
            return QStringLiteral("Void");
    }
    return kAnalyticCase;
}

QString resultIdText(const QString& id)
{
    // Pads on the left with ten spaces and keeps the last ten characters: "123" becomes seven
    // spaces then "123". An id longer than ten characters keeps only its last ten.
    return (QString(10, u' ') + id.trimmed()).right(10);
}

bool SearchCriteria::blank() const
{
    // Text of spaces alone counts as blank. The chosen projects play no part.
    return name.trimmed().isEmpty() && ssn.trimmed().isEmpty() && caseNumber.trimmed().isEmpty() &&
           birthDate.trimmed().isEmpty();
}

std::vector<ProjectKind> readProjectKinds(db::Connection& main)
{
    QSqlQuery q = main.exec(QStringLiteral("SELECT PROJECTID, PROJECTTYPE FROM PROJECTS"));
    std::vector<ProjectKind> kinds;
    while (q.next())
        kinds.push_back({q.value(0).toInt(), q.value(1).toInt()});
    return kinds;
}

bool isValidSearchDate(const QString& text)
{
    const QString t = text.trimmed();
    // ConvertDate must accept the text first. The length test comes before the slash tests, so
    // at(5) is never read past the end. The slashes at positions 2 and 5 demand two-digit month
    // and day: "1/5/2024" fails because position 2 holds '5'.
    return !core::ConvertDate(t, QStringLiteral("M")).isEmpty() && t.size() >= 6 && t.at(2) == u'/' && t.at(5) == u'/';
}

CaseSearchQuery buildCaseSearch(const SearchCriteria& criteria, const std::vector<ProjectKind>& projects,
                                const std::optional<OutputColumnLists>& columns)
{
    // The criteria, each with its values; the case number is qualified on the patient side.
    QStringList patientWhere, abstractWhere;
    QVariantList values;
    // Keeps both condition lists and the values aligned. The n-th value binds the n-th placeholder
    // of either half, which is what lets the whole list be bound again for the patient half.
    auto add = [&](const QString& abstractClause, const QString& patientClause, const QVariant& value) {
        abstractWhere << abstractClause;
        patientWhere << patientClause;
        values << value;
    };
    const QString name = criteria.name.trimmed();
    if (!name.isEmpty()) {
        // Names are kept in capitals; the comparison ignores case as the typed box does.
        add(QStringLiteral("upper(ABSTRACTS.NAMEX) LIKE ? ESCAPE '\\'"),
            QStringLiteral("upper(PATIENTS.NAMEX) LIKE ? ESCAPE '\\'"), db::Dialect::likePrefix(name.toUpper()));
    }
    const QString ssn = criteria.ssn.trimmed();
    if (!ssn.isEmpty())
        add(QStringLiteral("ABSTRACTS.SOCSEC LIKE ? ESCAPE '\\'"), QStringLiteral("PATIENTS.SOCSEC LIKE ? ESCAPE '\\'"),
            db::Dialect::likePrefix(ssn));
    // The case number is trimmed, so " 42 " binds the number 42, while "12a" raises TypeMismatch.
    const QString caseNumber = criteria.caseNumber.trimmed();
    if (!caseNumber.isEmpty()) {
        bool ok = false;
        const qint64 id = caseNumber.toLongLong(&ok);
        if (!ok)
            throw AppError(errnum::TypeMismatch, kSource, "The case number " + caseNumber + " is not a whole number.");
        add(QStringLiteral("ABSTRACTS.PATIENTID = ?"), QStringLiteral("PATIENTS.PATIENTID = ?"), id);
    }
    const QString birth = criteria.birthDate.trimmed();
    if (!birth.isEmpty()) {
        // A date that fails the box's check raises; a good one is bound as ConvertDate's "M" form.
        if (!isValidSearchDate(birth))
            throw AppError(errnum::TypeMismatch, kSource, "Invalid date.");
        add(QStringLiteral("ABSTRACTS.BIRTHDATE = ?"), QStringLiteral("PATIENTS.BIRTHDATE = ?"),
            core::ConvertDate(birth, QStringLiteral("M")));
    }

    // The project condition, in increasing project number; an analytic project brings the patients in.
    bool chosen[21] = {};
    for (int p : criteria.projects) {
        // One number outside 1 to 20 refuses the whole search before any condition is built.
        if (p < 1 || p > 20)
            throw AppError(errnum::SubscriptOutOfRange, kSource, QStringLiteral("Project number %1 is outside 1 to 20.").arg(p));
        chosen[p] = true;
    }
    QStringList flags;
    bool analytic = false;
    // Flags follow increasing project number whatever order they were chosen in: projects {3, 1}
    // give PROJECT1 then PROJECT3. A chosen project that PROJECTS does not list adds its flag but
    // can never make the search analytic.
    for (int p = 1; p <= 20; ++p) {
        if (!chosen[p])
            continue;
        flags << QStringLiteral("PROJECT%1 = -1").arg(p);
        for (const ProjectKind& k : projects)
            if (k.id == p && k.type == 1)
                analytic = true;
    }
    // An empty list of projects is refused here, after the criteria have been checked.
    if (flags.isEmpty())
        throw AppError(errnum::SubscriptOutOfRange, kSource, "Please select project(s) from the list before you run the query.");
    // For example, projects 1 and 3 on ABSTRACTS give "(ABSTRACTS.PROJECT1 = -1 OR
    // ABSTRACTS.PROJECT3 = -1)".
    auto projectCondition = [&](const QString& table) {
        QStringList qualified;
        for (const QString& f : flags)
            qualified << table + "." + f;
        return "(" + qualified.join(QStringLiteral(" OR ")) + ")";
    };
    // The project condition goes last and is joined to the criteria with AND.
    abstractWhere << projectCondition(QStringLiteral("ABSTRACTS"));
    patientWhere << projectCondition(QStringLiteral("PATIENTS"));

    CaseSearchQuery query;
    query.columns = columns;
    query.withPatients = analytic;
    QString abstractSql, patientSql;
    // Each FROM text is followed directly by the conditions, so the configured abstractFrom and
    // patientFrom must end with their own WHERE (and any filter before AND).
    if (columns) {
        abstractSql = "SELECT ABSTRACTS.AbsRefID, ABSTRACTS.Status1, " + columns->abstractColumns + " " +
                      columns->abstractFrom + abstractWhere.join(QStringLiteral(" AND "));
        patientSql = "SELECT PATIENTS.PatientID, PATIENTS.Status1, " + columns->patientColumns + " " +
                     columns->patientFrom + patientWhere.join(QStringLiteral(" AND "));
    } else {
        // Only the abstract half filters STATUS1 below 100; the patient half takes the conditions
        // alone.
        abstractSql = "SELECT ABSTRACTS.ABSREFID, ABSTRACTS.STATUS1, ABSTRACTS.NAMEX, ABSTRACTS.SOCSEC, ABSTRACTS.SEX, "
                      "ABSTRACTS.BIRTHDATE FROM ABSTRACTS WHERE ABSTRACTS.STATUS1 < 100 AND " +
                      abstractWhere.join(QStringLiteral(" AND "));
        patientSql = "SELECT PATIENTS.PATIENTID, PATIENTS.STATUS1, PATIENTS.NAMEX, PATIENTS.SOCSEC, PATIENTS.SEX, "
                     "PATIENTS.BIRTHDATE FROM PATIENTS WHERE " +
                     patientWhere.join(QStringLiteral(" AND "));
    }
    query.sql = abstractSql;
    query.params = values;
    // The values are bound a second time because the patient half repeats the same placeholders in
    // the same order: name and ssn give [name, ssn, name, ssn].
    if (analytic) {
        query.sql += " UNION ALL " + patientSql;
        query.params += values;
    }
    // Default columns come by name; configured abstracts by their key; a configured combined
    // list keeps the order the database gives. The key breaks ties so that a search repeats.
    if (!columns)
        query.sql += QStringLiteral(" ORDER BY 3, 1");
    else if (!analytic)
        query.sql += QStringLiteral(" ORDER BY 1");
    return query;
}

SearchResult runCaseSearch(db::Connection& main, const CaseSearchQuery& query, const dataobjects::NAACCRInfo& layout,
                           int listWidth, const std::function<void(const ResultRow&)>& onRow)
{
    SearchResult result;
    result.headers = query.columns ? AddConfiguredColumnHeaders(*query.columns, layout, listWidth)
                                   : defaultResultHeaders(listWidth);
    QSqlQuery q = main.exec(query.sql, query.params);
    // Read once, so configured rows take every field after the first two, however many the columns
    // bring.
    const int fields = q.record().count();
    while (q.next()) {
        ResultRow row;
        // Column 0 is the id and column 1 the status; the rest depends on the column list.
        row.id = resultIdText(cellText(q.value(0)));
        row.type = statusWord(q.value(1));
        if (query.columns) {
            for (int c = 2; c < fields; ++c)
                row.cells << cellText(q.value(c));
        } else {
            // Default rows show columns 2, 3 and 5: the name, the social security number and the
            // birth date as stored.
            row.cells << cellText(q.value(2)) << (QString(9, u' ') + cellText(q.value(3)).trimmed()).right(9)
                      << cellText(q.value(5));
        }
        // Each row reaches onRow before it is moved into the result.
        if (onRow)
            onRow(row);
        result.rows.push_back(std::move(row));
    }
    return result;
}

SearchResult searchCases(db::Connection& main, const dataobjects::NAACCRInfo& layout, const SearchCriteria& criteria,
                         int listWidth, const std::function<void(const ResultRow&)>& onRow)
{
    std::optional<OutputColumnLists> columns;
    try {
        // No stored rows leave columns unset, and the default list is used.
        const std::vector<OutputColumnRow> rows = readOutputColumns(main);
        if (!rows.empty())
            columns = BuildOutputColumnLists(rows, layout);
    } catch (const AppError&) {
        // Columns that cannot be read or no longer fit the layout: the default list serves.
        columns.reset();
    }
    // Errors raised from the criteria are not caught here and reach the caller.
    const CaseSearchQuery query = buildCaseSearch(criteria, readProjectKinds(main), columns);
    return runCaseSearch(main, query, layout, listWidth, onRow);
}

} // namespace quendle::search

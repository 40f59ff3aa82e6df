/*
 * Reads pick-list rows (help id, code, label) from catvals tables and builds word searches over
 * them. Any table name passed in goes through db::checkedIdentifier before it is placed in SQL,
 * while search words are bound as parameters. Histology tables give the code as
 * "value/strHistologyBehaviour". LookupSearchProblem checks the limits of a search text.
 * BuildLookupSearch turns the text into SQL for a field's table, and ReadLookupSearch runs it and
 * reads the rows.
 */
#include "main/lookups/LookupRows.h"

#include "main/core/CoreState.h"
#include "main/core/Rights.h"
#include "platform/db/Connection.h"
#include "platform/db/Identifier.h"
#include "platform/db/NulText.h"
#include "platform/db/OpenConnection.h"
#include "platform/db/Recordset.h"
#include "platform/error/AppError.h"

namespace quendle::core {

namespace {

db::Connection& catvals()
{
    return db::openConnection(coreState().gconCatvals, "Quendle");
}

QString joinedCode(const db::Recordset& rs)
{
    // For example, value "8500" with behaviour "3" gives "8500/3".
    return rs.text("value") + "/" + rs.text("strHistologyBehaviour");
}

// Labels in order, a missing label first on both engines.
QString byLabel()
{
    return " ORDER BY " + catvals().dialect().orderTerm("label");
}

// Each row is help id (empty unless helpIds), code, then label.
LookupRows readRows(db::Recordset& rs, bool histology, bool helpIds)
{
    LookupRows rows;
    // Reserves space for recordCount rows before reading.
    rows.reserve(rs.recordCount());
    for (; !rs.eof(); rs.moveNext())
        rows.append(
            {helpIds ? rs.text("HelpID") : QString(), histology ? joinedCode(rs) : rs.text("value"), rs.text("label")});
    return rows;
}

LookupRows readTable(const QString& sql, bool histology, bool helpIds)
{
    TickActivity();
    db::Recordset rs = db::Recordset::open(catvals(), sql);
    return readRows(rs, histology, helpIds);
}

} // namespace

QStringList SearchWords(const QString& text)
{
    // Splits on single spaces and drops empty pieces, so "  breast   ca " gives ["breast", "ca"].
    QStringList words = text.trimmed().split(u' ', Qt::SkipEmptyParts);
    // Blank text still gives one empty word, so the search below always has at least one clause.
    if (words.isEmpty())
        words << QString();
    return words;
}

QString LookupSearchProblem(const QString& searchText)
{
    const QString text = searchText.trimmed();
    // NUL characters are refused before the length and word limits are checked.
    if (db::holdsNul(text))
        return db::nulTextRefusal();
    // Both limits apply to the trimmed text, and both must hold.
    if (text.size() <= kMaxLookupSearchLength && SearchWords(text).size() <= kMaxLookupSearchWords)
        return {};
    return QStringLiteral("The search text is too long: use at most %1 characters and %2 words.")
        .arg(kMaxLookupSearchLength)
        .arg(kMaxLookupSearchWords);
}

std::optional<LookupQuery> BuildLookupSearch(int itemNo, const QString& searchText, const db::Dialect& dialect,
                                             const QString& fallbackTable)
{
    LookupQuery q;
    QStringList clauses;
    // Each word must match label or value, and the words are joined with AND. "breast ca" gives
    // two clauses and four parameters, two for each word.
    for (const QString& word : SearchWords(searchText)) {
        clauses << "(" + dialect.likeInsensitive("label") + " OR " + dialect.likeInsensitive("value") + ")";
        q.params << db::Dialect::likeContains(word) << db::Dialect::likeContains(word);
    }
    const QString c = " " + clauses.join(" AND ");
    const QString byValue = " ORDER BY " + dialect.orderTerm("Value");
    const QString byLabel = " ORDER BY " + dialect.orderTerm("label");
    // Items 250 and 1940 sort by value; every other table sorts by label.
    switch (itemNo) {
    case 250: q.sql = "SELECT value, label FROM place_birthtab WHERE" + c + byValue; break;
    case 400: q.sql = "SELECT value, label, HelpID FROM BxSites WHERE" + c + byLabel; break;
    case 420: q.sql = "SELECT value, strHistologyBehaviour, label, HelpID FROM Histology2 WHERE" + c + byLabel; break;
    case 522: q.sql = "SELECT value, strHistologyBehaviour, label, HelpID FROM Histology3 WHERE" + c + byLabel; break;
    case 1940: q.sql = "SELECT value, label FROM place_deathtab WHERE" + c + byValue; break;
    default:
        // With no known item and no fallback table there is nothing to search, and the caller gets
        // nullopt.
        if (fallbackTable.isEmpty())
            return std::nullopt;
        q.sql = "SELECT value, label FROM " + db::checkedIdentifier(fallbackTable) + " WHERE" + c + byLabel;
        break;
    }
    return q;
}

LookupRows ReadSiteLookup(const QString& strTable)
{
    return readTable("SELECT value, label, HelpID from " + db::checkedIdentifier(strTable) + byLabel(), false, true);
}

LookupRows ReadHistologyLookup(const QString& strTable)
{
    return readTable("SELECT value, label,strHistologyBehaviour, HelpID from " + db::checkedIdentifier(strTable) +
                         byLabel(),
                     true, true);
}

LookupRows ReadHistology3Lookup(const QString& strTable)
{
    return readTable("SELECT value, label, strHistologyBehaviour, HelpID from " + db::checkedIdentifier(strTable) +
                         byLabel(),
                     true, true);
}

LookupRows ReadGenericLookup(const QString& strTable)
{
    return readTable("SELECT value, label from " + db::checkedIdentifier(strTable) + byLabel(), false, false);
}

LookupRows ReadLookupSearch(int itemNo, const QString& searchText, const QString& fallbackTable)
{
    const auto query = BuildLookupSearch(itemNo, searchText, catvals().dialect(), fallbackTable);
    // A missing query becomes an InvalidProcedureCall error instead of an empty list.
    if (!query)
        throw AppError(errnum::InvalidProcedureCall, "SearchLookupTable", "No pick list table for this field.");
    TickActivity();
    db::Recordset rs = db::Recordset::open(catvals(), query->sql, query->params);
    // Items 420 and 522 select strHistologyBehaviour, and 400, 420 and 522 select HelpID, so the
    // reading flags follow the same item numbers as BuildLookupSearch.
    const bool histology = itemNo == 420 || itemNo == 522;
    return readRows(rs, histology, itemNo == 400 || histology);
}

} // namespace quendle::core

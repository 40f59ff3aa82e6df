#include "platform/db/TableLocks.h"

#include "platform/db/Connection.h"

#include <algorithm>

namespace quendle::db {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Reads the words of a statement: names, quoted names and single characters, skipping blanks and
// comments.
class Words {
public:
    explicit Words(QStringView sql) : m_sql(sql) {}

    bool atEnd()
    {
        skipBlanks();
        return m_at >= m_sql.size();
    }
    // The next word without taking it.
    QStringView peek()
    {
        const qsizetype at = m_at;
        const QStringView word = next();
        m_at = at;
        return word;
    }
    QStringView next()
    {
        skipBlanks();
        if (m_at >= m_sql.size())
            return {};
        const qsizetype from = m_at;
        // A text in quotes is one word, whatever it holds ('' inside it included).
        if (m_sql[m_at] == QLatin1Char('\'')) {
            do {
                const qsizetype close = m_sql.indexOf(QLatin1Char('\''), m_at + 1);
                m_at = close < 0 ? m_sql.size() : close + 1;
            } while (m_at < m_sql.size() && m_sql[m_at] == QLatin1Char('\''));
            return m_sql.mid(from, m_at - from);
        }
        if (m_sql[m_at] == QLatin1Char('"')) {
            const qsizetype close = m_sql.indexOf(QLatin1Char('"'), m_at + 1);
            m_at = close < 0 ? m_sql.size() : close + 1;
            return m_sql.mid(from + 1, std::max<qsizetype>(0, m_at - from - 2));
        }
        if (!isNameChar(m_sql[m_at])) {
            ++m_at;
            return m_sql.mid(from, 1);
        }
        while (m_at < m_sql.size() && isNameChar(m_sql[m_at]))
            ++m_at;
        return m_sql.mid(from, m_at - from);
    }
    bool take(const char* keyword)
    {
        if (peek().compare(QLatin1String(keyword), Qt::CaseInsensitive) != 0)
            return false;
        next();
        return true;
    }
    // The next word is a name (quoted or not), not a mark, a value or a sign.
    bool atName()
    {
        skipBlanks();
        return m_at < m_sql.size() &&
            (m_sql[m_at] == QLatin1Char('"') || (isNameChar(m_sql[m_at]) && !m_sql[m_at].isDigit()));
    }
    // A table's name, its schema left out.
    QString tableName()
    {
        QStringView name = next();
        while (peek() == QLatin1String(".")) {
            next();
            name = next();
        }
        return name.toString().toLower();
    }
    // At "(": what the parentheses hold, taken with them.
    QStringView enclosed()
    {
        if (next() != QLatin1String("("))
            return {};
        const qsizetype from = m_at;
        int depth = 1;
        while (!atEnd()) {
            const qsizetype at = m_at;
            const QStringView word = next();
            if (word == QLatin1String("("))
                ++depth;
            else if (word == QLatin1String(")") && --depth == 0)
                return m_sql.mid(from, at - from);
        }
        return m_sql.mid(from);
    }
    // What is left of the statement.
    QStringView rest() const { return m_sql.mid(m_at); }

private:
    void skipBlanks()
    {
        for (;;) {
            while (m_at < m_sql.size() && m_sql[m_at].isSpace())
                ++m_at;
            if (m_sql.mid(m_at).startsWith(QLatin1String("--"))) {
                const qsizetype end = m_sql.indexOf(QLatin1Char('\n'), m_at);
                m_at = end < 0 ? m_sql.size() : end + 1;
            } else if (m_sql.mid(m_at).startsWith(QLatin1String("/*"))) {
                // Comments of this kind nest.
                int depth = 0;
                do {
                    if (m_sql.mid(m_at).startsWith(QLatin1String("/*"))) {
                        ++depth;
                        m_at += 2;
                    } else if (m_sql.mid(m_at).startsWith(QLatin1String("*/"))) {
                        --depth;
                        m_at += 2;
                    } else {
                        ++m_at;
                    }
                } while (depth > 0 && m_at < m_sql.size());
            } else {
                return;
            }
        }
    }
    QStringView m_sql;
    qsizetype m_at = 0;
};

bool holdsOthersRows(Held held)
{
    return held == Held::LockedRows || held == Held::WrittenRows;
}

std::function<int(const QString&)>& tableRank()
{
    static std::function<int(const QString&)> rank;
    return rank;
}

int rankOf(const QString& table)
{
    return tableRank() ? tableRank()(table) : 0;
}

// LOCK [TABLE] [ONLY] name [, ...] [IN mode MODE] [NOWAIT]
std::vector<TableHeld> tableLocksOf(Words& w)
{
    w.take("TABLE");
    QStringList tables;
    do {
        w.take("ONLY");
        tables << w.tableName();
    } while (w.take(","));
    Held held = Held::WholeTable; // ACCESS EXCLUSIVE when no mode is named
    if (w.take("IN")) {
        const QString first = w.next().toString().toUpper();
        const QString second = w.peek().toString().toUpper();
        const bool sharedByRowWriters =
            (first == QLatin1String("ROW") && (second == QLatin1String("SHARE") || second == QLatin1String("EXCLUSIVE"))) ||
            (first == QLatin1String("ACCESS") && second == QLatin1String("SHARE"));
        if (sharedByRowWriters)
            held = Held::TableForRows;
    }
    std::vector<TableHeld> out;
    for (const QString& t : tables)
        out.push_back({t, held});
    return out;
}

// A SELECT that keeps its rows locked ends in FOR UPDATE, FOR NO KEY UPDATE, FOR SHARE or FOR KEY
// SHARE, with OF, NOWAIT or SKIP LOCKED after it; a FOR inside parentheses is another's (a sub-query's,
// SUBSTRING's).
bool locksItsRows(QStringView select)
{
    Words w(select);
    bool locking = false;
    int depth = 0;
    while (!w.atEnd()) {
        const QStringView word = w.next();
        if (word == QLatin1String("("))
            ++depth;
        else if (word == QLatin1String(")"))
            --depth;
        if (depth != 0 || word.compare(QLatin1String("FOR"), Qt::CaseInsensitive) != 0)
            continue;
        w.take("NO");
        w.take("KEY");
        locking = w.take("UPDATE") || w.take("SHARE");
    }
    return locking;
}

} // namespace

QStringList tablesRead(QStringView select)
{
    // Words that end a table's alias.
    static const QStringList clauses{"WHERE", "ORDER", "GROUP", "HAVING", "LIMIT", "FOR", "ON", "USING", "JOIN",
                                     "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "UNION", "AS"};
    const auto isAlias = [&](QStringView word) {
        return !word.isEmpty() && isNameChar(word.front()) && !clauses.contains(word.toString(), Qt::CaseInsensitive);
    };
    QStringList tables;
    const auto add = [&](const QString& table) {
        if (!table.isEmpty() && !tables.contains(table))
            tables << table;
    };
    Words w(select);
    int depth = 0;
    QStringView word;
    while (!w.atEnd()) {
        const QStringView previous = std::exchange(word, w.next());
        if (word == QLatin1String("(")) {
            ++depth;
            continue;
        }
        if (word == QLatin1String(")")) {
            --depth;
            continue;
        }
        const bool from = word.compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0;
        // IS [NOT] DISTINCT FROM compares; it names no table.
        if (depth != 0 || !(from || word.compare(QLatin1String("JOIN"), Qt::CaseInsensitive) == 0) ||
            (from && previous.compare(QLatin1String("DISTINCT"), Qt::CaseInsensitive) == 0))
            continue;
        w.take("ONLY");
        if (!w.atName())
            continue;
        add(w.tableName());
        // FROM a x, b y
        while (from) {
            w.take("AS");
            if (isAlias(w.peek()))
                w.next();
            if (!w.take(",") || !w.atName())
                break;
            add(w.tableName());
        }
    }
    return tables;
}

std::vector<TableHeld> locksOf(QStringView sql)
{
    Words w(sql);
    // WITH name [(columns)] AS [[NOT] MATERIALIZED] (statement), ... statement: each statement locks.
    if (w.take("WITH")) {
        std::vector<TableHeld> out;
        const auto add = [&](const std::vector<TableHeld>& locks) {
            for (const TableHeld& lock : locks)
                if (std::find(out.begin(), out.end(), lock) == out.end())
                    out.push_back(lock);
        };
        w.take("RECURSIVE");
        do {
            w.next();
            if (w.peek() == QLatin1String("("))
                w.enclosed();
            w.take("AS");
            w.take("NOT");
            w.take("MATERIALIZED");
            if (w.peek() != QLatin1String("("))
                break;
            add(locksOf(w.enclosed()));
        } while (w.take(","));
        add(locksOf(w.rest()));
        return out;
    }
    const QStringView verb = w.next();
    const auto is = [&](const char* keyword) { return verb.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0; };
    if (is("LOCK"))
        return tableLocksOf(w);
    if (is("UPDATE")) {
        w.take("ONLY");
        return {{w.tableName(), Held::WrittenRows}};
    }
    if (is("DELETE") && w.take("FROM")) {
        w.take("ONLY");
        return {{w.tableName(), Held::WrittenRows}};
    }
    if (is("INSERT") && w.take("INTO"))
        return {{w.tableName(), Held::NewRows}};
    if (is("SELECT") && locksItsRows(sql)) {
        std::vector<TableHeld> out;
        for (const QString& t : tablesRead(sql))
            out.push_back({t, Held::LockedRows});
        return out;
    }
    return {};
}

void setTableLockOrder(std::function<int(const QString& table)> rank)
{
    tableRank() = std::move(rank);
}

bool TransactionLocks::took(const QString& table, std::initializer_list<Held> kinds) const
{
    return std::any_of(m_taken.begin(), m_taken.end(), [&](const TableHeld& t) {
        return t.table == table && std::find(kinds.begin(), kinds.end(), t.held) != kinds.end();
    });
}

bool TransactionLocks::holdsTable(const QString& table) const
{
    return took(table.toLower(), {Held::WholeTable, Held::TableForRows});
}

void TransactionLocks::note(const Connection& connection, const QString& tableName, Held held)
{
    const QString table = tableName.toLower();
    const TableHeld lock{table, held};
    if (std::find(m_taken.begin(), m_taken.end(), lock) != m_taken.end())
        return;
    // Each break once a transaction, however many of its statements repeat it.
    const auto broken = [&](const QString& what) {
        if (m_told.contains(what))
            return;
        m_told << what;
        lockOrderBroken(connection, what);
    };
    switch (held) {
    case Held::WholeTable:
        if (took(table, {Held::TableForRows, Held::LockedRows, Held::WrittenRows, Held::NewRows}))
            broken(QStringLiteral("the table %1 locked whole after rows of it").arg(table));
        break;
    case Held::TableForRows:
        break;
    case Held::LockedRows:
        if (!holdsTable(table))
            broken(QStringLiteral("rows of %1 locked before the table").arg(table));
        break;
    case Held::WrittenRows:
    case Held::NewRows:
        break;
    }
    // Table groups lock no rows beside theirs. The tables' order is one of the rows a write locks to
    // stand on (its locking reads): the rows it writes are those of a case it holds already, or its
    // own new rows, which the order by key of the case rows covers (main/core/LockOrder.h).
    if (holdsOthersRows(held)) {
        const int rank = rankOf(table);
        const bool firstOfTable = !took(table, {Held::LockedRows, Held::WrittenRows});
        for (const TableHeld& t : m_taken) {
            if (t.table == table || !holdsOthersRows(t.held))
                continue;
            const int before = rankOf(t.table);
            if (rank == kLockedAlone || before == kLockedAlone) {
                broken(QStringLiteral("rows of %1 locked in a transaction that locked rows of %2")
                                    .arg(table, t.table));
                break;
            }
            if (held == Held::LockedRows && t.held == Held::LockedRows && firstOfTable && rank > 0 && before > rank) {
                broken(QStringLiteral("rows of %1 locked after rows of %2").arg(table, t.table));
                break;
            }
        }
    }
    m_taken.push_back(lock);
}

void TransactionLocks::savepoint(const QString& name)
{
    m_savepoints.emplace_back(name, m_taken.size());
}

void TransactionLocks::releaseSavepoint(const QString& name)
{
    const auto it = std::find_if(m_savepoints.rbegin(), m_savepoints.rend(), [&](const auto& s) { return s.first == name; });
    if (it != m_savepoints.rend())
        m_savepoints.erase(std::next(it).base(), m_savepoints.end());
}

void TransactionLocks::rollbackToSavepoint(const QString& name)
{
    const auto it = std::find_if(m_savepoints.rbegin(), m_savepoints.rend(), [&](const auto& s) { return s.first == name; });
    if (it == m_savepoints.rend())
        return;
    m_taken.resize(std::min(m_taken.size(), it->second));
    // The savepoint stays; those made after it are gone.
    m_savepoints.erase(it.base(), m_savepoints.end());
}

void TransactionLocks::clear()
{
    m_taken.clear();
    m_savepoints.clear();
    m_told.clear();
}

} // namespace quendle::db

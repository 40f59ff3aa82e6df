#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <memory>

namespace quendle::db {

// Statements kept prepared by their text, so that work repeated on a connection is not parsed
// again each time. A statement is prepared anew once its connection was opened anew.
class StatementCache {
public:
    // The prepared statement of sql on database (forward only); nullptr when it cannot be
    // prepared, with the reason in error.
    QSqlQuery* prepared(const QSqlDatabase& database, const QString& sql, QSqlError& error);
    void clear() { m_queries.clear(); }
    qsizetype size() const { return m_queries.size(); }
    // Takes the statement of sql out of the cache (nullptr when none is kept).
    std::shared_ptr<QSqlQuery> take(const QString& sql) { return m_queries.take(sql); }
    // Keeps query as the statement of sql unless one is kept already.
    void putBack(const QString& sql, std::shared_ptr<QSqlQuery> query)
    {
        if (!m_queries.contains(sql))
            m_queries.insert(sql, std::move(query));
    }

private:
    QHash<QString, std::shared_ptr<QSqlQuery>> m_queries;
};

} // namespace quendle::db

/*
 * Keeps one prepared, forward-only query per SQL text, preparing it again when the database's
 * driver is no longer the one it was prepared on, and keeping no entry for a text that fails to
 * prepare.
 */
#include "platform/db/StatementCache.h"

namespace quendle::db {

QSqlQuery* StatementCache::prepared(const QSqlDatabase& database, const QString& sql, QSqlError& error)
{
    // Indexing inserts an empty entry for a new text, which the failed prepare below removes.
    std::shared_ptr<QSqlQuery>& q = m_queries[sql];
    // A connection opened anew has a new driver.
    if (q && (q->driver() == nullptr || q->driver() != database.driver()))
        q.reset();
    if (!q) {
        auto fresh = std::make_shared<QSqlQuery>(database);
        fresh->setForwardOnly(true);
        if (!fresh->prepare(sql)) {
            error = fresh->lastError();
            m_queries.remove(sql);
            return nullptr;
        }
        q = std::move(fresh);
    }
    return q.get();
}

} // namespace quendle::db

#include "platform/db/testkit/RefusedUpdates.h"

#include <QDebug>

namespace quendle::db::testkit {

RefusedUpdates::RefusedUpdates(Connection& connection, const QString& table, const QString& when, As as, int times)
    : m_conn(connection), m_table(table), m_name("refuse_" + table.toLower())
{
    if (m_conn.engine() == Engine::SQLite) {
        m_conn.execute(QString("CREATE TRIGGER %1 BEFORE UPDATE ON %2 FOR EACH ROW WHEN %3 BEGIN "
                               "SELECT RAISE(ABORT, 'row held'); END")
                           .arg(m_name, m_table, when));
        return;
    }
    QString body = QStringLiteral("RAISE EXCEPTION 'row held';");
    if (as == As::WriteConflict) {
        m_conn.execute(QString("CREATE SEQUENCE %1").arg(m_name));
        body = QString("IF nextval('%1') <= %2 THEN RAISE EXCEPTION 'could not serialize access due to concurrent "
                       "update' USING ERRCODE = 'serialization_failure'; END IF; RETURN NEW;")
                   .arg(m_name)
                   .arg(times);
    }
    m_conn.exec(
        QString("CREATE FUNCTION %1() RETURNS trigger AS $$ BEGIN %2 END $$ LANGUAGE plpgsql").arg(m_name, body));
    m_conn.execute(QString("CREATE TRIGGER %1 BEFORE UPDATE ON %2 FOR EACH ROW WHEN (%3) EXECUTE FUNCTION %1()")
                       .arg(m_name, m_table, when));
}

RefusedUpdates::~RefusedUpdates()
{
    try {
        if (m_conn.engine() == Engine::SQLite) {
            m_conn.execute("DROP TRIGGER " + m_name);
            return;
        }
        m_conn.execute(QString("DROP TRIGGER %1 ON %2").arg(m_name, m_table));
        m_conn.execute(QString("DROP FUNCTION %1()").arg(m_name));
        m_conn.execute(QString("DROP SEQUENCE IF EXISTS %1").arg(m_name));
    } catch (const AppError& e) {
        qWarning().noquote() << "The refusal of updates of" << m_table << "stays:" << e.description();
    }
}

qint64 RefusedUpdates::tried() const
{
    return m_conn.scalar(QString("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM %1").arg(m_name))
        .toLongLong();
}

} // namespace quendle::db::testkit

#include "platform/dataservices/DataServices.h"

#include "platform/db/Connection.h"
#include "platform/db/OpenConnection.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"

#include <QRegularExpression>
#include <exception>

namespace quendle::dataservices {

namespace {

// Case and abstract keys are whole numbers; anything else names no row.
QVariant numericKey(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? QVariant(v) : QVariant();
}

// Runs work in one transaction scope and keeps its changes only when work() returns true.
bool keepIfTrue(db::Connection& c, const std::function<bool()>& work)
{
    db::Transaction tx(c);
    if (!work())
        return false;
    tx.commit();
    return true;
}

} // namespace

void releaseEach(std::initializer_list<std::function<void()>> releases)
{
    std::exception_ptr failure;
    for (const auto& release : releases) {
        try {
            release();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

DataServices::DataServices() : m_clock([] { return QDateTime::currentDateTime(); }) {}

std::shared_ptr<db::Connection> DataServices::openConnection(const QString& connectionString, long, int, int)
{
    return db::Connection::connect(connectionString);
}

db::Connection& DataServices::main()
{
    return db::openConnection(m_main, "DataServices");
}

bool DataServices::lockRow(const QString& table, const QString& keyColumn, const QVariant& key,
                           const QString& byColumn, const QString& timeColumn)
{
    db::Connection& c = main();
    if (!key.isValid())
        return true; // no such row
    if (m_userId.isEmpty())
        return false;
    const int n = c.execute(QString("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ? AND (%2 IS NULL OR %2 = '' OR %2 = ?)")
                                .arg(table, byColumn, timeColumn, keyColumn),
                            {m_userId, c.dialect().timestampValue(m_clock()), key, m_userId});
    if (n > 0)
        return true;
    // Refused, unless the row does not exist at all.
    return !c.scalar(QString("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, keyColumn), {key}).isValid();
}

bool DataServices::unlockRow(const QString& table, const QString& keyColumn, const QVariant& key,
                             const QString& byColumn, const QString& timeColumn, bool anyHolder, const QString& what)
{
    db::Connection& c = main();
    if (!key.isValid())
        return true;
    QString sql = QString("UPDATE %1 SET %2 = NULL, %3 = NULL WHERE %4 = ?").arg(table, byColumn, timeColumn, keyColumn);
    QVariantList params{key};
    if (!anyHolder) {
        sql += QString(" AND %1 = ?").arg(byColumn);
        params << m_userId;
    }
    try {
        if (c.execute(sql, params) > 0)
            return true;
    } catch (const AppError& e) {
        if (db::isConnectionLost(e) && !anyHolder)
            keepForLater(c, {LockKind::Record, what, sql, params});
        throw;
    }
    // Nothing released: fine when the row is free (or missing), refused when another holds it.
    const QVariant holder = c.scalar(QString("SELECT %1 FROM %2 WHERE %3 = ?").arg(byColumn, table, keyColumn), {key});
    return !holder.isValid() || holder.isNull() || holder.toString().isEmpty();
}

bool DataServices::isCaseLocked(const QString& caseId)
{
    const QString holder = caseLockedBy(caseId);
    return !holder.isEmpty() && holder.compare(m_userId, Qt::CaseInsensitive) != 0;
}

QString DataServices::caseLockedBy(const QString& caseId)
{
    const QVariant key = numericKey(caseId);
    if (!key.isValid())
        return {};
    const QVariant v = main().scalar("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = ?", {key});
    return v.isValid() && !v.isNull() ? v.toString().trimmed() : QString();
}

bool DataServices::lockCase(const QString& caseId)
{
    return lockRow("PATIENTS", "PatientID", numericKey(caseId), "CaseLockedBy", "CaseLockedTime");
}

bool DataServices::unlockCase(const QString& caseId, int adminFlag, bool)
{
    return unlockRow("PATIENTS", "PatientID", numericKey(caseId), "CaseLockedBy", "CaseLockedTime", adminFlag == 1,
                     "case " + caseId.trimmed());
}

bool DataServices::lockAbstract(const QString& absRefId)
{
    return lockRow("ABSTRACTS", "AbsRefID", numericKey(absRefId), "AbstractLockedBy", "AbstractLockedT");
}

bool DataServices::unlockAbstract(const QString& absRefId, int adminFlag)
{
    return unlockRow("ABSTRACTS", "AbsRefID", numericKey(absRefId), "AbstractLockedBy", "AbstractLockedT",
                     adminFlag == 1, "abstract " + absRefId.trimmed());
}

void DataServices::keepForLater(db::Connection& c, LeftLock lock)
{
    m_leftLocks->append(std::move(lock));
    c.whenBack(QStringLiteral("left locks"), [locks = m_leftLocks, report = m_reportReleaseFailure](
                                                 db::Connection& back) { releaseLocks(back, *locks, report); });
}

void DataServices::releaseLeftLocks()
{
    if (!m_leftLocks->isEmpty())
        releaseLocks(main(), *m_leftLocks, m_reportReleaseFailure);
}

void DataServices::releaseLocks(db::Connection& c, QList<LeftLock>& locks, const ReleaseFailureReport& report)
{
    while (!locks.isEmpty()) {
        // Out of the list while it runs: the statement may open a session again, which runs the
        // same release of what is left first.
        const LeftLock lock = locks.takeFirst();
        try {
            // Only a lock still ours: another user may hold it since.
            c.execute(lock.releaseSql, lock.params);
        } catch (const AppError& e) {
            if (db::isConnectionLost(e)) {
                locks.prepend(lock); // kept for the next time the server answers
                throw;
            }
            if (report)
                report(lock.kind, lock.what, e.description());
        }
    }
}

QStringList DataServices::tableGroups(const QString& code)
{
    static const QRegularExpression groups("^([A-Za-z]{3})+$");
    const QString c = code.trimmed().toUpper();
    if (!groups.match(c).hasMatch())
        return {};
    QStringList out;
    for (int i = 0; i < c.size(); i += 3)
        if (!out.contains(c.mid(i, 3)))
            out << c.mid(i, 3);
    return out;
}

bool DataServices::lockTables(const QString& code)
{
    const QStringList groups = tableGroups(code);
    if (groups.isEmpty() || m_userId.isEmpty())
        return false;
    db::Connection& c = main();
    QStringList marks;
    for (int i = 0; i < groups.size(); ++i)
        marks << "?";
    return keepIfTrue(c, [&] {
        const QString insert = c.dialect().insertIgnore("LOCKMANAGER", {"TABLENAME"}, {"TABLENAME"});
        for (const QString& g : groups)
            c.execute(insert, {g});
        QVariantList params{m_userId, c.dialect().timestampValue(m_clock())};
        for (const QString& g : groups)
            params << g;
        params << m_userId;
        // One write takes every group that is free or already ours; all or nothing.
        const int n = c.execute(QString("UPDATE LOCKMANAGER SET USERID = ?, LOCKSTATUS = 'L', LOCKTIME = ? "
                                        "WHERE TABLENAME IN (%1) AND "
                                        "(LOCKSTATUS IS NULL OR LOCKSTATUS <> 'L' OR USERID = ?)")
                                    .arg(marks.join(", ")),
                                params);
        return n == groups.size();
    });
}

bool DataServices::unlockTables(const QString& code, int adminFlag)
{
    const QStringList groups = tableGroups(code);
    if (groups.isEmpty())
        return false;
    db::Connection& c = main();
    QStringList marks;
    QVariantList params;
    for (const QString& g : groups) {
        marks << "?";
        params << g;
    }
    QString sql = QString("UPDATE LOCKMANAGER SET USERID = NULL, LOCKSTATUS = NULL, LOCKTIME = NULL "
                          "WHERE TABLENAME IN (%1)")
                      .arg(marks.join(", "));
    if (adminFlag != 1) {
        sql += " AND (USERID = ? OR USERID IS NULL)";
        params << m_userId;
    }
    try {
        c.execute(sql, params);
    } catch (const AppError& e) {
        if (db::isConnectionLost(e) && adminFlag != 1)
            keepForLater(c, {LockKind::TableGroup, "table group " + groups.join(", "), sql, params});
        throw;
    }
    const qint64 stillHeld = c.count(QString("SELECT 1 FROM LOCKMANAGER WHERE TABLENAME IN (%1) AND LOCKSTATUS = 'L'")
                                         .arg(marks.join(", ")),
                                     QVariantList(params.mid(0, groups.size())));
    return stillHeld == 0;
}

} // namespace quendle::dataservices

#include "platform/dataservices/DataServices.h"

#include "platform/db/Connection.h"
#include "platform/db/OpenConnection.h"
#include "platform/db/RowsAsRead.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"

#include <QDebug>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <algorithm>
#include <exception>
#include <thread>
#include <utility>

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

namespace {

// The release of a row lock: this holder's only, or whoever's.
QString rowReleaseSql(const QString& table, const QString& keyColumn, const QString& byColumn,
                      const QString& timeColumn, bool anyHolder)
{
    QString sql =
        QString("UPDATE %1 SET %2 = NULL, %3 = NULL WHERE %4 = ?").arg(table, byColumn, timeColumn, keyColumn);
    if (!anyHolder)
        sql += QString(" AND %1 = ?").arg(byColumn);
    return sql;
}

// The release of table groups (a '?' each, then the holder's unless anyHolder).
QString tableReleaseSql(qsizetype groups, bool anyHolder)
{
    QStringList marks;
    for (qsizetype i = 0; i < groups; ++i)
        marks << "?";
    QString sql = QString("UPDATE LOCKMANAGER SET USERID = NULL, LOCKSTATUS = NULL, LOCKTIME = NULL "
                          "WHERE TABLENAME IN (%1)")
                      .arg(marks.join(", "));
    if (!anyHolder)
        sql += " AND (USERID = ? OR USERID IS NULL)";
    return sql;
}

} // namespace

bool DataServices::lockRow(const QString& table, const QString& keyColumn, const QVariant& key, const QString& byColumn,
                           const QString& timeColumn, const QString& noun)
{
    db::Connection& c = main();
    if (!key.isValid())
        return true; // no such row
    const QString what = noun + ' ' + key.toString();
    if (m_userId.isEmpty())
        return false;
    const int n = c.execute(QString("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ? AND (%2 IS NULL OR %2 = '' OR %2 = ?)")
                                .arg(table, byColumn, timeColumn, keyColumn),
                            {m_userId, c.dialect().timestampValue(m_clock()), key, m_userId});
    if (n > 0) {
        hold({LockKind::Record, what, rowReleaseSql(table, keyColumn, byColumn, timeColumn, false), {key, m_userId}});
        return true;
    }
    // Refused, unless the row does not exist at all.
    return !c.scalar(QString("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, keyColumn), {key}).isValid();
}

bool DataServices::unlockRow(const QString& table, const QString& keyColumn, const QVariant& key,
                             const QString& byColumn, const QString& timeColumn, bool anyHolder, const QString& noun)
{
    db::Connection& c = main();
    if (!key.isValid())
        return true;
    const QString what = noun + ' ' + key.toString();
    const QString sql = rowReleaseSql(table, keyColumn, byColumn, timeColumn, anyHolder);
    QVariantList params{key};
    if (!anyHolder)
        params << m_userId;
    if (!anyHolder && m_releasesLeftToEnd && holdMark(what) != 0)
        return true; // the program's end gives it back, after the last question
    // An administrator's release of a lock a window of this program took leaves it the window's:
    // its next write takes it again and keeps it, and its closing gives it back.
    const auto released = [&] {
        if (!anyHolder)
            forget(what);
    };
    const bool own = !c.inTransaction();
    int n = 0;
    try {
        db::rerunOnWriteConflict(c, kReleaseTries, [&] { n = c.execute(sql, params); });
    } catch (const AppError& e) {
        const bool lost = db::isConnectionLost(e);
        if (anyHolder || !(lost || (own && db::isWriteConflict(e))))
            throw;
        forget(what);
        keepForLater(c, {LockKind::Record, what, sql, params, 0, lost ? KeptFor::LostConnection : KeptFor::Refusal});
        if (lost)
            throw;
        return false;
    }
    if (n > 0) {
        released();
        return true;
    }
    // Nothing released: fine when the row is free (or missing), refused when another holds it;
    // either way not ours.
    released();
    const QVariant holder = c.scalar(QString("SELECT %1 FROM %2 WHERE %3 = ?").arg(byColumn, table, keyColumn), {key});
    return !holder.isValid() || holder.isNull() || holder.toString().isEmpty();
}

bool DataServices::isCaseLocked(const QString& caseId)
{
    const QString holder = caseLockedBy(caseId);
    return !holder.isEmpty() && holder.compare(m_userId, Qt::CaseInsensitive) != 0;
}

QString DataServices::lockHolder(const QString& select, const QString& id)
{
    const QVariant key = numericKey(id);
    if (!key.isValid())
        return {};
    const QVariant v = main().scalar(select, {key});
    return v.isValid() && !v.isNull() ? v.toString().trimmed() : QString();
}

QString DataServices::caseLockedBy(const QString& caseId)
{
    return lockHolder(QStringLiteral("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = ?"), caseId);
}

QString DataServices::abstractLockedBy(const QString& absRefId)
{
    return lockHolder(QStringLiteral("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = ?"), absRefId);
}

quint64 DataServices::caseHoldMark(const QString& caseId) const
{
    const QVariant key = numericKey(caseId);
    return key.isValid() ? holdMark("case " + key.toString()) : 0;
}

quint64 DataServices::abstractHoldMark(const QString& absRefId) const
{
    const QVariant key = numericKey(absRefId);
    return key.isValid() ? holdMark("abstract " + key.toString()) : 0;
}

quint64 DataServices::holdMark(const QString& what) const
{
    for (const LeftLock& held : m_heldLocks)
        if (held.what == what)
            return held.mark;
    return 0;
}

bool DataServices::lockCase(const QString& caseId)
{
    return lockRow("PATIENTS", "PatientID", numericKey(caseId), "CaseLockedBy", "CaseLockedTime", "case");
}

bool DataServices::unlockCase(const QString& caseId, int adminFlag, bool)
{
    return unlockRow("PATIENTS", "PatientID", numericKey(caseId), "CaseLockedBy", "CaseLockedTime", adminFlag == 1,
                     "case");
}

bool DataServices::lockAbstract(const QString& absRefId)
{
    return lockRow("ABSTRACTS", "AbsRefID", numericKey(absRefId), "AbstractLockedBy", "AbstractLockedT", "abstract");
}

bool DataServices::unlockAbstract(const QString& absRefId, int adminFlag)
{
    return unlockRow("ABSTRACTS", "AbsRefID", numericKey(absRefId), "AbstractLockedBy", "AbstractLockedT",
                     adminFlag == 1, "abstract");
}

void DataServices::hold(LeftLock lock)
{
    forget(lock.what);
    // Taken again: a release kept from before would give back the new holder's lock.
    m_leftLocks->removeIf([&](const LeftLock& left) { return left.what == lock.what; });
    m_givenUpLocks->removeIf([&](const LeftLock& left) { return left.what == lock.what; });
    lock.mark = ++m_lastMark;
    m_heldLocks.append(std::move(lock));
}

void DataServices::forget(const QString& what)
{
    m_heldLocks.removeIf([&](const LeftLock& held) { return held.what == what; });
}

void DataServices::releaseHeldLocks()
{
    if (m_heldLocks.isEmpty())
        return;
    db::Connection& c = main();
    // Each is given back and forgotten even when another fails; one the lost connection prevents
    // is kept for the server's return. The first failure is raised once all have been tried.
    std::exception_ptr failure;
    bool lost = false;
    for (const LeftLock& lock : std::exchange(m_heldLocks, {})) {
        if (lost) {
            keepForLater(c, lock); // the server is not tried again for each
            continue;
        }
        try {
            db::rerunOnWriteConflict(c, kReleaseTries, [&] { c.execute(lock.releaseSql, lock.params); });
        } catch (const AppError& e) {
            lost = db::isConnectionLost(e);
            // A server's wait for a row another's open transaction holds ran out: refused as by a
            // write at the same moment. (An embedded registry's whole write lock is not tried again.)
            const bool refused =
                db::isWriteConflict(e) || (db::isDatabaseBusy(e) && c.engine() == db::Engine::PostgreSQL);
            if (lost || refused) {
                LeftLock kept = lock;
                kept.keptFor = lost ? KeptFor::LostConnection : KeptFor::Refusal;
                keepForLater(c, std::move(kept));
            }
            // A refusal kept so is given back, or said, by the left locks' release.
            if (refused)
                continue;
            if (!failure || lost)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void DataServices::keepForLater(db::Connection& c, LeftLock lock)
{
    m_leftLocks->append(std::move(lock));
    retryLeftLocksWhenBack(c, m_leftLocks, m_givenUpLocks, m_reportReleaseFailure);
}

void DataServices::retryLeftLocksWhenBack(db::Connection& c, std::shared_ptr<QList<LeftLock>> locks,
                                          std::shared_ptr<QList<LeftLock>> givenUp, ReleaseFailureReport report)
{
    c.whenBack(QStringLiteral("left locks"), [locks, givenUp, report](db::Connection& back) {
        releaseLocks(back, *locks, report, givenUp.get());
        if (!locks->isEmpty())
            retryLeftLocksWhenBack(back, locks, givenUp, report);
    });
}

void DataServices::releaseLeftLocks()
{
    if (!m_leftLocks->isEmpty())
        releaseLocks(main(), *m_leftLocks, m_reportReleaseFailure, m_givenUpLocks.get());
}

void DataServices::releaseGivenUpLocks()
{
    if (m_givenUpLocks->isEmpty())
        return;
    // Run from a list of their own: one still refused is given up again, and what the lost
    // connection left stays given up before it.
    QList<LeftLock> locks = std::exchange(*m_givenUpLocks, {});
    const auto keepTheRest = qScopeGuard([&] { *m_givenUpLocks = locks + *m_givenUpLocks; });
    releaseLocks(main(), locks, m_reportReleaseFailure, m_givenUpLocks.get());
}

QList<DataServices::NotGivenBack> DataServices::locksNotGivenBack() const
{
    QList<NotGivenBack> locks;
    for (const QList<LeftLock>* list : {m_leftLocks.get(), m_givenUpLocks.get()})
        for (const LeftLock& lock : *list)
            if (std::none_of(locks.begin(), locks.end(),
                             [&](const NotGivenBack& named) { return named.what == lock.what; }))
                locks.append({lock.kind, lock.what});
    return locks;
}

void DataServices::releaseLocks(db::Connection& c, QList<LeftLock>& locks, const ReleaseFailureReport& report,
                                QList<LeftLock>* givenUp)
{
    // Rows another's open transaction holds: tried again next time, before the rest.
    QList<LeftLock> stillHeld;
    const auto keepHeld = qScopeGuard([&] { locks = stillHeld + locks; });
    while (!locks.isEmpty()) {
        // Out of the list while it runs: the statement may open a session again, which runs the
        // same release of what is left first.
        const LeftLock lock = locks.takeFirst();
        try {
            // Only a lock still ours: another user may hold it since.
            db::rerunOnWriteConflict(c, kReleaseTries, [&] { c.execute(lock.releaseSql, lock.params); });
        } catch (const AppError& e) {
            if (db::isConnectionLost(e)) {
                locks.prepend(lock); // kept for the next time the server answers
                throw;
            }
            if (db::isDatabaseBusy(e) && c.engine() == db::Engine::PostgreSQL) {
                stillHeld.append(lock);
                continue;
            }
            if (report)
                report(lock.kind, lock.what, e.description(), lock.keptFor);
            if (givenUp)
                givenUp->append(lock);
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

namespace {

QString placeholders(qsizetype n)
{
    return QStringList(n, QStringLiteral("?")).join(QStringLiteral(", "));
}

} // namespace

QString DataServices::TableGroupRefusal::text() const
{
    QStringList lines;
    for (const HeldGroup& h : held) {
        QString line = "Table group " + h.group;
        if (!h.description.trimmed().isEmpty())
            line += " (" + h.description.trimmed() + ")";
        line += " is in use by user " + h.userId;
        if (!h.userName.trimmed().isEmpty())
            line += " (" + h.userName.trimmed() + ")";
        lines << line + '.';
    }
    lines << QStringLiteral("Nothing was saved. Try again in a moment.");
    return lines.join('\n');
}

bool DataServices::tryTableGroups(db::Connection& c, const QStringList& groups, TableGroupRefusal& refusal)
{
    // The groups' rows by name, as every writer of several of them takes them: two workstations
    // never wait on each other in a circle.
    QStringList byName = groups;
    byName.sort();
    const QVariantList names(byName.begin(), byName.end());
    const QString in = placeholders(groups.size());
    return keepIfTrue(c, [&] {
        const QString insert = c.dialect().insertIgnore("LOCKMANAGER", {"TABLENAME"}, {"TABLENAME"});
        for (const QString& g : byName)
            c.execute(insert, {g});
        db::readLocked(c, QString("SELECT TABLENAME FROM LOCKMANAGER WHERE TABLENAME IN (%1) ORDER BY TABLENAME").arg(in),
                       names);
        QVariantList params{m_userId, c.dialect().timestampValue(m_clock())};
        params += names;
        params << m_userId;
        // One write takes every group that is free or already ours; all or nothing.
        const int n = c.execute(QString("UPDATE LOCKMANAGER SET USERID = ?, LOCKSTATUS = 'L', LOCKTIME = ? "
                                        "WHERE TABLENAME IN (%1) AND "
                                        "(LOCKSTATUS IS NULL OR LOCKSTATUS <> 'L' OR USERID = ?)")
                                    .arg(in),
                                params);
        if (n == groups.size())
            return true;
        // Who holds them, read while their rows are locked.
        refusal.held.clear();
        QStringList notTaken = byName;
        QStringList heldByNobody;
        c.readRows(QString("SELECT LOCKMANAGER.TABLENAME, LOCKMANAGER.USERID, LOCKMANAGER.DESCRIPTION, USERS.NAME, "
                           "LOCKMANAGER.LOCKSTATUS FROM LOCKMANAGER LEFT JOIN USERS ON USERS.USERID = "
                           "LOCKMANAGER.USERID WHERE LOCKMANAGER.TABLENAME IN (%1) ORDER BY LOCKMANAGER.TABLENAME")
                       .arg(in),
                   names, [&](const QSqlQuery& q) {
                       const QString group = q.value(0).toString().trimmed();
                       notTaken.removeAll(group);
                       if (q.value(4).toString() != u"L")
                           return;
                       const QString holder = q.value(1).toString().trimmed();
                       if (holder.isEmpty())
                           heldByNobody << group;
                       else if (holder != m_userId)
                           refusal.held.append({group, q.value(2).toString(), holder, q.value(3).toString()});
                   });
        if (refusal.held.isEmpty()) {
            // Not another workstation's moment: nothing to wait for.
            QStringList why;
            if (!heldByNobody.isEmpty())
                why << "marked locked by no user: " + heldByNobody.join(", ");
            if (!notTaken.isEmpty())
                why << "not in LOCKMANAGER: " + notTaken.join(", ");
            throw AppError(errnum::GenericError, QStringLiteral("DataServices"),
                           "The table groups " + byName.join(", ") + " could not be locked (" +
                               (why.isEmpty() ? QStringLiteral("the lock was not written") : why.join("; ")) + ").");
        }
        return false;
    });
}

bool DataServices::lockTables(const QString& code)
{
    const QStringList groups = tableGroups(code);
    if (groups.isEmpty() || m_userId.isEmpty())
        return false;
    db::Connection& c = main();
    // One try only inside the caller's transaction: a wait would hold the caller's rows meanwhile.
    const bool mayWait = !c.inTransaction();
    const auto now = [this] { return m_waitClock ? m_waitClock() : std::chrono::steady_clock::now(); };
    const auto deadline = now() + m_tableGroupWait;
    TableGroupRefusal refusal;
    while (!tryTableGroups(c, groups, refusal)) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now());
        if (!mayWait || left.count() <= 0 || (m_waitGivesUp && m_waitGivesUp())) {
            // Said once the transaction the try joined (the caller's) has ended: no box while it
            // holds rows.
            c.afterTransaction([report = m_reportRefusal, refusal] {
                if (report)
                    report(refusal);
                else
                    qWarning().noquote() << refusal.text();
            });
            return false;
        }
        const auto step = std::min(left, kTableGroupWaitStep);
        if (m_pause)
            m_pause(step);
        else
            std::this_thread::sleep_for(step);
    }
    for (const QString& g : groups)
        hold({LockKind::TableGroup, tableGroupName(g), tableReleaseSql(1, false), {g, m_userId}});
    return true;
}

bool DataServices::unlockTables(const QString& code, int adminFlag)
{
    return releaseTables(code, adminFlag, false);
}

void DataServices::unlockTablesOrKeep(const QString& code) noexcept
{
    try {
        releaseTables(code, 0, true);
    } catch (...) {
        // Kept for later; a lost connection is told by the next action that meets it.
    }
}

bool DataServices::releaseTables(const QString& code, int adminFlag, bool keepEvery)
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
    const QString sql = tableReleaseSql(groups.size(), adminFlag == 1);
    if (adminFlag != 1)
        params << m_userId;
    const auto forgetGroups = [&] {
        for (const QString& g : groups)
            forget(tableGroupName(g));
    };
    const bool own = !c.inTransaction();
    try {
        // The rows by name first, as lockTables takes them.
        db::rerunOnWriteConflict(c, kReleaseTries, [&] {
            db::readLocked(c,
                           QString("SELECT TABLENAME FROM LOCKMANAGER WHERE TABLENAME IN (%1) ORDER BY TABLENAME")
                               .arg(marks.join(", ")),
                           QVariantList(params.mid(0, groups.size())));
            c.execute(sql, params);
        });
    } catch (const AppError& e) {
        const bool lost = db::isConnectionLost(e);
        if (adminFlag == 1 || !(keepEvery || lost || (own && db::isWriteConflict(e))))
            throw;
        forgetGroups();
        const KeptFor keptFor = lost ? KeptFor::LostConnection : KeptFor::Refusal;
        // Each group as lockTables holds it: one taken again meanwhile drops only its own release.
        for (const QString& g : groups)
            keepForLater(
                c, {LockKind::TableGroup, tableGroupName(g), tableReleaseSql(1, false), {g, m_userId}, 0, keptFor});
        if (lost)
            throw;
        qWarning().noquote() << "The release of table group" << groups.join(", ")
                             << "is kept for a later try:" << e.description().simplified();
        return false;
    }
    const qint64 stillHeld = c.count(QString("SELECT 1 FROM LOCKMANAGER WHERE TABLENAME IN (%1) AND LOCKSTATUS = 'L'")
                                         .arg(marks.join(", ")),
                                     QVariantList(params.mid(0, groups.size())));
    // Not held by us any more, whoever holds the group now.
    forgetGroups();
    return stillHeld == 0;
}

} // namespace quendle::dataservices

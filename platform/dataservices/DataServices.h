#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>

namespace quendle::db {
class Connection;
}

namespace quendle::dataservices {

// Opens the program's connections and keeps the locks that workstations share, stored in
// the main database: a case in PATIENTS.CaseLockedBy/CaseLockedTime, an abstract in
// ABSTRACTS.AbstractLockedBy/AbstractLockedT, a table group in LOCKMANAGER (one row per
// three-letter group). Each lock is taken by one conditional write that succeeds only when
// the lock is free or already the caller's, so two workstations can never both hold it.
// Runs every release in turn, each even when an earlier one failed; the first failure is raised
// once all have run, so a window that lets several locks go reports once. A release the lost
// connection prevented is kept by the data services for the server's return.
void releaseEach(std::initializer_list<std::function<void()>> releases);

class DataServices {
public:
    DataServices();

    void setApplicationName(const QString& name) { m_applicationName = name; }
    const QString& applicationName() const { return m_applicationName; }
    void setClientServer(bool on) { m_clientServer = on; }
    bool clientServer() const { return m_clientServer; }

    // Opens a connection. The three numbers of the old interface (timeouts and options) have
    // no meaning here and are accepted for the callers' sake.
    std::shared_ptr<db::Connection> openConnection(const QString& connectionString, long a = 0, int b = 0,
                                                   int c = 0);

    void setMainConnection(std::shared_ptr<db::Connection> connection) { m_main = std::move(connection); }
    void setControlConnection(std::shared_ptr<db::Connection> connection) { m_control = std::move(connection); }
    std::shared_ptr<db::Connection> mainConnection() const { return m_main; }
    std::shared_ptr<db::Connection> controlConnection() const { return m_control; }
    void setUserID(const QString& userId) { m_userId = userId.trimmed(); }
    const QString& userID() const { return m_userId; }
    // Time stamped on locks; tests fix it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Cases (PatientID as text). A case that does not exist locks and unlocks "successfully",
    // so that the caller goes on to report it as not found.
    bool isCaseLocked(const QString& caseId);
    bool lockCase(const QString& caseId);
    // adminFlag 1 releases whoever holds the lock (the administrator's unlock window).
    bool unlockCase(const QString& caseId, int adminFlag = 0, bool notify = true);
    QString caseLockedBy(const QString& caseId);

    bool lockAbstract(const QString& absRefId);
    bool unlockAbstract(const QString& absRefId, int adminFlag = 0);
    QString abstractLockedBy(const QString& absRefId);

    // The mark of a case or abstract lock this component holds, 0 when it holds none. The mark
    // changes whenever the lock is taken again, so a piece of work that took a lock for itself
    // gives it back only while the mark is still the one it took: a window that took the same lock
    // since (this user's lock is one row) keeps it. An administrator's release (adminFlag 1), here
    // or on another workstation, leaves the mark: the lock is still the window's to take again.
    quint64 caseHoldMark(const QString& caseId) const;
    quint64 abstractHoldMark(const QString& absRefId) const;

    // A release of this holder's own lock runs in a transaction of its own; one the server refuses
    // for another workstation's write at the same moment (a serialization failure or a deadlock,
    // which ends that transaction) runs again in a new one, up to kReleaseTries runs in all. Inside
    // a transaction the caller has open it runs once: the refusal fails the caller's write.
    static constexpr int kReleaseTries = 3;
    // Case, abstract and table-group locks whose release failed because the connection to the
    // database was lost (a window closed meanwhile), or that the server still refused for a write
    // at the same moment after the last run, are kept: the release raises the lost connection, and
    // answers false (not free) with nothing raised for the refusal. They are released on the first statement that reaches the server
    // again after a loss (Connection::whenBack), by the connection's try of the work it keeps
    // (Connection::retryWorkWhenBack, the main window's retry), or by releaseLeftLocks(), which the
    // program's end runs: it fails as any write does while the server cannot be reached, and what
    // is left stays for a later call. A lock taken again meanwhile is no longer released so. A
    // release that fails then otherwise is reported once, through the release failure report (what:
    // "case 55", "abstract 7", "table group ABS"), and given up: only the program's end tries it
    // once more (releaseGivenUpLocks), reporting it again, and giving it up again, when it still fails.
    // A kept release whose row another workstation's open transaction still holds when it runs again
    // (on a server, its wait for the row ran out) stays kept for the next try, with nothing said: the
    // program's end names it once if it still stays then.
    void releaseLeftLocks();
    qsizetype leftLocks() const { return m_leftLocks->size(); }
    void releaseGivenUpLocks();
    qsizetype givenUpLocks() const { return m_givenUpLocks->size(); }
    // The case, abstract and table-group locks this component took and has not given back (a case
    // or abstract lock an administrator released stays among them until its window lets it go). The
    // program's end releases them all before it closes the connection (releaseHeldLocks), so no
    // lock outlives the program whatever window held it. Every release is tried; one the lost
    // connection or the refusal prevents (or, on a server, another's transaction holding its row past
    // the wait) is kept as above; the first failure but a refusal is raised once all were tried.
    qsizetype heldLocks() const { return m_heldLocks.size(); }
    void releaseHeldLocks();
    // While the program ends, its windows close before the end gives back what they hold: a window's
    // release of a case or abstract lock it holds then leaves the lock to releaseHeldLocks, which the
    // end runs once the windows' questions are answered, and answers true. The windows' saves run as
    // at any other time.
    void setReleasesLeftToEnd(bool on) { m_releasesLeftToEnd = on; }
    enum class LockKind { Record, TableGroup };
    // The locks whose release is kept for a later try or was given up, each once, in the order they
    // were kept: what the program's end names as staying once its last run is over.
    struct NotGivenBack {
        LockKind kind;
        QString what;
    };
    QList<NotGivenBack> locksNotGivenBack() const;
    // Why a release was kept: the lost connection, or the server's refusal.
    enum class KeptFor { LostConnection, Refusal };
    using ReleaseFailureReport =
        std::function<void(LockKind kind, const QString& what, const QString& why, KeptFor keptFor)>;
    void setReleaseFailureReport(ReleaseFailureReport report) { m_reportReleaseFailure = std::move(report); }

    // Table groups: a code is a run of three-letter groups ("ABSMEDDEM" = ABS, MED, DEM),
    // all taken or none. Groups are held only around one write, so a group another workstation
    // holds is waited for (tableGroupWait), tried again in short steps, each try a transaction of
    // its own: nothing is held while it waits. It is not waited for inside a transaction the caller
    // has open (the caller's rows would be held meanwhile), nor once the wait watch gives up (the
    // program is to end now). A group still held is refused, told once through the refusal report
    // (after the caller's transaction, when there is one, has ended). A group no other user holds
    // and yet not taken (its row marked locked by nobody, or missing) raises AppError.
    bool lockTables(const QString& code);
    static constexpr std::chrono::milliseconds kTableGroupWait{5000};
    static constexpr std::chrono::milliseconds kTableGroupWaitStep{50};
    // Tests shorten the wait.
    void setTableGroupWait(std::chrono::milliseconds wait) { m_tableGroupWait = wait; }
    std::chrono::milliseconds tableGroupWait() const { return m_tableGroupWait; }
    // The pause between two tries; it sleeps without running window events. Tests replace it; an
    // empty function restores the sleep.
    using Pause = std::function<void(std::chrono::milliseconds)>;
    void setTableGroupPause(Pause pause) { m_pause = std::move(pause); }
    // The clock the wait is measured by; tests that replace the pause move their own clock in it.
    // An empty function restores the steady clock.
    using WaitClock = std::function<std::chrono::steady_clock::time_point()>;
    void setTableGroupClock(WaitClock clock) { m_waitClock = std::move(clock); }
    // Asked before every pause: true ends the wait at once.
    void setWaitWatch(std::function<bool()> giveUp) { m_waitGivesUp = std::move(giveUp); }
    // Who holds the groups a lockTables refused.
    struct HeldGroup {
        QString group;
        QString description; // LOCKMANAGER.DESCRIPTION, may be empty
        QString userId;
        QString userName; // USERS.NAME, empty when USERS has no such user
    };
    struct TableGroupRefusal {
        QList<HeldGroup> held;
        // "Table group ABS (Abstracts) is in use by user ZZ (ZOE ZED).", a line a group, then
        // "Nothing was saved. Try again in a moment."
        QString text() const;
    };
    using RefusalReport = std::function<void(const TableGroupRefusal& refusal)>;
    void setRefusalReport(RefusalReport report) { m_reportRefusal = std::move(report); }
    bool unlockTables(const QString& code, int adminFlag = 0);
    // The release of a guard that held the groups around one write, whose own outcome stands: it
    // raises nothing. A release that fails, whatever the reason, is kept as above, to be given back
    // later or said once.
    void unlockTablesOrKeep(const QString& code) noexcept;
    // The groups of a code, or empty when the code is not a run of three-letter groups.
    static QStringList tableGroups(const QString& code);

private:
    db::Connection& main();
    // Who holds the lock the select reads for the record numbered id ("" for none or a bad id).
    QString lockHolder(const QString& select, const QString& id);
    bool lockRow(const QString& table, const QString& keyColumn, const QVariant& key, const QString& byColumn,
                 const QString& timeColumn, const QString& noun);
    bool unlockRow(const QString& table, const QString& keyColumn, const QVariant& key, const QString& byColumn,
                   const QString& timeColumn, bool anyHolder, const QString& noun);
    // One try at the groups, in a transaction of its own (or a savepoint of the caller's): true when
    // all were taken; otherwise refusal says who holds them.
    bool tryTableGroups(db::Connection& c, const QStringList& groups, TableGroupRefusal& refusal);

    QString m_applicationName;
    bool m_clientServer = false;
    std::shared_ptr<db::Connection> m_main;
    std::shared_ptr<db::Connection> m_control;
    QString m_userId;
    std::function<QDateTime()> m_clock;
    struct LeftLock {
        LockKind kind;
        QString what;
        QString releaseSql; // the release, replayed as it was
        QVariantList params;
        quint64 mark = 0;
        KeptFor keptFor = KeptFor::LostConnection;
    };
    // Taken and not given back, with the release of this holder's lock only.
    QList<LeftLock> m_heldLocks;
    quint64 m_lastMark = 0;
    quint64 holdMark(const QString& what) const;
    void hold(LeftLock lock);
    void forget(const QString& what);
    static QString tableGroupName(const QString& group) { return "table group " + group; }
    // Shared with the work the main connection runs when the server answers again.
    std::shared_ptr<QList<LeftLock>> m_leftLocks = std::make_shared<QList<LeftLock>>();
    // Reported as still refused at the later try: tried once more at the program's end.
    std::shared_ptr<QList<LeftLock>> m_givenUpLocks = std::make_shared<QList<LeftLock>>();
    ReleaseFailureReport m_reportReleaseFailure;
    RefusalReport m_reportRefusal;
    std::chrono::milliseconds m_tableGroupWait = kTableGroupWait;
    Pause m_pause;
    WaitClock m_waitClock;
    std::function<bool()> m_waitGivesUp;
    // Keeps a release the lost connection or the server's refusal prevented, for a later try.
    void keepForLater(db::Connection& c, LeftLock lock);
    // The release of table groups; a failure that keepEvery or the rule above keeps is kept.
    bool releaseTables(const QString& code, int adminFlag, bool keepEvery);
    // Releases locks in turn; one that fails but for the lost connection is reported and, with
    // givenUp, kept there.
    // One whose row another's open transaction still holds on a server stays in locks.
    static void releaseLocks(db::Connection& c, QList<LeftLock>& locks, const ReleaseFailureReport& report,
                             QList<LeftLock>* givenUp);
    // The try of the kept releases that the connection runs when the server answers again, or when
    // retryWorkWhenBack asks; it stays for the next try while any is left.
    static void retryLeftLocksWhenBack(db::Connection& c, std::shared_ptr<QList<LeftLock>> locks,
                                       std::shared_ptr<QList<LeftLock>> givenUp, ReleaseFailureReport report);
    bool m_releasesLeftToEnd = false;
};

} // namespace quendle::dataservices

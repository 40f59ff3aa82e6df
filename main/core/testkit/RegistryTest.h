#pragma once

#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/db/Connection.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>

namespace quendle::dataservices {
class DataServices;
}

namespace quendle::core::testing {

// The refusal of a record another user holds, as a write hold says it: "Case ID 55 is in use by
// user ZZ." and the remedy that releases the lock.
QString inUseText(const QString& what, const QString& holder = QStringLiteral("ZZ"));
// The refusal of a write over another user's change since the window read the record: "Case ID 55
// has been changed by another user since it was opened." what it did not do, and how to see the
// change (record: "case", "abstract").
QString changedText(const QString& what, const QString& record = QStringLiteral("case"),
                    const QString& notDone = QStringLiteral("Nothing was saved."));

// The main database's tables and delivered rows, as the set-up makes them but without the
// administrator's password (hashing it is slow); withRows false: the tables only.
void applyMainSchema(db::Connection& connection, bool withRows = true);

// The delivered record layout (data/layout/), loaded once for the whole test program.
std::shared_ptr<dataobjects::NAACCRInfo> sharedDeliveredLayout();

// The small layout with the stamps that saving a case writes: DateFacUpdated, and DateTumUpdated
// and EDITORINIT on the tumour (more fields can follow).
dataobjects::testkit::LayoutBuilder stampedSmallLayout();

// Marks a row as in the given projects: ProjectN = -1 in table where keyColumn = id.
void flagProjects(db::Connection& connection, const QString& table, const QString& keyColumn, qint64 id,
                  const QList<int>& projects);

// Rows holding only their key in the given tables (a case's second and third tables).
void addKeyRows(db::Connection& connection, const QStringList& tables, const QString& keyColumn, qint64 id);

// Another workstation's user holds a table group, past the program's wait for it (made short, so
// that the test stays fast); free releases it.
void holdTableGroup(db::Connection& connection, const QString& group, const QString& holder);
void freeTableGroup(db::Connection& connection, const QString& group);
// Another workstation's user holds a table group for a moment: the program, waiting for it, finds
// it released after its first pause (which sleeps nothing). Pauses are counted in pauses.
void holdTableGroupForAMoment(db::Connection& connection, const QString& group, const QString& holder,
                              int* pauses = nullptr);
// The one box of a table group another user holds past the wait: "Table group ABS (Abstracts) is
// in use by user ZZ ..." (group as LOCKMANAGER names it, holder's name when USERS has it).
QString groupInUseText(const QString& group, const QString& holder = QStringLiteral("ZZ"),
                       const QString& holderName = {});
// The same box for several groups held by one user, a line a group in order of their names.
QString groupsInUseText(QStringList groups, const QString& holder = QStringLiteral("ZZ"));

// The texts of the messages a scripted prompter was shown, in order.
QStringList messageTexts(const ui::ScriptedPrompter& prompter);

// How rowsText writes values.
struct RowsTextForm {
    QString null = QStringLiteral("<null>"); // the text of a null value
    QString skipColumnsNamed;                // columns whose name contains this are left out
};

// The rows of each query, values followed by "|", a row a line, "--" after each query: a
// fingerprint of tables to compare before and after a step.
QString rowsText(db::Connection& connection, std::initializer_list<const char*> queries, const RowsTextForm& form = {});

// A registry test on the engine under test (SQLite file or a fresh PostgreSQL database from
// QUENDLE_TEST_PG). A fixture makes its tables, then installs the parts of the program's state its
// tests run under; each part installed is undone at the end of the test.
class RegistryTest : public db::testkit::DbTest {
protected:
    void TearDown() override;

    // A clean core state, cleaned again at the end.
    void cleanCoreState();
    // A clean core state with the test database as gconMain (and layout as gobjLayout).
    void useAsMain(std::shared_ptr<dataobjects::NAACCRInfo> layout = nullptr);
    // The program's data services on the test database, and user signed on to both: gstrUserID
    // holds the ID padded to three, as the program keeps it.
    void signOn(const QString& user);
    // A main connection of the program's own on the test database, for a test that ends the
    // program (Exit, a signal, the log-out close it), with the data services and record objects on
    // it; the test's connection stays open.
    void useProgramsOwnMain();
    // Today is 4 March 2026.
    void fixToday();
    // The waits between tries of a busy table end at once.
    void skipWaits();
    // A scripted prompter installed as the program's (prompts).
    void scriptPrompts();
    // The fixture's own prompter installed as the program's, for what the program's services say
    // through it (the lock service's refusals), as they do to the windows' own in the program.
    void promptThrough(ui::Prompter& prompter);
    // Another user's program on a connection of its own (made on first use), signed on as userId.
    dataservices::DataServices& anotherUser(const QString& userId = QStringLiteral("ZZ"));
    // An administrator gives the case's lock back (Unlock Case/Abstract) and, with taken, another
    // user (anotherUser) takes it.
    void caseGivenBack(qint64 patientId, bool taken = true);
    // An administrator gives the case's lock back; another user (anotherUser) opens the case, saves
    // a change (the statements, with the stamps a save writes, on that user's own connection) and
    // closes it: the case is free again.
    void caseChangedByAnotherUser(qint64 patientId, const QStringList& statements);
    // The same for an abstract the program holds (the non-analytic update's).
    void abstractChangedByAnotherUser(qint64 absRefId, const QStringList& statements);
    // Every write of the BaseIDs counters, or of the one counter named, fails, as a row another
    // workstation keeps locked; unblockCounterWrites, on any connection to the database, lets them
    // through again.
    void blockCounterWrites(const QString& counter = {});
    void unblockCounterWrites(db::Connection& on);
    // A guard that holds a table group around one write gives the group back though the server
    // refuses the release: refused once for another workstation's write to the group's row at the
    // same moment (PostgreSQL, the program's sessions serializable), the release runs again and the
    // group is free when the guard ends; refused until the main window's retry (both engines), it is
    // kept with the group still marked, and the retry gives it back, or says once, with the remedy,
    // that it could not. Nothing else is said (said: the prompter the program speaks through).
    // write takes the group, calls meanwhile while it holds it and lets it go: true when it wrote.
    using GuardedWrite = std::function<bool(const std::function<void()>& meanwhile)>;
    void expectRefusedReleasesGivenBack(const QString& group, const ui::ScriptedPrompter& said,
                                        const GuardedWrite& write);

    QVariant value(const QString& sql, const QVariantList& params = {}) { return conn().scalar(sql, params); }
    qint64 count(const QString& sql, const QVariantList& params = {}) { return conn().count(sql, params); }

    std::shared_ptr<ui::ScriptedPrompter> prompts;

private:
    std::shared_ptr<db::Connection> m_anotherConnection;
    std::shared_ptr<dataservices::DataServices> m_anotherUser;
    bool m_stateUsed = false;
    bool m_todayFixed = false;
    bool m_waitsSkipped = false;
    bool m_prompterInstalled = false;
};

} // namespace quendle::core::testing

/*
 * Tests MainCommands, which runs a menu or toolbar control by name. It checks the user's rights
 * level by level, shows the command's own refusal text, and then either runs the registered
 * handler or reports the command as not available. For exclusive commands it sets DBExclusiveUse
 * for the user only while the handler runs, and refuses when other users are signed on. The
 * CommandsDb fixture adds four users with different rights, and run() makes one of them both the
 * current and the logon user before each call. Other tests cover the command table itself, the
 * active edit-set list and the choice of case to print.
 */
#include "main/shell/Commands.h"
#include "main/shell/testkit/ProgramFixture.h"
#include "platform/db/testkit/TestDatabase.h"
#include "platform/error/AppError.h"

#include <QHash>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::core;

class CommandsDb : public core::testing::ProgramDb {
protected:
    void SetUp() override
    {
        ProgramDb::SetUp();
        //                     ADMIN EDITOR VIEWER LINKER TABLEEDITOR
        addUser("NON", "Nobody", {0, 0, 0, 0, 0});
        addUser("LNK", "Linker", {0, 0, 0, -1, 0});
        addUser("TAB", "Tables", {0, 0, 0, 0, -1});
        addUser("ADM", "Admin", {-1, -1, -1, -1, -1}, -1);
    }
    MainCommands::Result run(const QString& user, const QString& control)
    {
        // Both IDs are set to the same user, so whichever one a command reads refers to it. A new
        // MainCommands is built on the fixture's prompter for each call.
        coreState().gstrUserID = user;
        coreState().gstrLogonUserID = user;
        return MainCommands(*prompter).run(control);
    }
};

TEST_P(CommandsDb, RefusalsShowTheCommandsOwnTexts)
{
    struct Case {
        const char* user;
        const char* control;
        QString text;
    };
    const QString viewer = "You do not have authorization to use this facility. [VIEWER]";
    // Each case gives the user, the control and the exact refusal text. The texts differ per
    // command, including the bracketed right list, and for cmdNAICU there are two spaces before
    // it.
    const Case cases[] = {
        {"NON", "mnuViewCase", viewer},
        {"NON", "cmdViewCase", viewer}, // the toolbar asks what the menu asks
        {"NON", "cmdOpenCase", viewer},
        {"NON", "cmdPrint", "You do not have authorization to use this facility. [EDITOR/TABLEEDITOR]"},
        {"NON", "mnuSQLQuery", "You do not have authorization to use this facility. [EDITOR]"},
        {"NON", "mnuLinkage", viewer},
        {"NON", "mnuPending", "You do not have authorization to use this facility. [CONSOLIDATOR]"},
        // The menu item's own check passes, the button's refuses.
        {"LNK", "mnuPending", "You do not have authorization to use the Pending Abstracts Disposition facility. [EDITOR]"},
        {"TAB", "mnuEditHosp",
         "You do not have authorization to use the Hospital Information Update facility. [EDITOR/NAEDITOR]"},
        {"NON", "mnuExportData", "You do not have authorization to use the Case Export facility. [EDITOR]"},
        {"NON", "cmdNAICU", "You do not have authorization to use the Non-Analytical Abstract Update facility.  [NA-EDITOR]"},
        {"NON", "mnuUnlockTabs", "You do not have authorization to Unlock Database Tables. [ADMIN]"},
        {"LNK", "cmdImportAbs", "You do not have authorization to use the Import facility. [ADMIN]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // The prompter is cleared for each case, so the size check proves exactly one message: no
        // second refusal or other dialog follows the first.
        prompter->clear();
        EXPECT_EQ(run(c.user, c.control), MainCommands::Result::Refused);
        ASSERT_EQ(prompter->messages().size(), 1u) << shownTexts().join("|").toStdString();
        EXPECT_EQ(prompter->lastMessage().text(), c.text);
        EXPECT_EQ(prompter->lastMessage().title(), "Access Denied");
        EXPECT_EQ(prompter->lastMessage().icon(), ui::Icon::Critical);
    }
}

TEST_P(CommandsDb, EveryLevelIsAskedAndCountsAsActivity)
{
    const auto before = coreState().glngActivityCount;
    bool opened = false;
    // mnuFindCase runs cmdOpenCase's handler, so that is the one registered. Each rights level
    // asked adds one to glngActivityCount.
    MainCommands::setHandler("cmdOpenCase", [&] { opened = true; });
    EXPECT_EQ(run("LNK", "mnuFindCase"), MainCommands::Result::Done);
    EXPECT_TRUE(opened);
    // Three levels for the menu item and three for its button.
    EXPECT_EQ(coreState().glngActivityCount - before, 6);
}

TEST_P(CommandsDb, GrantedCommandsRunTheirHandlerOrSayTheyAreNotAvailable)
{
    // With no handler registered, a granted command answers NotAvailable and quotes its caption.
    // Registering a handler turns the same call into Done.
    EXPECT_EQ(run("ADM", "mnuUtilLock"), MainCommands::Result::NotAvailable);
    EXPECT_EQ(prompter->lastMessage().text(), "\"Unlock Case/Abstract\" is not available in this version of Quendle.");
    bool ran = false;
    MainCommands::setHandler("mnuUtilLock", [&] { ran = true; });
    EXPECT_EQ(run("ADM", "mnuUtilLock"), MainCommands::Result::Done);
    EXPECT_TRUE(ran);
    // Disabled items cannot be given.
    EXPECT_EQ(run("ADM", "mnuMatchNA"), MainCommands::Result::Unknown);
    EXPECT_EQ(run("ADM", "mnuMergeDB"), MainCommands::Result::Unknown);
}

TEST_P(CommandsDb, UserAuthorizationWithoutAdminOffersTheAdministratorPassword)
{
    int asked = 0;
    // The hook takes the place of the administrator password window and counts its calls. The
    // scripted answers are used in order: No to the first offer, Yes to the second.
    programHooks().ShowAdminPassword = [&](QWidget*) { ++asked; return true; };
    bool security = false;
    MainCommands::setHandler("mnuUserAuth", [&] { security = true; });
    prompter->answer(ui::Answer::No).answer(ui::Answer::Yes);
    EXPECT_EQ(run("NON", "mnuUserAuth"), MainCommands::Result::Refused);
    EXPECT_EQ(prompter->lastMessage().text(), "You do not have authorization to use the User Authorization facility. "
                                              "[ADMIN]\nDo you have the Administrator's Password?");
    EXPECT_EQ(prompter->lastMessage().title(), "Access Denied");
    // After No the password window is not shown. After Yes it is shown once, yet the command still
    // returns Refused.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(run("NON", "mnuUserAuth"), MainCommands::Result::Refused);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(security); // nothing follows the password window
}

TEST_P(CommandsDb, ExclusiveCommandsNeedEveryoneElseOff)
{
    bool imported = false;
    // The handler reads the user's own row while it runs, to show the mark is -1 during the
    // handler. The check after the run shows it is back to 0.
    MainCommands::setHandler("cmdImportAbs", [&] {
        imported = true;
        EXPECT_EQ(conn().scalar("SELECT DBExclusiveUse FROM USERS WHERE USERID = 'ADM'").toInt(), -1);
    });
    EXPECT_EQ(run("ADM", "mnuImportAbstracts"), MainCommands::Result::Done);
    EXPECT_TRUE(imported);
    EXPECT_EQ(conn().scalar("SELECT DBExclusiveUse FROM USERS WHERE USERID = 'ADM'").toInt(), 0);

    // With LNK marked as signed on, the next exclusive run is refused before the handler, and the
    // refusal lists LNK by name.
    conn().execute("UPDATE USERS SET LogonStatus = -1 WHERE USERID = 'LNK'");
    imported = false;
    EXPECT_EQ(run("ADM", "cmdImportAbs"), MainCommands::Result::ExclusiveRefused);
    EXPECT_FALSE(imported);
    EXPECT_TRUE(prompter->lastMessage().text().startsWith(
        "There are other users connected to the database. Can not import abstracts.\r\nCurrently logged user(s): "));
    EXPECT_TRUE(prompter->lastMessage().text().contains("Linker"));
    EXPECT_EQ(prompter->lastMessage().title(), "Import Abstracts");
    EXPECT_EQ(conn().scalar("SELECT DBExclusiveUse FROM USERS WHERE USERID = 'ADM'").toInt(), 0);
}

// Every exclusive command refused while other users are on names them after "Currently logged
// user(s): ", and not the user asking, though it is signed on too, and the remedy of each by its ID.
TEST_P(CommandsDb, EveryExclusiveRefusalNamesTheOtherUsersOnly)
{
    // Two other users are signed on. ADM, the one asking, is signed on as well, so the list must
    // leave it out.
    conn().execute("UPDATE USERS SET LogonStatus = -1 WHERE USERID IN ('LNK', 'TAB')");
    QStringList refused;
    // Walks every exclusive entry that canRun() allows, so a new exclusive command is covered
    // without being named here.
    for (const CommandEntry& entry : MainCommandTable()) {
        if (!entry.exclusive || !entry.canRun())
            continue;
        SCOPED_TRACE(entry.control.toStdString());
        refused << entry.control;
        bool ran = false;
        MainCommands::setHandler(entry.control, [&] { ran = true; });
        prompter->clear();
        EXPECT_EQ(run("ADM", entry.control), MainCommands::Result::ExclusiveRefused);
        EXPECT_FALSE(ran);
        ASSERT_EQ(prompter->messages().size(), 1u);
        const QString text = prompter->lastMessage().text();
        const QString users = "\r\nCurrently logged user(s): ";
        ASSERT_TRUE(text.startsWith(entry.exclusiveRefusal + users)) << text.toStdString();
        // The list runs from the heading to the next CRLF. Its names are separated by LF and the
        // list starts with one, so the first piece is empty. For example, a list part of LF Linker
        // LF Tables splits into an empty piece, Linker and Tables.
        QStringList named = text.mid(entry.exclusiveRefusal.size() + users.size()).section("\r\n", 0, 0).split('\n');
        EXPECT_TRUE(named.takeFirst().isEmpty());
        // Sorted because the order in which the names are listed is not fixed.
        named.sort();
        EXPECT_EQ(named, QStringList({"Linker", "Tables"}));
        // The remedy clears each listed user's marks by its ID.
        EXPECT_TRUE(text.contains("\r\nLinker: QuendleSetup --clear-marks --sign-ons LNK")) << text.toStdString();
        EXPECT_TRUE(text.contains("\r\nTables: QuendleSetup --clear-marks --sign-ons TAB")) << text.toStdString();
        EXPECT_EQ(prompter->lastMessage().title(), entry.exclusiveTitle);
    }
    // Makes sure the loop did not find nothing: at least these two commands must have been tried.
    EXPECT_TRUE(refused.contains("cmdImportAbs"));
    EXPECT_TRUE(refused.contains("mnuSpecImport"));
}

TEST_P(CommandsDb, AnExclusiveCommandWithoutItsWindowTakesNoMark)
{
    // Another user is on, so exclusive use would be refused; and nothing may be written.
    conn().execute("UPDATE USERS SET LogonStatus = -1 WHERE USERID = 'LNK'");
    // Holding the write lock makes any write fail, so NotAvailable without an error shows that
    // these commands stop before taking a mark.
    auto lock = holdWriteLock(conn());
    for (const char* control : {"mnuImportDoc", "mnuSpecImport", "mnu1RelIntegCheck", "mnuExportData"}) {
        SCOPED_TRACE(control);
        EXPECT_EQ(run("ADM", control), MainCommands::Result::NotAvailable);
        // Each text is the one NotAvailableText builds from the command's own table entry.
        EXPECT_EQ(prompter->lastMessage().text(), NotAvailableText(*FindCommand(control)));
    }
    lock.reset();
    // With the lock released, no row anywhere holds an exclusive mark.
    EXPECT_EQ(conn().count("SELECT * FROM USERS WHERE DBExclusiveUse <> 0"), 0);
}

// The refusal's remedy clears the sign-on marks of the users it lists, each by its own ID: the
// command for one user, a line for each of several, in the order the list names them.
TEST_P(CommandsDb, TheExclusiveRefusalNamesTheRemedyForEachListedUser)
{
    MainCommands::setHandler("cmdImportAbs", [] {});
    const QString users = "\r\nCurrently logged user(s): ";
    const QString several = "\r\nIf one of those programs is no longer running, an administrator can clear its mark, "
                            "and the cases and abstracts it held locked, with the command for its user:";
    // Maps each listed display name back to the ID that the remedy must quote.
    const QHash<QString, QString> ids{{"Linker", "LNK"}, {"Tables", "TAB"}};
    const struct {
        const char* signedOn;
        QStringList listed; // in any order
    } cases[] = {{"'LNK', 'ADM'", {"Linker"}}, {"'LNK', 'TAB', 'ADM'", {"Linker", "Tables"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signedOn);
        // All sign-ons are cleared first, so each case starts from only the IDs it names.
        conn().execute("UPDATE USERS SET LogonStatus = 0");
        conn().execute(QString("UPDATE USERS SET LogonStatus = -1 WHERE USERID IN (%1)").arg(c.signedOn));
        prompter->clear();
        EXPECT_EQ(run("ADM", "cmdImportAbs"), MainCommands::Result::ExclusiveRefused);
        const QString text = prompter->lastMessage().text();
        const QString head = FindCommand("cmdImportAbs")->exclusiveRefusal + users;
        ASSERT_TRUE(text.startsWith(head)) << text.toStdString();
        const QString listPart = text.mid(head.size()).section("\r\n", 0, 0);
        QStringList named = listPart.split('\n');
        EXPECT_TRUE(named.takeFirst().isEmpty());
        QStringList sorted = named;
        sorted.sort();
        EXPECT_EQ(sorted, c.listed);
        QString remedy;
        // One listed user gets a single sentence ending in the command. Several users get the
        // shared lead-in and one line per name, in the list's own order, which is why the unsorted
        // list is used here.
        if (named.size() == 1) {
            remedy = "\r\nIf that program is no longer running, an administrator can clear the mark, and the cases and "
                     "abstracts it held locked, with: QuendleSetup --clear-marks --sign-ons " +
                ids.value(named.front());
        } else {
            remedy = several;
            for (const QString& name : named)
                remedy += "\r\n" + name + ": QuendleSetup --clear-marks --sign-ons " + ids.value(name);
        }
        // Comparing the whole text proves nothing else follows the remedy.
        EXPECT_EQ(text, head + listPart + remedy);
    }
}

TEST_P(CommandsDb, AnExclusiveCommandUnderAWriteLockIsReportedAndTheProgramGoesOn)
{
    int imported = 0;
    MainCommands::setHandler("cmdImportAbs", [&] { ++imported; });
    {
        // The lock is released at the closing brace, so the later run goes through.
        auto lock = holdWriteLock(conn());
        EXPECT_EQ(run("ADM", "cmdImportAbs"), MainCommands::Result::Failed);
    }
    EXPECT_EQ(imported, 0);
    EXPECT_TRUE(prompter->lastMessage().text().startsWith(heldUpReport()))
        << prompter->lastMessage().text().toStdString();
    EXPECT_EQ(prompter->lastMessage().icon(), ui::Icon::Critical);
    EXPECT_EQ(prompter->lastMessage().title(), "Quendle");
    // No exclusive use was taken; the user stays signed on in a program that keeps running.
    EXPECT_EQ(conn().scalar("SELECT DBExclusiveUse FROM USERS WHERE USERID = 'ADM'").toInt(), 0);
    EXPECT_EQ(conn().scalar("SELECT LogonStatus FROM USERS WHERE USERID = 'ADM'").toInt(), -1);
    // The failed run leaves no transaction open on the fixture's connection.
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(run("ADM", "cmdImportAbs"), MainCommands::Result::Done);
    EXPECT_EQ(imported, 1);
}

TEST_P(CommandsDb, AHandlerThatThrowsIsReportedAndGivesExclusiveUseBack)
{
    struct Case {
        const char* control;
        std::function<void()> fault;
        QString text;
    };
    // Three kinds of throw. An AppError keeps its own number. A std::exception shows its message
    // with -2147467259. Anything else shows "Unexpected error." with the same number. Each text
    // names the control followed by _Click.
    const Case cases[] = {
        {"mnuUtilLock", [] { throw AppError(3021, "Quendle", "Either BOF or EOF is True."); },
         "Error occurred in mnuUtilLock_Click\nEither BOF or EOF is True. (3021)"},
        {"cmdImportAbs", [] { throw std::runtime_error("out of room"); },
         "Error occurred in cmdImportAbs_Click\nout of room (-2147467259)"},
        {"mnu1RelIntegCheck", [] { throw 42; }, "Error occurred in mnu1RelIntegCheck_Click\nUnexpected error. (-2147467259)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        prompter->clear();
        int held = 0;
        MainCommands::setHandler(c.control, [&] {
            // Records the mark while the handler runs: -1 for an exclusive command and 0 for any
            // other. After the throw the mark must be back to 0.
            held = conn().scalar("SELECT DBExclusiveUse FROM USERS WHERE USERID = 'ADM'").toInt();
            c.fault();
        });
        EXPECT_EQ(run("ADM", c.control), MainCommands::Result::Failed);
        ASSERT_EQ(prompter->messages().size(), 1u);
        EXPECT_EQ(prompter->lastMessage().text(), c.text);
        EXPECT_EQ(prompter->lastMessage().icon(), ui::Icon::Critical);
        EXPECT_EQ(held, FindCommand(c.control)->exclusive ? -1 : 0);
        EXPECT_EQ(conn().scalar("SELECT DBExclusiveUse FROM USERS WHERE USERID = 'ADM'").toInt(), 0);
    }
}

// One message per fault: a database that fails the rights check (its table unreadable) shows the
// database error once, and no refusal follows it, though the command asks three rights and its
// button three more.
TEST_P(CommandsDb, AFailingRightsCheckShowsTheDatabaseErrorOnly)
{
    bool opened = false;
    MainCommands::setHandler("cmdOpenCase", [&] { opened = true; });
    // The driver's error number starts the message: 1 from SQLite, kGenericError from the other
    // engine.
    const int driverError = engine() == db::Engine::SQLite ? 1 : int(db::kGenericError);
    // Renaming USERS makes the rights query fail on the first level asked.
    conn().execute("ALTER TABLE USERS RENAME TO USERS_AWAY");
    EXPECT_EQ(run("ADM", "mnuFindCase"), MainCommands::Result::Failed);
    EXPECT_FALSE(opened);
    ASSERT_EQ(prompter->messages().size(), 1u) << shownTexts().join("|").toStdString();
    EXPECT_TRUE(prompter->lastMessage().text().startsWith(QString::number(driverError)))
        << prompter->lastMessage().text().toStdString();
    EXPECT_EQ(prompter->lastMessage().title(), "Quendle");
    // Icon::None sets this database error apart from the Critical refusals.
    EXPECT_EQ(prompter->lastMessage().icon(), ui::Icon::None);
}

// The server ended the workstation's idle session (a restart): the next command opens a session
// again and runs, with nothing said. While the server does not answer, a user holding every right
// is told once, in plain words, that the connection to the registry database was lost, never that
// a right is missing; once it answers the command runs.
TEST_P(CommandsDb, ARestartCostsACommandNothingAndAServerOutOfReachIsNamedPlainly)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session";
    for (const char* control : {"mnuFindCase", "mnuPending"}) {
        SCOPED_TRACE(control);
        bool opened = false;
        MainCommands::setHandler("cmdOpenCase", [&] { opened = true; });
        // Both handlers set the same flag, because mnuFindCase and mnuPending reach different
        // buttons.
        MainCommands::setHandler("cmdPend", [&] { opened = true; });
        prompter->clear();
        // The backend pid of the fixture's session is read so that a second connection can end
        // exactly that server process.
        const QVariant pid = conn().scalar("SELECT pg_backend_pid()");
        // Waits until the server process has ended.
        ASSERT_TRUE(db().connect()->scalar("SELECT pg_terminate_backend(?, 10000)", {pid}).toBool());
        EXPECT_EQ(run("ADM", control), MainCommands::Result::Done);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(prompter->messages().empty()) << shownTexts().join("|").toStdString();

        opened = false;
        {
            // ServerOutOfReach cuts the connection only inside its scope. Afterwards the same
            // command must succeed without adding a message, so the count stays at 1.
            db::testkit::ServerOutOfReach down(conn());
            EXPECT_EQ(run("ADM", control), MainCommands::Result::Failed);
        }
        EXPECT_FALSE(opened);
        ASSERT_EQ(prompter->messages().size(), 1u) << shownTexts().join("|").toStdString();
        EXPECT_EQ(prompter->lastMessage().text(), db::connectionLostText());
        EXPECT_EQ(prompter->lastMessage().title(), "Quendle");
        EXPECT_EQ(prompter->lastMessage().icon(), ui::Icon::Critical);
        EXPECT_EQ(run("ADM", control), MainCommands::Result::Done);
        EXPECT_TRUE(opened);
        EXPECT_EQ(prompter->messages().size(), 1u) << shownTexts().join("|").toStdString();
    }
}

TEST(CommandTable, NamesAreUniqueAndDelegatesExist)
{
    QSet<QString> names;
    for (const CommandEntry& e : MainCommandTable()) {
        // Names are compared in lower case, so two controls that differ only in case count as
        // duplicates.
        EXPECT_FALSE(names.contains(e.control.toLower())) << e.control.toStdString();
        names.insert(e.control.toLower());
        // Every delegate must resolve to a table entry, and any command with rights levels must
        // have a refusal text.
        if (!e.delegate.isEmpty()) {
            EXPECT_NE(FindCommand(e.delegate), nullptr) << e.delegate.toStdString();
        }
        if (!e.levels.empty()) {
            EXPECT_FALSE(e.refusal.isEmpty()) << e.control.toStdString();
        }
    }
    // The caption is matched exactly, including its ampersand and its double space.
    EXPECT_EQ(FindCommand("mnuLinkage")->caption, "&Linkage and  Consolidation Results Report");
}

TEST(CommandTable, CaptionsUseTheNamesAPersonReads)
{
    EXPECT_EQ(FindCommand("mnuVoskDornExtract")->caption, "National Program Call For Data ...");
    // No caption may contain any of the listed words, in any case.
    for (const CommandEntry& e : MainCommandTable())
        for (const char* replaced : {"Brixolt", "Vosk", "Rivevur"})
            EXPECT_FALSE(e.caption.contains(QLatin1String(replaced), Qt::CaseInsensitive)) << e.caption.toStdString();
}

// Registers the CommandsDb tests for each engine the macro supplies.
QUENDLE_DB_TEST(CommandsDb);

class ActiveEditsDb : public core::testing::ProgramDb {};

TEST_P(ActiveEditsDb, ListsTheConfigurationsOfTheGridsKind)
{
    QString abstractConfig, consolidatedConfig;
    // build passes the results-window flag, the grid kind and the loaded configuration name. It
    // gets the default abstract and consolidated configuration names back through the two
    // references.
    auto build = [&](bool resultsOpen, const QString& kind, const QString& loaded) {
        return BuildActiveEditsList(*prompter, resultsOpen, kind, loaded, abstractConfig, consolidatedConfig);
    };
    // A results window that is open refuses at once, and the kind " " matches neither grid kind.
    EXPECT_FALSE(build(true, "A", ""));
    EXPECT_EQ(prompter->lastMessage().text(), "Cannot display Active Editsets while EDIT Results Window is open.");
    EXPECT_FALSE(build(false, " ", ""));
    EXPECT_EQ(prompter->lastMessage().text(),
              "Please select either an Abstract grid or a Tumor Summary grid to display active EDIT sets");

    // A table of its own, without the delivered configurations.
    if (conn().tableExists("preferences"))
        conn().dropTable("preferences");
    // The table is rebuilt empty, so only the rows inserted below are seen.
    conn().execute("CREATE TABLE preferences (ConfigName VARCHAR(50), ApplyTo VARCHAR(1), BxAbstractDefault SMALLINT, "
                   "BxConsolidatedDefault SMALLINT)");
    // M is taken as a consolidated kind, like P below, so the empty table gives the consolidated
    // message.
    EXPECT_FALSE(build(false, "M", ""));
    EXPECT_EQ(prompter->lastMessage().text(), "No consolidated EDITS Configurations have been defined in the database.");
    EXPECT_EQ(prompter->lastMessage().icon(), ui::Icon::Critical);

    // Std is the abstract default (-1) and Cons the consolidated default. A default is listed with
    // a suffix naming its kind, but a loaded configuration is selected ahead of it.
    for (const QVariantList& r : {QVariantList{"Std", "A", -1, 0}, {"Other's", "A", 0, 0}, {"Cons", "C", 0, -1}})
        conn().execute("INSERT INTO preferences (ConfigName, ApplyTo, BxAbstractDefault, BxConsolidatedDefault) "
                       "VALUES (?, ?, ?, ?)", r);
    auto list = build(false, "A", "Other's");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->items.contains("Std *Abstracts"));
    EXPECT_EQ(list->items.at(list->selected), "Other's"); // the loaded configuration wins
    EXPECT_EQ(abstractConfig, "Std");
    list = build(false, "P", "");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->items, QStringList{"Cons *Consolidated"});
    EXPECT_EQ(list->selected, 0);
    EXPECT_EQ(consolidatedConfig, "Cons");
}

QUENDLE_DB_TEST(ActiveEditsDb);

TEST(PrintCase, TheUpdateWindowDecidesWhenLoaded)
{
    // The second flag is what separates shownZur from hiddenZur. PrintCaseFrom takes the Zur state
    // first and the view state second.
    const CaseWindowState none, hiddenZur{true, false, "0000000012"}, shownZur{true, true, "0000000012"},
        shownView{true, true, "0000000034"};
    EXPECT_EQ(PrintCaseFrom(shownZur, shownView).caseId, "0000000012");
    EXPECT_TRUE(PrintCaseFrom(shownZur, shownView).patientAndTumor);
    // A loaded but hidden Zur window gives no case and does not fall back to the view window. Only
    // when no Zur window is loaded is the view's case used, and then only if the view window is
    // shown.
    EXPECT_EQ(PrintCaseFrom(hiddenZur, shownView).caseId, ""); // even with a view window shown
    EXPECT_FALSE(PrintCaseFrom(hiddenZur, shownView).patientAndTumor);
    EXPECT_EQ(PrintCaseFrom(none, shownView).caseId, "0000000034");
    EXPECT_EQ(PrintCaseFrom(none, CaseWindowState{true, false, "x"}).caseId, "");
}

/*
 * Tests the ad hoc query tool and its windows against a small database of users and patients, run
 * once for each database engine. QueryRefusal is checked on its own. The other tests drive
 * QueryTool and frmQuery through Run, Save, Open, Cancel and closing the window. A
 * ScriptedPrompter stands in for the user: it answers questions and records every message. Timers
 * poll for the modal running box while a statement runs and click its Cancel, so the tests can
 * check that no box is left over a question and that nothing freed is read once a window goes.
 */
#include "main/adhoc/QueryTool.h"
#include "main/adhoc/QueryWindows.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/db/NulText.h"
#include "platform/db/ReadOnlyExecutor.h"
#include "platform/db/testkit/DbTest.h"
#include "platform/ui/ScriptedPrompter.h"
#include "testsupport/DeliveredLayout.h"
#include "testsupport/FileModes.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::adhoc;

TEST(QueryRefusal, ReadsWordsAnywhereInTheText)
{
    // An empty refusal means the statement is allowed. The second case shows the check reads words
    // anywhere in the text: "delete" inside a quoted value is still refused.
    const QString selectOnly = QString::fromUtf16(kSelectOnly);
    const QString noUpdates = QString::fromUtf16(kNoUpdates);
    struct Case {
        const char* sql;
        QString refusal;
    } cases[] = {
        {"select * from PATIENTS", {}},
        {"SELECT * FROM PATIENTS WHERE NOTE = 'delete me'", selectOnly},
        {"UPDATE PATIENTS SET NOTE = 'x'", selectOnly},
        {"EXEC proc", selectOnly},
        {"SELECT * into copy FROM PATIENTS", noUpdates},
        {"SELECT *\nINTO copy FROM PATIENTS", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QueryRefusal(QString::fromLatin1(c.sql)), c.refusal) << c.sql;
}

namespace {

class QueryToolDb : public db::testkit::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The PASSWORD column holds a credential-like value, so a test can show that a run never
        // returns it.
        conn().execute("CREATE TABLE USERS (USERID VARCHAR(3), NAME VARCHAR(50), PASSWORD VARCHAR(255))");
        conn().execute("INSERT INTO USERS VALUES ('ABC', 'Ann', '$argon2id$secret')");
        conn().execute("CREATE TABLE PATIENTS (PATIENTID INTEGER, LastName VARCHAR(40))");
        conn().execute("INSERT INTO PATIENTS VALUES (1, 'Smith'), (2, 'Jones')");
        // Granted once the tables exist. Later tests rely on the read-only executor to refuse what
        // the word check lets through.
        db::ReadOnlyExecutor::grantReaderRole(conn());
        // Shared and const, so the tool and the windows built from the fixture read the same
        // layout.
        layout = std::make_shared<const dataobjects::NAACCRInfo>(testsupport::deliveredLayout());
    }

    ui::ScriptedPrompter prompter;
    std::shared_ptr<const dataobjects::NAACCRInfo> layout;
};

// Returns "<missing>" when the file can't be opened, so a missing file never equals any expected
// content, not even an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST_P(QueryToolDb, RunsASelectAndKeepsItsStatement)
{
    QueryTool tool(prompter, sharedConn(), layout);
    ASSERT_TRUE(tool.Run("select PATIENTID, LastName from PATIENTS order by PATIENTID"));
    EXPECT_EQ(tool.status(), "Finished!");
    EXPECT_EQ(tool.result().recordCount(), 2);
    // valueAt takes row and column counted from zero. Because of ORDER BY PATIENTID, row 1 is
    // patient 2, Jones.
    EXPECT_EQ(tool.result().valueAt(1, 1).toString(), "Jones");
    // recordSource keeps the exact text that was run; Save reads it again later.
    EXPECT_EQ(tool.recordSource(), "select PATIENTID, LastName from PATIENTS order by PATIENTID");
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_P(QueryToolDb, WritesSecondStatementsAndCredentialsNeverRun)
{
    QueryTool tool(prompter, sharedConn(), layout);
    // A good run comes first so the test can show that refused runs leave its statement in place.
    ASSERT_TRUE(tool.Run("SELECT LastName FROM PATIENTS"));
    // Each passes the word check; the read-only executor refuses it.
    for (const char* sql : {"SELECT 1; DROP TABLE PATIENTS", "WITH x AS (SELECT 1) INSERT\nINTO PATIENTS SELECT 3, 'Evil'"}) {
        prompter.clear();
        // The second statement puts a line break before INTO. The refusal table above expects no
        // refusal for that form, so only the executor stops it.
        EXPECT_FALSE(tool.Run(QString::fromLatin1(sql)));
        ASSERT_EQ(prompter.messages().size(), 1u) << sql;
        const auto& shown = prompter.lastMessage();
        EXPECT_EQ(shown.icon(), ui::Icon::Critical);
        EXPECT_EQ(shown.title(), QString::fromUtf16(kQueryToolTitle));
        // The shown text ends with a parenthesised part, as in the NUL test below, where the
        // refusal is followed by "(5)".
        EXPECT_TRUE(shown.text().endsWith(u')')) << shown.text().toStdString();
    }
    // Credentials are never read: refused, or read as Null.
    prompter.clear();
    // Either outcome is accepted, because the tool may refuse the column or return it as Null. The
    // test asserts only that no credential value comes back.
    if (tool.Run("SELECT USERID, PASSWORD FROM USERS")) {
        ASSERT_EQ(tool.result().recordCount(), 1);
        EXPECT_TRUE(tool.result().valueAt(0, 1).isNull());
    } else {
        EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);
        // A refused run does not replace the statement that Save As reads.
        EXPECT_EQ(tool.recordSource(), "SELECT LastName FROM PATIENTS");
    }
    // The row count and the table's presence prove that none of the refused statements reached the
    // database.
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM PATIENTS").toInt(), 2);
    EXPECT_TRUE(conn().tableExists("PATIENTS"));
}

TEST_P(QueryToolDb, AStatementHoldingNulIsRefusedOnBothEngines)
{
    QueryTool tool(prompter, sharedConn(), layout);
    // The NUL character sits inside a quoted value and must be refused before the statement runs.
    EXPECT_FALSE(tool.Run(QString("SELECT LastName FROM PATIENTS WHERE LastName = '") + QChar(0) + "'"));
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().text(), db::nulTextRefusal() + "(5)");
    EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);
}

TEST_P(QueryToolDb, SaveReadsTheShownStatementAfresh)
{
    QTemporaryDir dir;
    QueryTool tool(prompter, sharedConn(), layout);
    ASSERT_TRUE(tool.Run("SELECT LastName FROM PATIENTS ORDER BY PATIENTID"));
    // The row is added after the run. Brown appears in the saved file, which shows that Save runs
    // the statement again rather than writing the grid it shows.
    conn().execute("INSERT INTO PATIENTS VALUES (3, 'Brown')");
    {
        // Fixes the process umask for this save, so the 0600 check below reflects the mode the
        // tool asks for.
        const testsupport::UsualUmask umask;
        ASSERT_TRUE(tool.Save(dir.filePath("p.csv"), SaveLayout::Delimited, ","));
    }
    // Lines end in CRLF, and no header line is written.
    EXPECT_EQ(readAll(dir.filePath("p.csv")), "Smith\r\nJones\r\nBrown\r\n");
    EXPECT_EQ(testsupport::modeOf(dir.filePath("p.csv")), 0600u); // it holds patient data

    // Fixed columns seed the grid for the result; edited positions of the same fields stay.
    ASSERT_TRUE(tool.Save(dir.filePath("p.txt"), SaveLayout::FixedColumns, ","));
    // The first fixed-column save seeded a single column entry, for LastName.
    ASSERT_EQ(tool.columns().size(), 1u);
    tool.columns()[0].start = "3";
    tool.columns()[0].width = "2";
    ASSERT_TRUE(tool.Save(dir.filePath("p.txt"), SaveLayout::FixedColumns, ","));
    // The value starts at column 3 with width 2, so the line is 3 + 2 = 5 characters: two blanks,
    // "Sm" and one trailing blank.
    EXPECT_EQ(readAll(dir.filePath("p.txt")), "  Sm \r\n  Jo \r\n  Br \r\n");

    prompter.clear();
    // The folder does not exist, so the save fails and reports through a critical message.
    EXPECT_FALSE(tool.Save(dir.filePath("none/p.txt"), SaveLayout::Delimited, ","));
    EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);
}

TEST_P(QueryToolDb, WindowRunsOnEnterAndKeepsTheLineBreak)
{
    frmQuery window(prompter, sharedConn(), layout);
    window.txtSQL->setPlainText("SELECT LastName FROM PATIENTS");
    QTextCursor end = window.txtSQL->textCursor();
    end.movePosition(QTextCursor::End);
    window.txtSQL->setTextCursor(end);
    // The Return key is sent with the cursor at the end of the text, so it both runs the statement
    // and types a line break.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(window.txtSQL, &enter);
    EXPECT_EQ(window.dgResult->model()->rowCount(), 2);
    // Compared in upper case because engines can fold unquoted column names differently.
    EXPECT_EQ(window.dgResult->model()->headerData(0, Qt::Horizontal).toString().toUpper(), "LASTNAME");
    EXPECT_EQ(window.txtSQL->toPlainText(), "SELECT LastName FROM PATIENTS\n");
}

namespace {

// Runs until the time limit on either engine.
QString endlessStatement(db::Engine engine)
{
    // The SQLite statement counts an unbounded recursion. The other engine sleeps 60 s. Both
    // outlast the 30 s limit.
    return engine == db::Engine::SQLite
        ? "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT COUNT(*) FROM r"
        : "SELECT pg_sleep(60)";
}

} // namespace

TEST_P(QueryToolDb, CancelStopsTheStatementWithoutAMessage)
{
    QueryTool tool(prompter, sharedConn(), layout);
    ASSERT_TRUE(tool.Run("SELECT LastName FROM PATIENTS"));
    int asked = 0;
    // The callback asks to cancel on its third poll. The test expects exactly three polls, so the
    // tool stops polling once it sees the request.
    tool.setCancelRequested([&asked] { return ++asked >= 3; });
    EXPECT_FALSE(tool.Run(endlessStatement(engine())));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(tool.status(), "Cancelled");
    // Cancelling sets the status line only; the user gets no message box.
    EXPECT_TRUE(prompter.messages().empty());
    // The shown result stays, and so does the statement Save As reads.
    EXPECT_EQ(tool.result().recordCount(), 2);
    EXPECT_EQ(tool.recordSource(), "SELECT LastName FROM PATIENTS");
}

// The window's own running box: it shows while the statement runs, and its Cancel stops the
// statement long before the time limit.
TEST_P(QueryToolDb, TheRunningBoxCancelsAStatement)
{
    // Shown, so the running box can become the active modal widget that the timer below looks for.
    frmQuery window(prompter, sharedConn(), layout);
    window.show();
    window.txtSQL->setPlainText(endlessStatement(engine()));
    bool clicked = false;
    QTimer watch;
    watch.setInterval(50);
    // Fires every 50 ms inside the event loop that runs while the Run button's click is being
    // handled. Once it finds the box, it checks the title and clicks Cancel.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box && box->isVisible() && box->objectName() == "frmQueryRunning") {
            EXPECT_EQ(box->windowTitle(), QString::fromUtf16(kQueryToolTitle));
            if (auto* cancel = box->findChild<QPushButton*>("cmdCancel")) {
                cancel->click();
                clicked = true;
                watch.stop();
            }
        }
    });
    watch.start();
    QElapsedTimer clock;
    clock.start();
    // Returns only after the run has ended, so "clicked" and the elapsed time can be checked right
    // after.
    window.cmdRun->click();
    EXPECT_TRUE(clicked);
    // Finishing well under 20 s shows that Cancel ended the run, not the 30 s limit.
    EXPECT_LT(clock.elapsed(), 20'000); // the time limit is 30 s
    EXPECT_EQ(window.StatusBar1->currentMessage(), "Cancelled");
    EXPECT_TRUE(prompter.messages().empty());
    // No modal box is left once the run ends.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // After a cancel, the same window runs the next statement normally.
    window.txtSQL->setPlainText("SELECT LastName FROM PATIENTS");
    window.cmdRun->click();
    EXPECT_EQ(window.dgResult->model()->rowCount(), 2);
    EXPECT_EQ(window.StatusBar1->currentMessage(), "Finished!");
}

namespace {

// The running box stands: a progress dialog exists, shown or not, or the box is up.
bool runningBoxStands()
{
    // Any progress dialog counts, even a hidden one, because it could still take a question's
    // clicks.
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<QProgressDialog*>(w) || (w->objectName() == "frmQueryRunning" && w->isVisible()))
            return true;
    return false;
}

} // namespace

// No running box stands over a refusal, a failure or any other question: a box left standing
// would take the question's clicks. Runs one after another leave none behind, and a run is not
// started while one runs.
TEST_P(QueryToolDb, NoRunningBoxStandsOverAQuestion)
{
    frmQuery window(prompter, sharedConn(), layout);
    window.show();
    int asked = 0;
    std::vector<int> overQuestions; // the questions a box stood over, counted from 1
    // The hook runs each time the prompter asks something. It records the question's number
    // whenever a running box stands at that moment.
    prompter.whenAsked([&] {
        ++asked;
        if (runningBoxStands())
            overQuestions.push_back(asked);
    });
    // Of the five statements, DELETE fails the word check, NoSuchColumn fails in the database, and
    // SELECT INTO is refused as an update. The two plain selects ask nothing, so three questions
    // are expected.
    for (const char* sql : {"SELECT LastName FROM PATIENTS", "DELETE FROM PATIENTS", "SELECT LastName FROM PATIENTS",
                            "SELECT NoSuchColumn FROM PATIENTS", "SELECT * INTO copy FROM PATIENTS"}) {
        window.txtSQL->setPlainText(sql);
        window.cmdRun->click();
    }
    ASSERT_EQ(asked, 3);
    EXPECT_EQ(prompter.messages()[0].text(), QString::fromUtf16(kSelectOnly));
    EXPECT_EQ(prompter.messages()[1].icon(), ui::Icon::Critical);
    EXPECT_EQ(prompter.messages()[2].text(), QString::fromUtf16(kNoUpdates));

    // A question while the box is up (another window's) takes it down; the box comes back while
    // the statement still runs, and its Cancel stops it.
    int ups = 0;
    // Set only if whileRunning starts its callback while a run is already going.
    bool nested = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || !box->isVisible() || box->objectName() != "frmQueryRunning")
            return;
        // On the first sighting, a second run is attempted and must be refused. A message from
        // elsewhere must then take the box down. On a later sighting, the box has come back and
        // its Cancel is clicked.
        if (++ups == 1) {
            EXPECT_FALSE(window.whileRunning([&] { return nested = true; }));
            prompter.msgBox("Another window asks.");
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        } else if (auto* cancel = box->findChild<QPushButton*>("cmdCancel")) {
            cancel->click();
            watch.stop();
        }
    });
    watch.start();
    window.txtSQL->setPlainText(endlessStatement(engine()));
    window.cmdRun->click();
    EXPECT_GE(ups, 2);
    EXPECT_FALSE(nested);
    // The fourth question is the message from the other window.
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(overQuestions, std::vector<int>{});
    EXPECT_EQ(window.StatusBar1->currentMessage(), "Cancelled");
    // Lets deferred deletions happen before the final check that no box remains.
    QApplication::processEvents();
    EXPECT_FALSE(runningBoxStands());
}

// The window ends with a result in its grid, another shown before it, and its column grid open:
// deleted while shown, or closed and so deleted. Its grid, headers and column grid read nothing of
// the tool once the tool is gone (the sanitized build reports a read of freed memory), and the grid
// shows the last result until then.
TEST_P(QueryToolDb, AWindowEndsWithAResultShownAndReadsNothingFreed)
{
    // The window is ended in two ways: deleted while shown, and closed.
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "deleted while shown");
        // The QPointer becomes null when the window is destroyed, which the end of the loop
        // checks.
        QPointer<frmQuery> window = new frmQuery(prompter, sharedConn(), layout);
        window->show();
        for (const char* sql : {"SELECT LastName FROM PATIENTS", "SELECT PATIENTID, LastName FROM PATIENTS"}) {
            window->txtSQL->setPlainText(sql);
            window->cmdRun->click();
            // Processes events between runs, so the grid shows the second result after the first.
            QApplication::processEvents();
        }
        const QAbstractItemModel* grid = window->dgResult->model();
        ASSERT_EQ(grid->columnCount(), 2);
        EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString().toUpper(), "LASTNAME");
        EXPECT_EQ(grid->index(1, 1).data().toString(), "Jones");
        // Seeds the column grid from the last result, so frmColumnDefs has rows to show.
        ASSERT_TRUE(window->tool().SetColumns());
        frmColumnDefs& columns = window->columnDefs();
        columns.refresh();
        columns.show();
        // Selects the second row, so the column grid holds a current row when the window goes.
        columns.rowClicked(1);
        if (closed) {
            EXPECT_TRUE(window->close());
            // Closing only posts the deletion. Delivering deferred deletes here makes it happen
            // before the null check.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            delete window.data();
        }
        EXPECT_TRUE(window.isNull());
    }
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_P(QueryToolDb, OpenLoadsAStatementAndGrowsTheCaption)
{
    QTemporaryDir dir;
    // Both files use CRLF line breaks, which the loaded text is expected to hold as LF.
    for (const char* name : {"a.sql", "b.sql"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SELECT *\r\nFROM PATIENTS");
    }
    frmQuery window(prompter, sharedConn(), layout);
    // The empty third answer stands for a cancelled file dialog.
    prompter.answerFile(dir.filePath("a.sql")).answerFile(dir.filePath("b.sql")).answerFile({});
    window.openStatement();
    window.openStatement();
    window.openStatement(); // cancelled: nothing changes
    EXPECT_EQ(QString::fromUtf16(kQueryToolTitle), "Quendle Database Query Tool");
    // Each opened file's path is appended to the caption after a "-", so two opens give two paths.
    EXPECT_EQ(window.windowTitle(), QString::fromUtf16(kQueryToolTitle) + "-" + dir.filePath("a.sql") + "-" +
                                        dir.filePath("b.sql"));
    EXPECT_EQ(window.txtSQL->toPlainText(), "SELECT *\nFROM PATIENTS");
    EXPECT_FALSE(window.tool().hasResult()); // opening does not run

    // The file doesn't exist, so opening it reports a critical message.
    prompter.answerFile(dir.filePath("nothing.sql"));
    window.openStatement();
    EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);
}

TEST_P(QueryToolDb, SaveAsWindowEnablesTheEntriesOfTheChosenLayout)
{
    frmQuery window(prompter, sharedConn(), layout);
    frmSaveQuery save(window.tool(), prompter, &window);
    EXPECT_TRUE(save.optRecordType[1]->isChecked());
    EXPECT_FALSE(save.txtDelimiter->isEnabled());
    EXPECT_FALSE(save.cmdColumns->isEnabled());
    EXPECT_FALSE(save.cboRecordType->isEnabled());
    struct Case {
        int option;
        bool delimiter, columns, recordType;
    } cases[] = {{0, false, false, false}, {1, true, false, false}, {2, false, true, false}, {3, false, false, true}};
    // Clicking an option enables only its own entry: option 1 the delimiter, 2 the column button,
    // 3 the record type. Option 0 enables none.
    for (const Case& c : cases) {
        save.optRecordType[c.option]->click();
        EXPECT_EQ(save.txtDelimiter->isEnabled(), c.delimiter) << c.option;
        EXPECT_EQ(save.cmdColumns->isEnabled(), c.columns) << c.option;
        EXPECT_EQ(save.cboRecordType->isEnabled(), c.recordType) << c.option;
    }

    ASSERT_TRUE(window.tool().Run("SELECT PATIENTID, LastName FROM PATIENTS"));
    ASSERT_TRUE(window.tool().SetColumns());
    frmColumnDefs& defs = window.columnDefs();
    defs.refresh();
    // Loads the PATIENTID row into the edit boxes. Its seeded start is "1".
    defs.rowClicked(0);
    EXPECT_EQ(defs.txtStart->text(), "1");
    defs.txtStart->setText("90");
    // Writes the boxes back and sorts by start. A start of 90 now lies past LastName, so PATIENTID
    // moves to the end.
    defs.storeBoxes();
    // Sorted by start: the edited field is now last and stays the current row.
    EXPECT_EQ(window.tool().columns().back().fieldName.toUpper(), "PATIENTID");
    // Start is stored as text, exactly as typed.
    EXPECT_EQ(window.tool().columns().back().start, "90");
}

// TEST_P cases run only once the suite is instantiated, which this line does for the fixture.
QUENDLE_DB_TEST(QueryToolDb);


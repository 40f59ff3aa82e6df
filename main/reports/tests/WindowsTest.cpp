/*
 * Drives the case report, statuses and frequency windows against a test report database. The
 * report viewer is replaced, so each report a window would show is kept in shown, with its preview
 * mode in modes, and nothing is displayed. A second fixture opens the windows through the reports'
 * menu commands with an idle-while-asked prompter. It checks that a run holds off the idle log-out
 * while it works and that the log-out is due once the run is over. SetUp points the core state's
 * connections at the shared test connection, creates the reports tables and pins today's date;
 * TearDown undoes these roughly in reverse.
 */
#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/ProgramHooks.h"
#include "main/core/Today.h"
#include "main/reports/ReportViewer.h"
#include "main/reports/ReportsInstall.h"
#include "main/reports/frmCaseReport.h"
#include "main/reports/frmFrequency.h"
#include "main/reports/frmStatuses.h"
#include "main/reports/tests/ReportsFixture.h"
#include "main/shell/Commands.h"
#include "main/shell/testkit/IdleLogout.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/ui/WindowRegistry.h"
#include "testsupport/WhenModal.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace quendle;
using namespace quendle::reports;
using quendle::reports::testing::ReportsDb;

namespace {

// The windows on the program's connections, with the report database under a program folder of
// their own; the reports they would show are kept instead.
class ReportWindowsTest : public ReportsDb {
protected:
    void SetUp() override
    {
        // The base fixture runs first because tempPath and the shared connection come from it.
        ReportsDb::SetUp();
        // The program folder and its mdbs subfolder are made under the temporary path before
        // QUENDLE_HOME names it; the ASSERT stops SetUp if they cannot be made.
        ASSERT_TRUE(QDir(db().tempPath()).mkpath("home/mdbs"));
        qputenv("QUENDLE_HOME", (db().tempPath() + "/home").toUtf8());
        // Cleared before any field is set, so values from an earlier test cannot leak into this
        // one.
        core::resetCoreState();
        // Both connections are the test's connection, so the windows read the rows each test adds.
        core::coreState().gconMain = sharedConn();
        core::coreState().gconCatvals = sharedConn();
        // This name comes back in the captions checked below, lblRegistryName and lblHeader.
        core::coreState().gstrRegistryName = "Test Registry";
        // Creating the tables must not ask or tell anything; any message recorded by the prompter
        // fails the setup.
        CreateReportsTables(prompter);
        ASSERT_TRUE(prompter.messages().empty());
        // With today fixed at 2026-06-01, the frequency report's year labels are known in advance:
        // " 2026" for the current column and " 2021 and earlier" five years back.
        core::SetTodayForTesting(QDate(2026, 6, 1));
        // The real viewer is kept for TearDown. The replacement records each report and its mode
        // and returns no dialog.
        m_viewer = reportViewer();
        reportViewer() = [this](const report::ReportDefinition& r, QWidget*, report::PreviewMode mode) {
            shown.push_back(r);
            modes.push_back(mode);
            return static_cast<QPrintPreviewDialog*>(nullptr);
        };
    }
    void TearDown() override
    {
        // The viewer and the date are restored before the connections and the core state are torn
        // down.
        reportViewer() = m_viewer;
        core::SetTodayForTesting(std::nullopt);
        closeReportConnection();
        core::resetCoreState();
        qunsetenv("QUENDLE_HOME");
        ReportsDb::TearDown();
    }

    // Records every message a window raises, so tests can read lastMessage().
    ui::ScriptedPrompter prompter;
    // shown and modes grow together, one entry per report a window asked to show.
    std::vector<report::ReportDefinition> shown;
    std::vector<report::PreviewMode> modes;

private:
    ReportViewer m_viewer;
};

TEST_P(ReportWindowsTest, CaseReportWindow)
{
    // One abstract in 2024, the year the second run asks for.
    addAbstract("H1", "20240115", 101);
    frmCaseReport w(prompter);
    // The window's defaults: the first date option, the second sort option and Show All unchecked.
    EXPECT_TRUE(w.optDate[0]->isChecked());
    EXPECT_TRUE(w.optSortBy[1]->isChecked());
    EXPECT_FALSE(w.chkShowAll->isChecked());
    // A year with no abstracts gives no report and no message at all.
    w.txtYear->setText("1999");
    w.cmdReport_Click();
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(prompter.messages().empty());

    w.txtYear->setText("2024");
    w.chkShowAll->setChecked(true);
    w.cmdReport_Click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(modes[0], report::PreviewMode::Modal);
    // The report's data source has three rows for this one abstract.
    EXPECT_EQ(shown[0].dataSource().rowCount(), 3);
    EXPECT_EQ(shown[0].section("Section4").control("lblHosp").caption(), "Show All Hospitals");
    EXPECT_EQ(shown[0].section("Section4").control("lblRegistryName").caption(), "Test Registry");
    // The progress bar ends full after a successful run.
    EXPECT_EQ(w.ProgressBar1->value(), 100);
}

TEST_P(ReportWindowsTest, StatusWindow)
{
    // The fifth argument becomes the DateCreated checked at the end, shown as 01/05/2024.
    addAbstract("H1", "20240101", 101, 0, "20240105");
    frmStatuses w(prompter);
    // Each refused pair of dates with the exact message it must produce. An empty start, a
    // written-out date and impossible month or day values are invalid. A start after the end is
    // read as a range with nothing in it.
    const struct {
        const char* start;
        const char* end;
        const char* message;
    } refused[] = {{"", "01/31/2024", "Invalid date(s)! Please enter dates in mm/dd/yyyy format."},
                   {"January 1, 2024", "01/31/2024", "Invalid date(s)! Please enter dates in mm/dd/yyyy format."},
                   {"01/01/2024", "99/99/9999", "Invalid date(s)! Please enter dates in mm/dd/yyyy format."},
                   {"01/99/2024", "01/31/2024", "Invalid date(s)! Please enter dates in mm/dd/yyyy format."},
                   {"02/01/2024", "01/31/2024", "No imports found for the selected data range."}};
    for (const auto& r : refused) {
        w.txtStartDate->setText(r.start);
        w.txtEndDate->setText(r.end);
        w.cmdOk_Click();
        // Streaming the start text names the failing row in the test output.
        EXPECT_EQ(prompter.lastMessage().text(), r.message) << r.start;
        // Every refusal, including the empty-range one, is only Information.
        EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Information);
    }
    EXPECT_TRUE(shown.empty());

    // A short m/d/yy start is accepted. The range caption keeps both texts exactly as typed.
    w.txtStartDate->setText("1/1/24");
    w.txtEndDate->setText("01/31/2024");
    w.cmdOk_Click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(modes[0], report::PreviewMode::Modal);
    EXPECT_EQ(shown[0].section("Section4").control("lblDateRange").caption(), "1/1/24-01/31/2024");
    EXPECT_EQ(shown[0].dataSource().rowCount(), 1);
    EXPECT_EQ(shown[0].dataSource().value(0, "DateCreated").toString(), "01/05/2024");
}

TEST_P(ReportWindowsTest, FrequencyWindow)
{
    // One tumor with default values, enough for one state to give frequencies.
    addTumor({});
    frmFrequency w(prompter);
    // Form_Load fills the state list with three entries; the first two are checked by their
    // tab-separated code and name.
    w.Form_Load();
    ASSERT_EQ(w.lstStates->count(), 3);
    EXPECT_EQ(w.lstStates->item(0)->text(), "MI\tMichigan");
    EXPECT_EQ(w.lstStates->item(1)->text(), "OH\tOhio");

    // Nothing is selected yet, so the run stops at the question and shows no report.
    w.cmdOk_Click();
    EXPECT_EQ(prompter.lastMessage().text(), "Please select a state for computing county frequency");
    EXPECT_TRUE(shown.empty());

    // Row 1 is Ohio.
    w.lstStates->setCurrentRow(1);
    w.chkZeroSuppress->setChecked(true);
    w.cmdOk_Click();
    ASSERT_EQ(shown.size(), 1u);
    // Unlike the other two windows, the frequency report is shown modeless.
    EXPECT_EQ(modes[0], report::PreviewMode::Modeless);
    EXPECT_EQ(shown[0].section("Section6").control("lblCurrent").caption(), " 2026");
    EXPECT_EQ(shown[0].section("Section6").control("lblCurrentMinus5").caption(), " 2021 and earlier");
    EXPECT_EQ(shown[0].section("Section4").control("lblHeader").caption(), "Test Registry");
    // The wait box outlives the run: hidden, with its bar left at 100.
    ASSERT_TRUE(w.waitBox());
    EXPECT_FALSE(w.waitBox()->isVisible());
    EXPECT_EQ(w.waitBox()->ProgressBar1->value(), 100);

    // A failing run: the box, the wait box hidden, no report.
    conn().execute("UPDATE PATIENTS SET SEX = NULL");
    // With SEX Null for every patient, the computation fails part way. The report count stays at
    // one and the failure is told as Critical.
    w.cmdOk_Click();
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(prompter.lastMessage().text().startsWith(
        "Error occurred while computing frequencies. \n Error Description: Invalid use of Null\nError code: 94"));
    EXPECT_EQ(prompter.lastMessage().icon(), ui::Icon::Critical);
    // The failure path hides the wait box as the success path does.
    EXPECT_FALSE(w.waitBox()->isVisible());
}

// The reports' runs as the program's menu commands open them, with a person away for thirty
// minutes at each of their questions.
class ReportRunsIdleTest : public ReportWindowsTest {
protected:
    void SetUp() override
    {
        ReportWindowsTest::SetUp();
        // Cleared before installReports, so the registry holds only the handlers the reports add.
        core::MainCommands::clearHandlers();
        installReports();
        // Every question the program asks goes to the idle prompter from now on.
        ui::setPrompter(idle);
    }
    void TearDown() override
    {
        // The prompter and handlers are removed, and the program hooks reset, before the base
        // fixture restores the viewer and the date.
        ui::setPrompter(nullptr);
        core::MainCommands::clearHandlers();
        core::resetProgramHooks();
        ReportWindowsTest::TearDown();
    }
    // Shared so ui::setPrompter can hold it while the test still reads logoutDueAt from it.
    std::shared_ptr<core::testkit::IdleWhileAskedPrompter> idle =
        std::make_shared<core::testkit::IdleWhileAskedPrompter>();
};

// The run paints its wait box inside its transaction on the report database: the idle log-out
// does not strike at its first step nor while its failure is told, and is due once it is over.
TEST_P(ReportRunsIdleTest, AFrequencyRunHoldsOffTheIdleLogOut)
{
    addTumor({});
    // The menu handler opens the window; the registry then finds it by its name.
    core::MainCommands::handler("mnuFrequency")();
    // A QPointer, so the window's deletion on close can be seen at the end.
    QPointer<frmFrequency> w = static_cast<frmFrequency*>(ui::WindowRegistry::instance().find("frmFrequency"));
    ASSERT_TRUE(w);
    w->lstStates->setCurrentRow(1);
    std::optional<bool> dueAtFirstStep;
    // A zero-delay timer fires at the first event processing inside the run and records whether
    // the log-out was due at that moment.
    QTimer::singleShot(0, [&] { dueAtFirstStep = core::testkit::IdleLogoutDue(); });
    w->cmdOk->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(dueAtFirstStep, false);
    // Once the run has returned, the idle time that passed makes the log-out due.
    EXPECT_TRUE(core::testkit::IdleLogoutDue());

    conn().execute("UPDATE PATIENTS SET SEX = NULL");
    w->cmdOk->click();
    // logoutDueAt gives the due state seen when the failure message was asked.
    EXPECT_EQ(idle->logoutDueAt("Error occurred while computing frequencies."), false);
    EXPECT_FALSE(w->waitBox()->isVisible());
    EXPECT_TRUE(core::testkit::IdleLogoutDue());
    w->close();
    // Flushes deferred deletions, so a window deleted on close is really gone and the QPointer
    // reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
}

// The run lets window events run between filling casestatus and reading it back: the log-out
// waits until the report is made. The run has ended when the report shows; the window, and the
// report the person reads, wait for the person as questions do and hold the log-out off too.
TEST_P(ReportRunsIdleTest, AStatusRunHoldsOffTheIdleLogOutUntilItsReportIsMade)
{
    addAbstract("H1", "20240101", 101, 0, "20240105");
    std::optional<bool> dueAtFirstStep;
    std::optional<bool> runningAtTheReport;
    std::optional<bool> dueAtTheReport;
    // This viewer records, at the moment the report is handed over, whether a long job is running
    // and whether the log-out is due.
    reportViewer() = [&](const report::ReportDefinition& r, QWidget*, report::PreviewMode mode) {
        runningAtTheReport = core::LongJobGuard::running();
        dueAtTheReport = core::testkit::IdleLogoutDue();
        shown.push_back(r);
        modes.push_back(mode);
        return static_cast<QPrintPreviewDialog*>(nullptr);
    };
    // The status window is modal. This callback runs once it shows: it fills the dates, clicks OK
    // and then rejects, ending the modal loop so the menu handler returns.
    testsupport::WhenModal<QDialog> run([&](QDialog& d) {
        auto& w = static_cast<frmStatuses&>(d);
        w.txtStartDate->setText("01/01/2024");
        w.txtEndDate->setText("01/31/2024");
        QTimer::singleShot(0, [&] { dueAtFirstStep = core::testkit::IdleLogoutDue(); });
        w.cmdOk->click();
        w.reject();
    });
    // Blocks inside the modal window until the callback's reject.
    core::MainCommands::handler("mnuStatus")();
    // Confirms the modal window really appeared and the callback ran.
    ASSERT_TRUE(run.ran());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(dueAtFirstStep, false);
    // The long job has ended by the time the report is shown, yet the log-out is still not due
    // then.
    EXPECT_EQ(runningAtTheReport, false);
    EXPECT_EQ(dueAtTheReport, false);
    EXPECT_TRUE(core::testkit::IdleLogoutDue());
}

// Instantiates each fixture's parameterised tests through the project's database test macro.
QUENDLE_DB_TEST(ReportWindowsTest);
QUENDLE_DB_TEST(ReportRunsIdleTest);

} // namespace

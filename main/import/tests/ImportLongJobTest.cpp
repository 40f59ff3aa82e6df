#include "main/import/frmQndImport.h"
#include "main/import/frmSpecImport.h"
#include "main/import/tests/ImportFixture.h"
#include "main/shell/Commands.h"
#include "main/shell/testkit/IdleLogout.h"
#include "testsupport/WhenModal.h"

#include <QCheckBox>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::import;

namespace {

// The import windows as the program opens them, with a person who walks away at every question.
class ImportLongJobTest : public testkit::ImportReportDb {
protected:
    void SetUp() override
    {
        ImportReportDb::SetUp();
        conn().execute("INSERT INTO tblFnkParameters VALUES (-1, 0, 0, 0, 90, 60, 5, 0)");
        conn().execute("INSERT INTO tblQndParameters VALUES (0, -1, 0)");
        auto& s = core::coreState();
        s.gobjLayout = std::make_shared<dataobjects::NAACCRInfo>(*layout);
        s.gstrNAACCRVersion = layout->Version();
        s.gstrAppPath = home.path();
        idle = std::make_shared<core::testkit::IdleWhileAskedPrompter>();
        ui::setPrompter(idle);
        core::MainCommands::clearHandlers();
        installImportWindows();
    }
    void TearDown() override
    {
        core::MainCommands::clearHandlers();
        ImportReportDb::TearDown();
    }
    // Runs the command's window; work gets it once it is shown, then it is closed.
    template <typename Window>
    void run(const QString& command, const std::function<void(Window&)>& work)
    {
        testsupport::WhenModal<Window> shown([&](Window& w) {
            work(w);
            w.close();
        });
        core::MainCommands::handler(command)();
        EXPECT_TRUE(shown.ran());
    }
    std::shared_ptr<core::testkit::IdleWhileAskedPrompter> idle;
};

// The import holds the window and the main connection from its first question to its last: the
// idle log-out waits at each of them, also at "Confirm Import" with the file's rows written.
TEST_P(ImportLongJobTest, TheImportsQuestionsHoldOffTheIdleLogOut)
{
    const auto file = generate(3);
    const QString path = write(file.bytes);
    idle->answer(ui::Answer::Yes).answer(ui::Answer::Yes);
    run<frmQndImport>("cmdImportAbs", [&](frmQndImport& w) {
        w.AddFiles({path});
        w.chkMatch->setChecked(false);
        EXPECT_EQ(w.cmdImport_Click(), 0);
    });
    EXPECT_EQ(count("SELECT * FROM ABSTRACTS"), qint64(file.records.size()));
    EXPECT_EQ(idle->logoutDueAt("Abstracts will NOT be matched"), false);
    EXPECT_EQ(idle->logoutDueAt("Data from " + path), false);
    EXPECT_EQ(idle->logoutDueAt("Selected file(s) were successfully imported"), false);
    // With the window idle again the log-out is due as ever.
    EXPECT_TRUE(core::testkit::IdleLogoutDue());
}

TEST_P(ImportLongJobTest, TheSpecialImportsQuestionsHoldOffTheIdleLogOut)
{
    dataobjects::testkit::GeneratorOptions o;
    o.patients = 2;
    const QString path = write(dataobjects::testkit::generateSpecialFile(*layout, o, 'D').bytes, "d.txt");
    run<frmSpecImport>("mnuSpecImport", [&](frmSpecImport& w) {
        w.AddFile(path);
        w.cmdImport_Click(); // no project chosen
        w.lstProjects->item(1)->setSelected(true);
        w.cmdImport_Click();
    });
    EXPECT_EQ(count("SELECT * FROM PATIENTS"), 2);
    EXPECT_EQ(idle->logoutDueAt("You must assign abstracts to at least one default project"), false);
    EXPECT_EQ(idle->logoutDueAt("Import complete!"), false);
    EXPECT_TRUE(core::testkit::IdleLogoutDue());
}

QUENDLE_DB_TEST(ImportLongJobTest);

} // namespace

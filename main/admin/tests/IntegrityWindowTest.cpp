#include "main/admin/frmDBINTEG.h"
#include "main/admin/tests/AdminFixture.h"
#include "main/shell/testkit/IdleLogout.h"
#include "testsupport/WhenModal.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::admin;

class IntegrityWindowDb : public admin::testing::AdminDb {
protected:
    // Patients 1 (tumour 10, abstract 100) and 2 (an orphan), in a program folder of their own.
    void makeRegistry()
    {
        core::coreState().gstrAppPath = dir.path();
        conn().execute("CREATE TABLE PATIENTS (PatientID BIGINT PRIMARY KEY)");
        conn().execute(
            "CREATE TABLE MEDICALSUM (MedRefID BIGINT, PatientID BIGINT, SeqNumCentr VARCHAR(2), DxDate VARCHAR(8))");
        conn().execute("CREATE TABLE ABSTRACTS (AbsRefID BIGINT, PatientID BIGINT, SeqNumCentr VARCHAR(2), "
                       "DxDate VARCHAR(8), Status1 INTEGER, PROJECT1 SMALLINT)");
        conn().execute("INSERT INTO PROJECTS (PROJECTID, PROJECTTYPE) VALUES (1, 1)");
        conn().execute("INSERT INTO PATIENTS VALUES (1), (2)");
        conn().execute("INSERT INTO MEDICALSUM VALUES (10, 1, '00', '20200101')");
        conn().execute("INSERT INTO ABSTRACTS VALUES (100, 1, '00', '20200101', 100, -1)");
    }
    QTemporaryDir dir;
};

TEST_P(IntegrityWindowDb, RunShowsResultsAndWritesTheReport)
{
    makeRegistry();
    frmDBINTEG w(conn(), prompter);
    w.show();
    EXPECT_EQ(w.windowTitle(), "Quendle    Database Integrity Check");
    EXPECT_EQ(w.SSPanel1->text(), "Ready");
    ASSERT_TRUE(w.cmdRunCheck_Click());
    EXPECT_EQ(w.txtPatients->text(), "2");
    EXPECT_EQ(w.txtPatOrphs->text(), "1");
    EXPECT_EQ(w.txtAbsCan->text(), "1");
    EXPECT_EQ(w.orphans->stringList(), QStringList({"  PAT  2"}));
    EXPECT_EQ(w.SSPanel1->text(), "Integrity check is finished.");
    EXPECT_TRUE(w.cmdViewReport->isEnabled());
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath("EXPORTS/INTEGCHK.TXT")));

    // A second run shows the same, not appended.
    ASSERT_TRUE(w.cmdRunCheck_Click());
    EXPECT_EQ(w.orphans->stringList().size(), 1);

    // A failed run reports and leaves the report button off.
    conn().execute("UPDATE MEDICALSUM SET DxDate = '0500'");
    EXPECT_FALSE(w.cmdRunCheck_Click());
    EXPECT_TRUE(prompter.lastMessage().text().endsWith("PatientID: 1 MedRefID: 10"));
    EXPECT_FALSE(w.cmdViewReport->isEnabled());
    // What it found before the failure stays on screen, with the status of the failed step.
    EXPECT_EQ(w.orphans->stringList(), QStringList({"  PAT  2"}));
    EXPECT_EQ(w.txtPatOrphs->text(), "1");
    EXPECT_EQ(w.txtPatCan->text(), "1");
    EXPECT_EQ(w.SSPanel1->text(), "Checking Cancer >> Patient Table links");
}

TEST_P(IntegrityWindowDb, RefusedWithoutTheRight)
{
    addUser("VWR", "VIEWER ONLY", {0, 0, -1, 0, 0});
    signOnAs("VWR");
    frmDBINTEG w(conn(), prompter);
    EXPECT_FALSE(w.cmdRunCheck_Click());
    EXPECT_EQ(prompter.lastMessage().title(), "Access Denied");
}

// The check holds the main connection while it walks the tables and paints its counts: the idle
// log-out waits until the run has ended, also while its failure is told.
TEST_P(IntegrityWindowDb, TheRunHoldsOffTheIdleLogOut)
{
    makeRegistry();
    auto idle = std::make_shared<core::testkit::IdleWhileAskedPrompter>();
    ui::setPrompter(idle);
    std::optional<bool> dueWhileRunning;
    testsupport::WhenModal<frmDBINTEG> shown([&](frmDBINTEG& w) {
        // Taken at the first repaint of the run.
        QTimer::singleShot(0, [&] { dueWhileRunning = core::testkit::IdleLogoutDue(); });
        w.cmdRunCheck->click();
        conn().execute("UPDATE MEDICALSUM SET DxDate = '0500'");
        w.cmdRunCheck->click();
        w.reject();
    });
    frmDBINTEG::Open(nullptr);
    ui::setPrompter(nullptr);
    ASSERT_TRUE(shown.ran());
    EXPECT_EQ(dueWhileRunning, false);
    ASSERT_FALSE(idle->waits().empty());
    EXPECT_TRUE(idle->waits().back().text.endsWith("PatientID: 1 MedRefID: 10"));
    EXPECT_FALSE(idle->waits().back().logoutDue);
    EXPECT_TRUE(core::testkit::IdleLogoutDue());
}

QUENDLE_DB_TEST(IntegrityWindowDb);

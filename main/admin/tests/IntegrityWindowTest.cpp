#include "main/admin/frmDBINTEG.h"
#include "main/admin/tests/AdminFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::admin;

class IntegrityWindowDb : public admin::testing::AdminDb {};

TEST_P(IntegrityWindowDb, RunShowsResultsAndWritesTheReport)
{
    QTemporaryDir dir;
    core::coreState().gstrAppPath = dir.path();
    conn().execute("CREATE TABLE PATIENTS (PatientID BIGINT PRIMARY KEY)");
    conn().execute("CREATE TABLE MEDICALSUM (MedRefID BIGINT, PatientID BIGINT, SeqNumCentr VARCHAR(2), DxDate VARCHAR(8))");
    conn().execute("CREATE TABLE ABSTRACTS (AbsRefID BIGINT, PatientID BIGINT, SeqNumCentr VARCHAR(2), DxDate VARCHAR(8), "
                   "Status1 INTEGER, PROJECT1 SMALLINT)");
    conn().execute("INSERT INTO PROJECTS (PROJECTID, PROJECTTYPE) VALUES (1, 1)");
    conn().execute("INSERT INTO PATIENTS VALUES (1), (2)");
    conn().execute("INSERT INTO MEDICALSUM VALUES (10, 1, '00', '20200101')");
    conn().execute("INSERT INTO ABSTRACTS VALUES (100, 1, '00', '20200101', 100, -1)");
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

QUENDLE_DB_TEST(IntegrityWindowDb);

/*
 * Checks merge-log lookups against two titled merge runs and five log rows for run 1. The rows
 * have dispositions 1 to 5 and link registry IDs 10 to 14 with source IDs 110 to 114. MergeRuns
 * lists the runs, CasesByDisposition returns the registry IDs of one run and disposition, and
 * DescribeMergedCase turns one row into a sentence. The frmMergeLog window is then driven through
 * the same lookups.
 */
#include "main/admin/MergeLog.h"
#include "main/admin/tests/AdminFixture.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::admin;

class MergeLogDb : public admin::testing::AdminDb {
protected:
    void SetUp() override
    {
        AdminDb::SetUp();
        conn().execute("INSERT INTO MergeTitle (MergeID, MergeTitle) VALUES (1, 'North merge'), (2, 'South merge')");
        conn().execute("INSERT INTO MergeLog VALUES (1, 1, 10, 110), (1, 2, 11, 111), (1, 3, 12, 112), (1, 4, 13, 113), "
                       "(1, 5, 14, 114)");
    }
};

TEST_P(MergeLogDb, RunsCasesAndSentences)
{
    const auto runs = MergeRuns(conn());
    ASSERT_EQ(runs.size(), 2u);
    // Disposition 2 of run 1 has only the row with registry ID 11.
    EXPECT_EQ(CasesByDisposition(conn(), prompter, 1, 2), std::vector<std::int64_t>{11});
    // Run 2 has no rows, so nothing is returned and the prompter shows a message.
    EXPECT_FALSE(CasesByDisposition(conn(), prompter, 2, 1));
    EXPECT_EQ(prompter.lastMessage().text(), "No entries found for current search.");
    EXPECT_EQ(*DescribeMergedCase(conn(), prompter, 1, "10"),
              "Registry Database CaseID 10 REPLACED by Source Database CaseID 110.");
    // The true flag looks the case up by source ID, 112, instead of registry ID.
    EXPECT_EQ(*DescribeMergedCase(conn(), prompter, 1, "112", true),
              "Source Database CaseID 112 CREATED as a new case in Registry Database with CaseID 12.");
    EXPECT_EQ(*DescribeMergedCase(conn(), prompter, 1, "13"),
              "Source Database CaseID 113 transfered to the PENDING system in the Registry Database.");
    // Disposition 5 produces an empty sentence, which still counts as found.
    EXPECT_TRUE(DescribeMergedCase(conn(), prompter, 1, "14")->isEmpty());
    const std::size_t before = prompter.messages().size();
    EXPECT_FALSE(DescribeMergedCase(conn(), prompter, 1, "1.5"));
    EXPECT_FALSE(DescribeMergedCase(conn(), prompter, 1, "10 OR 1=1"));
    // Each of the two IDs that are not whole numbers gives no sentence and one message.
    EXPECT_EQ(prompter.messages().size(), before + 2);
    EXPECT_EQ(prompter.lastMessage().text(), "No details found for selected case.");
}

TEST_P(MergeLogDb, AtMostTwoThousandCases)
{
    conn().execute("DELETE FROM MergeLog");
    QStringList rows;
    for (int i = 0; i < 2001; ++i)
        rows << QString("(2, 1, %1, %1)").arg(i);
    conn().execute("INSERT INTO MergeLog VALUES " + rows.join(", "));
    // 2001 matching rows return only 2000 IDs.
    EXPECT_EQ(CasesByDisposition(conn(), prompter, 2, 1)->size(), 2000u);
}

QUENDLE_DB_TEST(MergeLogDb);

#include "main/admin/frmMergeLog.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

TEST_P(MergeLogDb, WindowSearchesAndLooksUp)
{
    frmMergeLog w(conn(), prompter);
    w.show();
    ASSERT_EQ(w.lstMerge->count(), 2);
    EXPECT_EQ(w.cboType->currentIndex(), -1);
    w.lstMerge->setCurrentRow(0);
    emit w.lstMerge->itemClicked(w.lstMerge->item(0));
    // Picking a run does nothing until a search type is chosen, and shows no message.
    EXPECT_EQ(w.lstResults->count(), 0); // no search type yet
    EXPECT_TRUE(prompter.messages().empty());
    w.cboType->setCurrentIndex(2);
    // Index 2 brings up the CREATED row of run 1, whose sentence is checked below.
    emit w.cboType->activated(2);
    ASSERT_EQ(w.lstResults->count(), 1);
    w.lstResults->setCurrentRow(0);
    emit w.lstResults->itemClicked(w.lstResults->item(0));
    EXPECT_EQ(w.lblDesc->text(), "Source Database CaseID 112 CREATED as a new case in Registry Database with CaseID 12.");
    w.optNew->setChecked(true);
    QTest::keyClicks(w.txtID, "11a0");
    // The ID box drops the letter, leaving 110. With optNew checked, Return looks 110 up as a
    // source ID, which maps to registry case 10.
    EXPECT_EQ(w.txtID->text(), "110");
    QTest::keyClick(w.txtID, Qt::Key_Return);
    EXPECT_EQ(w.lblDesc->text(), "Registry Database CaseID 10 REPLACED by Source Database CaseID 110.");
}

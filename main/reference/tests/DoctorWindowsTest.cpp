#include "main/core/DataServices.h"
#include "main/reference/DoctorWindows.h"
#include "main/reference/tests/ReferenceFixture.h"
#include "platform/db/NulText.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace quendle;
using namespace quendle::reference;

class DoctorWindowsDb : public reference::testing::ReferenceWithMainDb {
protected:
    void SetUp() override
    {
        ReferenceWithMainDb::SetUp();
        conn().execute("INSERT INTO USERS (USERID, NAME, EDITOR, TABLEEDITOR) VALUES ('EDT', 'EDITOR', -1, -1)");
        core::coreState().gconMain = sharedConn();
        core::coreState().gstrUserID = "EDT";
        core::DataServices().setUserID("EDT");
        conn().execute("INSERT INTO DOCTORQUERY (DOCID, LASTNAME, FIRSTNAME, CITY) VALUES ('77', 'HARRIS', 'JO', 'AVON')");
    }
    void TearDown() override
    {
        gstrSelectedDoctorID().clear();
        ReferenceWithMainDb::TearDown();
    }
    ui::ScriptedPrompter prompter;
};

TEST_P(DoctorWindowsDb, SearchThenUpdateOpensTheDoctor)
{
    QString shownId, shownCity;
    {
        frmDocSearch search(conn(), prompter);
        search.show();
        search.openDoctorWindow = [&](QWidget*) {
            frmDoctor doctor(conn(), conn(), prompter);
            doctor.show();
            shownId = doctor.txtID->text();
            shownCity = doctor.boxes[5]->text();
        };
        search.cmdUpdate->click();
        EXPECT_EQ(prompter.lastMessage().text(), "You need to search and select a doctor to UPDATE");
        QTest::keyClicks(search.txtNamex, "arr");
        QTest::keyClick(search.txtNamex, Qt::Key_Return);
        EXPECT_EQ(search.lblQueryStatus->text(), "1 Doctor found.");
        ASSERT_EQ(search.lstResults->topLevelItemCount(), 1);
        EXPECT_EQ(search.lstResults->topLevelItem(0)->text(1), "HARRIS, JO");
        search.cmdUpdate->click();
        EXPECT_EQ(gstrSelectedDoctorID(), "77");
    }
    EXPECT_EQ(shownId, "77");
    EXPECT_EQ(shownCity, "AVON");
    EXPECT_EQ(gstrSelectedDoctorID(), "0");
}

// A NUL character cannot be searched for on PostgreSQL: the search and find boxes refuse it on
// both engines before any query.
TEST_P(DoctorWindowsDb, ANulCharacterInASearchBoxIsRefused)
{
    const QString nul = QString("77") + QChar(0);
    frmDocSearch search(conn(), prompter);
    for (QLineEdit* box : {search.txtNamex, search.txtCaseID}) {
        prompter.clear();
        box->setText(nul);
        search.cmdRetrieve->click();
        ASSERT_EQ(prompter.messages().size(), 1u);
        EXPECT_EQ(prompter.lastMessage().text(), db::nulTextRefusal());
        EXPECT_EQ(prompter.lastMessage().title(), "Search A Doctor");
        box->clear();
    }
    frmDoctor doctor(conn(), conn(), prompter);
    prompter.clear();
    doctor.txtID->setText(nul);
    doctor.cmdFind->click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().text(), db::nulTextRefusal());
    EXPECT_TRUE(doctor.boxes[5]->text().isEmpty());
}

TEST_P(DoctorWindowsDb, DoctorWindowAddsAndRefusesWithoutTheRight)
{
    frmDoctor w(conn(), conn(), prompter);
    w.show();
    QTest::keyClicks(w.txtID, "12a3");
    EXPECT_EQ(w.txtID->text(), "123");
    QTest::keyClicks(w.boxes[0], "lee");
    EXPECT_EQ(w.boxes[0]->text(), "LEE");
    w.boxes[1]->setText("AL");
    w.boxes[2]->setText("DR LEE");
    w.cmdAdd->click();
    EXPECT_EQ(prompter.lastMessage().text(), "New doctor has been successfully added.");
    EXPECT_EQ(conn().scalar("SELECT LASTNAME FROM DOCTORQUERY WHERE DOCID = '123'").toString(), "LEE");

    conn().execute("UPDATE USERS SET EDITOR = 0");
    frmDocSearch search(conn(), prompter);
    search.cmdRetrieve_Click();
    search.cmdUpdate_Click();
    EXPECT_EQ(prompter.lastMessage().title(), "Access Denied");
}

QUENDLE_DB_TEST(DoctorWindowsDb);

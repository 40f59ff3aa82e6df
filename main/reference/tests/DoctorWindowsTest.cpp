#include "main/core/DataServices.h"
#include "main/reference/DoctorWindows.h"
#include "main/reference/tests/ReferenceFixture.h"
#include "platform/db/NulText.h"
#include "platform/ui/ScriptedPrompter.h"
#include "main/core/testkit/AnotherProgramsTransaction.h"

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

// Change Info as the window runs it: the clerk finds doctor 77 and types another city while another
// user changes or deletes the doctor. The change goes only over the row as Find read it: another
// user's change refuses it plainly, keeps theirs and shows the doctor as stored now, so that a second
// Change Info writes over what the clerk has seen; a deletion is said plainly and the boxes stay. A
// column the window does not write (NAMEX) is not the clerk's, and nobody acting saves as before.
TEST_P(DoctorWindowsDb, ChangeInfoWritesOnlyOverTheDoctorAsFound)
{
    scriptPrompts(); // a failure a window reports comes in a scripted box
    const struct Road {
        const char* name;
        const char* theirs;
        const char* message;
        const char* firstName; // stored afterwards; none: no row
        const char* city;
        const char* shownFirstName; // in the boxes afterwards
        const char* shownCity;
    } roads[] = {
        {"nobody acting", nullptr, "Doctor contents have been successfully updated.", "JO", "BATH", "JO", "BATH"},
        {"the name list's column", "UPDATE DOCTORQUERY SET NAMEX = 'HARRIS JO' WHERE DOCID = '77'",
         "Doctor contents have been successfully updated.", "JO", "BATH", "JO", "BATH"},
        {"another column changed", "UPDATE DOCTORQUERY SET FIRSTNAME = 'JOE' WHERE DOCID = '77'",
         "Doctor ID 77 was changed by another user since it was found.  Nothing was saved.", "JOE", "AVON", "JOE",
         "AVON"},
        {"the same column changed", "UPDATE DOCTORQUERY SET CITY = 'YORK' WHERE DOCID = '77'",
         "Doctor ID 77 was changed by another user since it was found.  Nothing was saved.", "JO", "YORK", "JO",
         "YORK"},
        {"a second row added", "INSERT INTO DOCTORQUERY (DOCID, LASTNAME, FIRSTNAME) VALUES ('77', 'KING', 'AL')",
         "Doctor ID 77 was changed by another user since it was found.  Nothing was saved.", "JO", "AVON", "JO",
         "AVON"},
        {"deleted", "DELETE FROM DOCTORQUERY WHERE DOCID = '77'",
         "Doctor ID 77 was deleted by another user since it was found.  Nothing was saved.", nullptr, nullptr, "JO",
         "BATH"},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        conn().execute("DELETE FROM DOCTORQUERY");
        conn().execute("INSERT INTO DOCTORQUERY (DOCID, LASTNAME, FIRSTNAME, CITY) VALUES ('77', 'HARRIS', 'JO', 'AVON')");
        frmDoctor w(conn(), conn(), prompter);
        w.txtID->setText("77");
        w.cmdFind->click();
        w.boxes[5]->setText("BATH");
        if (road.theirs)
            anotherUser().mainConnection()->execute(road.theirs);
        prompter.clear();
        prompter.answer(ui::Answer::OK);
        w.cmdEdit->click();
        EXPECT_EQ(core::testing::messageTexts(prompter).value(1), road.message);
        const QString first = "SELECT FIRSTNAME, CITY FROM DOCTORQUERY WHERE DOCID = '77' AND LASTNAME = 'HARRIS' "
                              "AND FIRSTNAME IS NOT NULL";
        if (road.firstName) {
            EXPECT_EQ(conn().scalar(first).toString(), road.firstName);
            EXPECT_EQ(conn().scalar("SELECT CITY FROM DOCTORQUERY WHERE LASTNAME = 'HARRIS'").toString(), road.city);
        } else {
            EXPECT_EQ(conn().count("SELECT 1 FROM DOCTORQUERY"), 0);
        }
        EXPECT_EQ(w.txtID->text(), "77");
        EXPECT_EQ(w.boxes[1]->text(), road.shownFirstName);
        EXPECT_EQ(w.boxes[5]->text(), road.shownCity);

        if (road.theirs && road.firstName && QString(road.message).contains("changed")) {
            // Now that the clerk sees theirs, the change goes through over it.
            w.boxes[5]->setText("BATH");
            prompter.clear();
            prompter.answer(ui::Answer::OK);
            w.cmdEdit->click();
            EXPECT_EQ(prompter.lastMessage().text(), "Doctor contents have been successfully updated.");
            EXPECT_EQ(conn().count("SELECT 1 FROM DOCTORQUERY WHERE CITY = 'BATH'"), conn().count("SELECT 1 FROM DOCTORQUERY"));
        }
    }
}

// Another program adds the identifier while the clerk's Add is on its way, or deletes the doctor
// while the clerk's Delete is: the add stores no second row and says the doctor exists; the delete
// deleted nothing and does not say it was done.
TEST_P(DoctorWindowsDb, AddAndDeleteStandOnTheRowAsItIsWhenTheyWrite)
{
    scriptPrompts(); // a failure a window reports comes in a scripted box
    frmDoctor w(conn(), conn(), prompter);
    w.txtID->setText("88");
    w.boxes[0]->setText("LEE");
    w.boxes[1]->setText("AL");
    w.boxes[2]->setText("DR LEE");
    {
        core::testing::AnotherProgramsTransaction theirs(db().connectionString(),
                                                         {"INSERT INTO DOCTORQUERY (DOCID, LASTNAME) VALUES ('88', 'KING')"},
                                                         std::chrono::milliseconds(2000));
        w.cmdAdd->click();
    }
    EXPECT_EQ(prompter.lastMessage().text(), "Doctor already exists.");
    EXPECT_EQ(conn().count("SELECT 1 FROM DOCTORQUERY WHERE DOCID = '88'"), 1);
    EXPECT_EQ(conn().scalar("SELECT LASTNAME FROM DOCTORQUERY WHERE DOCID = '88'").toString(), "KING");

    w.txtID->setText("77");
    prompter.clear();
    prompter.answer(ui::Answer::OK);
    {
        core::testing::AnotherProgramsTransaction theirs(db().connectionString(),
                                                         {"DELETE FROM DOCTORQUERY WHERE DOCID = '77'"},
                                                         std::chrono::milliseconds(2000));
        w.cmdDelete->click();
    }
    EXPECT_EQ(core::testing::messageTexts(prompter).value(1), "Doctor ID 77 was deleted by another user.  Delete cancelled.");
    EXPECT_EQ(w.txtID->text(), "77");
}

QUENDLE_DB_TEST(DoctorWindowsDb);

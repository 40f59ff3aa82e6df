#include "main/core/DataServices.h"
#include "main/reference/frmHospital.h"
#include "main/reference/tests/ReferenceFixture.h"
#include "platform/db/NulText.h"
#include "platform/ui/ScriptedPrompter.h"
#include "main/core/testkit/AnotherProgramsTransaction.h"
#include "testsupport/KeyboardLists.h"
#include "testsupport/ListColumns.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <iterator>

using namespace quendle;
using namespace quendle::reference;

class HospitalWindowDb : public reference::testing::ReferenceWithMainDb {
protected:
    ui::ScriptedPrompter prompter;
};

TEST_P(HospitalWindowDb, AddFindChangeDelete)
{
    frmHospital w(conn(), conn(), prompter);
    w.show();
    EXPECT_EQ(w.lstHosp->count(), 0);
    w.txtID->setText("12");
    w.txtName->setText("NORTH HOSPITAL");
    w.txtContactName->setText("ANN");
    prompter.answer(ui::Answer::Yes);
    w.cmdAdd->click();
    ASSERT_EQ(w.lstHosp->count(), 1);
    EXPECT_TRUE(w.lstHosp->currentItem()->isSelected());
    EXPECT_EQ(w.txtID->text(), "000000000000012");
    EXPECT_EQ(w.txtContactName->text(), "ANN");

    w.cmdClear->click();
    w.txtID->setText("12");
    w.cmdFind->click();
    EXPECT_EQ(w.txtName->text(), "NORTH HOSPITAL");
    w.txtName->setText("NORTH MEDICAL");
    prompter.answer(ui::Answer::OK).answer(ui::Answer::No);
    w.cmdEdit->click();
    EXPECT_EQ(conn().scalar("SELECT label FROM HOSPCODES").toString(), "NORTH MEDICAL");

    prompter.answer(ui::Answer::OK);
    w.cmdDelete->click();
    EXPECT_EQ(w.lstHosp->count(), 0);
    EXPECT_TRUE(w.txtID->text().isEmpty());
    w.cmdEdit->click();
    EXPECT_EQ(prompter.lastMessage().text(), "Please select a hospital from the list first.");
}

TEST_P(HospitalWindowDb, ANulCharacterInTheFindBoxIsRefused)
{
    frmHospital w(conn(), conn(), prompter);
    w.txtID->setText(QString("12") + QChar(0));
    w.cmdFind->click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.lastMessage().text(), db::nulTextRefusal());
    EXPECT_EQ(prompter.lastMessage().title(), "Hospitals");
}

// The boxes show the hospital the list shows chosen, however the user chose it: a click, the
// arrow, Home and End keys, a typed first letter. A change then writes that hospital.
TEST_P(HospitalWindowDb, DetailsFollowTheKeyboard)
{
    for (const auto& [code, name] : {std::pair{"1", "ALPHA"}, {"2", "BETA"}, {"3", "GAMMA"}, {"4", "DELTA"}})
        conn().execute("INSERT INTO HOSPCODES (value, label) VALUES (?, ?)", {QString(code), QString(name)});
    frmHospital w(conn(), conn(), prompter);
    ASSERT_TRUE(testsupport::focusList(&w, w.lstHosp));
    const auto row = [&](const char* name) { return w.lstHosp->findItems(name, Qt::MatchStartsWith).front(); };
    QTest::mouseClick(w.lstHosp->viewport(), Qt::LeftButton, {}, w.lstHosp->visualItemRect(row("ALPHA")).center());
    EXPECT_EQ(w.txtName->text(), "ALPHA");
    const struct {
        Qt::Key key;
        const char* typed;
        const char* shown;
    } steps[] = {{Qt::Key_Down, "", "BETA"},
                 {Qt::Key_End, "", "GAMMA"},
                 {Qt::Key_Home, "", "ALPHA"},
                 {Qt::Key_unknown, "d", "DELTA"},
                 {Qt::Key_Up, "", "BETA"}};
    for (const auto& step : steps) {
        if (*step.typed)
            QTest::keyClicks(w.lstHosp, step.typed);
        else
            QTest::keyClick(w.lstHosp, step.key);
        EXPECT_EQ(w.txtName->text(), step.shown);
        EXPECT_EQ(w.lstHosp->currentItem(), row(step.shown));
    }
    EXPECT_EQ(w.txtID->text().toInt(), 2);

    w.txtName->setText("BETA CENTER");
    prompter.answer(ui::Answer::OK).answer(ui::Answer::No);
    w.cmdEdit->click();
    EXPECT_EQ(conn().scalar("SELECT label FROM HOSPCODES WHERE value = '2'").toString(), "BETA CENTER");
    EXPECT_EQ(conn().scalar("SELECT label FROM HOSPCODES WHERE value = '1'").toString(), "ALPHA");
}

// A drag from one hospital to another shows the one it ends on, as a click on it would.
TEST_P(HospitalWindowDb, ADragShowsTheHospitalItEndsOn)
{
    for (const auto& [code, name] : {std::pair{"1", "ALPHA"}, {"2", "BETA"}, {"3", "GAMMA"}})
        conn().execute("INSERT INTO HOSPCODES (value, label) VALUES (?, ?)", {QString(code), QString(name)});
    frmHospital w(conn(), conn(), prompter);
    ASSERT_TRUE(testsupport::focusList(&w, w.lstHosp));
    const auto middleOf = [&](const char* name) {
        return w.lstHosp->visualItemRect(w.lstHosp->findItems(name, Qt::MatchStartsWith).front()).center();
    };
    QTest::mousePress(w.lstHosp->viewport(), Qt::LeftButton, {}, middleOf("ALPHA"));
    QTest::mouseMove(w.lstHosp->viewport(), middleOf("BETA"));
    QTest::mouseMove(w.lstHosp->viewport(), middleOf("GAMMA"));
    QTest::mouseRelease(w.lstHosp->viewport(), Qt::LeftButton, {}, middleOf("GAMMA"));
    EXPECT_EQ(w.lstHosp->currentItem()->text().left(5), "GAMMA");
    EXPECT_EQ(w.txtName->text(), "GAMMA");
    EXPECT_EQ(w.txtID->text().toInt(), 3);
}

// Names of many widths beside codes of every length the table allows: as the list draws them,
// every code starts in one column, clear of the longest name, and shows whole.
TEST_P(HospitalWindowDb, TheCodesStandInOneColumn)
{
    const std::pair<const char*, const char*> rows[] = {
        {"1", "A"},
        {"13", "UNIVERSITY HOSPITAL"},
        {"134", "NORTH"},
        {"100000000000012", "SAINT MARY'S REGIONAL MEDICAL CENTER INC"}, // 40 characters
        {"123456789012345", "WESTERN WASHINGTON MEMORIAL HOSPITAL"},
        {"1234567", "VALLEY MEDICAL CENTER"},
    };
    for (const auto& [code, name] : rows)
        conn().execute("INSERT INTO HOSPCODES (value, label) VALUES (?, ?)", {QString(code), QString(name)});
    frmHospital w(conn(), conn(), prompter);
    w.show();
    QListWidget* list = w.lstHosp;
    ASSERT_EQ(list->count(), int(std::size(rows)));
    int column = -1;
    int widestName = -1;
    const std::vector<testsupport::DrawnEntry> drawn = testsupport::DrawnEntries(list);
    for (int i = 0; i < list->count(); ++i) {
        SCOPED_TRACE(list->item(i)->text().toStdString());
        const testsupport::DrawnEntry& d = drawn[std::size_t(i)];
        ASSERT_GE(d.codeLeft, 0);
        ASSERT_GE(d.nameRight, 0);
        if (column < 0)
            column = d.codeLeft;
        EXPECT_EQ(d.codeLeft, column); // every code begins with 1: its first mark is at one spot
        EXPECT_LT(d.codeRight, list->viewport()->width() - 1);
        widestName = std::max(widestName, d.nameRight);
    }
    EXPECT_LT(widestName, column);
}

// Change Info as the window runs it: the clerk shows hospital 12 and types another contact while
// another user changes or deletes the hospital. The change goes only over the row as the window
// showed it: another user's change refuses it plainly, keeps theirs and shows the hospital as stored
// now (the list too), so that a second Change Info writes over what the clerk has seen; a deletion
// is said plainly and the list no longer shows it. A column the window does not show is not the
// clerk's, and nobody acting saves as before.
TEST_P(HospitalWindowDb, ChangeInfoWritesOnlyOverTheHospitalAsShown)
{
    scriptPrompts(); // a failure a window reports comes in a scripted box
    const struct Road {
        const char* name;
        const char* theirs;
        const char* refusal; // none: saved
        const char* label;   // stored afterwards; none: no row
        const char* contact;
        const char* shownName; // in the boxes afterwards
        const char* shownContact;
    } roads[] = {
        {"nobody acting", nullptr, nullptr, "NORTH HOSPITAL", "BOB", "NORTH HOSPITAL", "BOB"},
        {"a column the window does not show", "UPDATE HOSPCODES SET FacilityType = '2' WHERE value = '12'", nullptr,
         "NORTH HOSPITAL", "BOB", "NORTH HOSPITAL", "BOB"},
        {"the phone changed", "UPDATE HOSPCODES SET Phone = '999' WHERE value = '12'",
         "Hospital ID 12 was changed by another user since it was shown.  Nothing was saved.", "NORTH HOSPITAL", "ANN",
         "NORTH HOSPITAL", "ANN"},
        {"renamed", "UPDATE HOSPCODES SET label = 'NORTH MEDICAL' WHERE value = '12'",
         "Hospital ID 12 was changed by another user since it was shown.  Nothing was saved.", "NORTH MEDICAL", "ANN",
         "NORTH MEDICAL", "ANN"},
        {"deleted", "DELETE FROM HOSPCODES WHERE value = '12'",
         "Hospital ID 12 was deleted by another user since it was shown.  Nothing was saved.", nullptr, nullptr,
         "NORTH HOSPITAL", "BOB"},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        conn().execute("DELETE FROM HOSPCODES");
        conn().execute("INSERT INTO HOSPCODES (value, label, ContactName, Phone) VALUES ('12', 'NORTH HOSPITAL', 'ANN', '555')");
        frmHospital w(conn(), conn(), prompter);
        w.txtID->setText("12");
        w.cmdFind->click();
        ASSERT_EQ(w.txtName->text(), "NORTH HOSPITAL");
        w.txtContactName->setText("BOB");
        if (road.theirs)
            anotherUser().mainConnection()->execute(road.theirs);
        prompter.clear();
        prompter.answer(ui::Answer::OK);
        if (!road.refusal)
            prompter.answer(ui::Answer::No);
        w.cmdEdit->click();
        EXPECT_EQ(core::testing::messageTexts(prompter).value(1),
                  road.refusal ? road.refusal : "Editing was successful.  Do you wish to refresh the hospital list?");
        EXPECT_EQ(prompter.pendingAnswers(), 0u);
        if (road.label) {
            EXPECT_EQ(conn().scalar("SELECT label FROM HOSPCODES WHERE value = '12'").toString(), road.label);
            EXPECT_EQ(conn().scalar("SELECT ContactName FROM HOSPCODES WHERE value = '12'").toString(), road.contact);
        } else {
            EXPECT_EQ(conn().count("SELECT 1 FROM HOSPCODES"), 0);
        }
        EXPECT_EQ(w.txtName->text(), road.shownName);
        EXPECT_EQ(w.txtContactName->text(), road.shownContact);
        EXPECT_EQ(w.lstHosp->count(), road.label ? 1 : 0);
        if (road.label) {
            EXPECT_TRUE(w.lstHosp->item(0)->text().startsWith(road.label));
        }

        if (road.refusal && road.label) {
            // Now that the clerk sees theirs, the change goes through over it.
            w.txtContactName->setText("BOB");
            prompter.clear();
            prompter.answer(ui::Answer::OK).answer(ui::Answer::No);
            w.cmdEdit->click();
            EXPECT_EQ(prompter.lastMessage().text(), "Editing was successful.  Do you wish to refresh the hospital list?");
            EXPECT_EQ(conn().scalar("SELECT ContactName FROM HOSPCODES WHERE value = '12'").toString(), "BOB");
        }
    }
}

// Another program adds a hospital of the same name in other letter case while the clerk's Add is
// on its way, or deletes the hospital while the clerk's Delete is: the add stores no second
// hospital of that name and says so; the delete deleted nothing and says that another user did.
TEST_P(HospitalWindowDb, AddAndDeleteStandOnTheTableAsItIsWhenTheyWrite)
{
    scriptPrompts(); // a failure a window reports comes in a scripted box
    conn().execute("INSERT INTO HOSPCODES (value, label) VALUES ('12', 'NORTH HOSPITAL')");
    frmHospital w(conn(), conn(), prompter);
    w.txtID->setText("35");
    w.txtName->setText("EAST CLINIC");
    {
        core::testing::AnotherProgramsTransaction theirs(db().connectionString(),
                                                         {"INSERT INTO HOSPCODES (value, label) VALUES ('34', 'East Clinic')"},
                                                         std::chrono::milliseconds(2000));
        w.cmdAdd->click();
    }
    EXPECT_EQ(prompter.lastMessage().text(),
              "Error: Duplicate value in hospital code or hospital name, try it again with the new value");
    EXPECT_EQ(conn().count("SELECT 1 FROM HOSPCODES WHERE UPPER(label) = 'EAST CLINIC'"), 1);

    w.txtID->setText("12");
    w.cmdFind->click();
    prompter.clear();
    prompter.answer(ui::Answer::OK);
    {
        core::testing::AnotherProgramsTransaction theirs(db().connectionString(),
                                                         {"DELETE FROM HOSPCODES WHERE value = '12'"},
                                                         std::chrono::milliseconds(2000));
        w.cmdDelete->click();
    }
    EXPECT_EQ(core::testing::messageTexts(prompter),
              QStringList({"Deletion is only allowed if there are no existing abstracts using Hospital Code  12.\n\n"
                           "Press Ok to begin deletion process.",
                           "Hospital ID 12 was deleted by another user.  Delete cancelled."}));
}

QUENDLE_DB_TEST(HospitalWindowDb);

#include "main/core/DataServices.h"
#include "main/reference/frmHospital.h"
#include "main/reference/tests/ReferenceFixture.h"
#include "platform/db/NulText.h"
#include "platform/ui/ScriptedPrompter.h"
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

QUENDLE_DB_TEST(HospitalWindowDb);

#include "main/core/DataServices.h"
#include "main/reference/frmHospital.h"
#include "main/reference/tests/ReferenceFixture.h"
#include "platform/db/NulText.h"
#include "platform/ui/ScriptedPrompter.h"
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

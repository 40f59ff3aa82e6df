#include "main/core/DataServices.h"
#include "main/reference/frmHospital.h"
#include "main/reference/tests/ReferenceFixture.h"
#include "platform/db/NulText.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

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

QUENDLE_DB_TEST(HospitalWindowDb);

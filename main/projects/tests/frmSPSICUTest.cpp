#include "main/SubsystemLinks.h"
#include "main/core/FieldGridView.h"
#include "main/projects/frmSPSICU.h"
#include "main/projects/tests/ProjectFixture.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

using namespace quendle;
using namespace quendle::projects;

namespace {
class SPSICUWindow : public testkit::ProjectDb {
protected:
    void SetUp() override
    {
        ProjectDb::SetUp();
        addAbstract(2, 0, 0, "00", 98, "BAKER,BOB");
        conn().execute("UPDATE ABSTRACTS SET AbstractLockedBy = NULL");
        flag(2, 12);
        layout = dataobjects::testkit::LayoutBuilder().field(2300, "Remark", 10).entryCheck("S").build();
        // The abstract lists are the program's (the case editor's); the record is replaced.
        linkSubsystems();
        auto& s = nonAnalyticServices();
        s.loadAbstract = [this](core::FieldGrid& grid, std::int64_t) {
            grid.setRows(1);
            grid.setCols(6);
            grid.addRow({"Remark", "", "2300", QString::number(layout.IndexOfField("Remark")), "0", ""});
            return std::array<int, 21>{};
        };
        s.saveAbstract = [this](std::int64_t, const core::FieldGrid& grid) { savedValue = grid.text(1, 1); };
        s.saveOptions = [this] {
            ++asked;
            return false;
        };
        s.pendingLoaded = [] { return false; };
    }
    void TearDown() override
    {
        resetNonAnalyticServices();
        ProjectDb::TearDown();
    }
    dataobjects::NAACCRInfo layout;
    QString savedValue;
    int asked = 0;
};
QUENDLE_DB_TEST(SPSICUWindow);
} // namespace

TEST_P(SPSICUWindow, PickAbstractEditFieldAndSave)
{
    auto* w = new frmSPSICU(layout);
    w->show();
    EXPECT_EQ(w->windowTitle(), "Interactive Non-analytical Abstract Update System");
    ASSERT_EQ(w->lstProjects->count(), 3);
    EXPECT_FALSE(w->fraAbsList->isEnabled());
    w->lstProjects->setCurrentRow(1);
    emit w->lstProjects->itemClicked(w->lstProjects->item(1));
    ASSERT_EQ(w->lstAbstracts->count(), 1);
    EXPECT_TRUE(w->fraAbsList->isEnabled());
    w->lstAbstracts->setCurrentRow(0);
    emit w->lstAbstracts->itemClicked(w->lstAbstracts->item(0));
    EXPECT_TRUE(w->fraGrid->title().endsWith("Abs#: 2"));
    w->txtItem->setText("NEW NOTE");
    w->cmdFldOk->click();
    EXPECT_EQ(w->grdAbs->grid().text(1, 1), "NEW NOTE");
    w->cmdSave->click();
    EXPECT_EQ(savedValue, "NEW NOTE");

    // Unsaved changes: the title bar asks too, and the lock goes with the window.
    w->txtItem->setText("OTHER");
    w->cmdFldOk->click();
    EXPECT_TRUE(w->close());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(value("SELECT AbstractLockedBy FROM ABSTRACTS WHERE AbsRefID = 2").toString().trimmed().isEmpty());
}

TEST_P(SPSICUWindow, OutlineAndMatchPanel)
{
    nonAnalyticServices().loadOutline = [](std::int64_t) {
        return std::vector<OutlineEntry>{{"Abstract 2", 0}, {"Project OUTREACH", 1}, {"Hospital 0001", 1}};
    };
    auto* w = new frmSPSICU(layout);
    w->show();
    EXPECT_EQ(w->lblCaseID->text(), " Case ID");
    EXPECT_TRUE(w->rbMatchType[2]->isEnabled());
    w->rbMatchType[2]->click();
    EXPECT_EQ(w->lblCaseID->text(), " Abstract ID");
    EXPECT_EQ(w->lstMatch->count(), 0);
    w->rbMatchType[2]->click();
    EXPECT_EQ(w->lblCaseID->text(), " Case ID");
    w->cmdLetter->click(); // no action

    w->lstProjects->setCurrentRow(1);
    emit w->lstProjects->itemClicked(w->lstProjects->item(1));
    EXPECT_FALSE(w->rbMatchType[0]->isEnabled());
    w->lstAbstracts->setCurrentRow(0);
    emit w->lstAbstracts->itemClicked(w->lstAbstracts->item(0));
    ASSERT_EQ(w->outlineCase->topLevelItemCount(), 1);
    EXPECT_EQ(w->outlineCase->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(w->outlineCase->topLevelItem(0)->child(1)->text(0), "Hospital 0001");
    EXPECT_TRUE(w->close());
}

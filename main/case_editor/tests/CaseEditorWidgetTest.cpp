#include "main/case_editor/CaseEditorWidget.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "main/fieldgrid/FieldGridView.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

using namespace quendle;
using namespace quendle::case_editor;

namespace {

class CaseEditorWidgetTest : public testkit::CaseEditorDb {
protected:
    // The widget on screen at that size, with case 55 typed into its case box.
    static void enterCase(CaseEditorWidget& w, const QSize& size)
    {
        w.resize(size);
        w.show();
        w.txtCaseID->setText("55");
        emit w.txtCaseID->returnPressed();
    }
};

TEST_P(CaseEditorWidgetTest, ShowsTheControllerAndHandsItTheUsersActions)
{
    makeCase();
    auto c = controller();
    CaseEditorWidget w(*c);
    enterCase(w, QSize(1200, 600));
    ASSERT_EQ(w.outlineCase->topLevelItemCount(), 1);
    auto* root = w.outlineCase->topLevelItem(0);
    EXPECT_EQ(root->text(0), "55 - DOE, JANE");
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(w.fraGrid[1]->title(), "G2-Tumor Summary, TumSeq:01");
    EXPECT_TRUE(w.GridNum[0]->isColumnHidden(3));
    EXPECT_EQ(w.GridNum[0]->model()->rowCount(), c->grid(1).rows() - 1);

    // Tumour 02 into grid 2 through the selector and the outline.
    w.rbgrids[1]->click();
    QTreeWidgetItem* tumor2 = nullptr;
    for (int i = 0; i < root->childCount(); ++i) {
        if (root->child(i)->text(0).startsWith("02-"))
            tumor2 = root->child(i);
    }
    ASSERT_NE(tumor2, nullptr);
    emit w.outlineCase->itemClicked(tumor2, 0);
    EXPECT_EQ(w.fraGrid[1]->title(), "G2-Tumor Summary, TumSeq:02");
    w.outlineCase->collapseItem(tumor2);
    EXPECT_TRUE(tumor2->isExpanded());

    // A field of the abstract: the panel shows it; a typed value goes into the grid.
    auto* view = w.GridNum[2];
    const int r = row(c->grid(3), "PSite");
    emit view->pressed(view->model()->index(r - 1, 1));
    EXPECT_EQ(w.txtItem->text(), "C501");
    EXPECT_EQ(w.pnlFldUpdate->title(), layout->FieldTitle(index("PSite")));
    w.txtItem->setText("C509");
    emit w.txtItem->textEdited("C509");
    w.cmdFldOk->click();
    EXPECT_EQ(view->model()->index(r - 1, 1).data().toString(), "C509");
    w.cmdSave->click();
    EXPECT_EQ(value("SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 7001").toString(), "C509");
    EXPECT_TRUE(prompts->messages().empty());
}

TEST_P(CaseEditorWidgetTest, ValueColumnsShowWholeValuesAndFillTheGrid)
{
    makeCase();
    const QString longName = "WOLFESCHLEGELSTEINHA"; // the field's full length
    conn().execute("UPDATE ABSTRACTS SET LastName = ? WHERE AbsRefID = 7001", {longName});
    auto c = controller();
    CaseEditorWidget w(*c);
    enterCase(w, QSize(1000, 600));

    // The long value is shown whole (the grid scrolls sideways), not cut to "...".
    auto* abstractGrid = w.GridNum[2];
    const int r = row(c->grid(3), "LastName") - 1;
    ASSERT_EQ(abstractGrid->model()->index(r, 1).data().toString(), longName);
    EXPECT_GE(abstractGrid->columnWidth(1), abstractGrid->fontMetrics().horizontalAdvance(longName));
    EXPECT_GT(abstractGrid->columnWidth(0) + abstractGrid->columnWidth(1), abstractGrid->viewport()->width());

    // Short values: the value column takes the rest of the grid's width, also after a resize,
    // and its header is not cut.
    auto* patientGrid = w.GridNum[0];
    for (const QSize size : {QSize(1400, 700), QSize(1800, 800)}) {
        w.resize(size);
        QApplication::processEvents();
        EXPECT_EQ(patientGrid->columnWidth(0) + patientGrid->columnWidth(1), patientGrid->viewport()->width())
            << size.width();
        EXPECT_GE(patientGrid->columnWidth(1), patientGrid->horizontalHeader()->sectionSizeHint(1));
    }
}

QUENDLE_DB_TEST(CaseEditorWidgetTest);

} // namespace

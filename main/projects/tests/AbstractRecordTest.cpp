/*
 * Checks the record services the case editor links in for the non-analytic update window, against
 * a real database. It covers loading an abstract into a field grid with its project flags and
 * saving only the rows marked changed. It also covers the outline and value list built the case
 * editor's way, and the text dialog whose edits are stored by the next save. Once the services are
 * reset, each of the five services tried throws AppError instead.
 */
#include "main/SubsystemLinks.h"
#include "main/case_editor/frmText.h"
#include "main/core/CoreState.h"
#include "main/core/testkit/RegistryTest.h"
#include "main/fieldgrid/FieldGrid.h"
#include "main/projects/NonAnalyticUpdate.h"
#include "main/projects/tests/ProjectFixture.h"
#include "platform/dataobjects/CaseSchema.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "setup/lib/RegistrySetup.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using namespace quendle;
using namespace quendle::projects;

namespace {
class AbstractRecord : public quendle::projects::testkit::SmallLayoutProgram {
protected:
    void SetUp() override
    {
        SmallLayoutProgram::SetUp();
        core::coreState().gstrUserID = "AB";
        // Abstract 5 has only project 12 flagged (-1), so loadAbstract reports flag 12 as -1 and
        // the others as 0. DxDate is stored as YYYYMMDD and shown as 01/15/2010.
        conn().execute("INSERT INTO ABSTRACTS (AbsRefID, Status1, DxDate, RepHosp, Project12) "
                       "VALUES (5, 98, '20100115', '0000000042', -1)");
    }
    int rowOf(const core::FieldGrid& g, const QString& name)
    {
        // Row 0 is the title row, so the scan starts at 1; -1 lets a test assert that a field is
        // not shown at all.
        for (int r = 1; r < g.rows(); ++r)
            if (g.text(r, 0) == name)
                return r;
        return -1;
    }
};
QUENDLE_DB_TEST(AbstractRecord);
} // namespace

TEST_P(AbstractRecord, TheCaseEditorsRecordAccessShowsAndSavesTheMarkedRows)
{
    core::FieldGrid grid("grdAbs", 1, 1, 0, 0);
    const OpenedAbstract opened = nonAnalyticServices().loadAbstract(grid, 5);
    EXPECT_EQ(opened.projectFlags[12], -1);
    EXPECT_EQ(opened.projectFlags[1], 0);
    EXPECT_EQ(grid.text(0, 0), " [ Field Title ]");
    const int dx = rowOf(grid, "DxDate");
    ASSERT_GT(dx, 0);
    EXPECT_EQ(grid.text(dx, 1), "01/15/2010");
    // Column 2 holds the field's item number.
    EXPECT_EQ(grid.text(dx, 2), "390");
    EXPECT_EQ(rowOf(grid, "DatePtUpdated"), -1); // not an abstract field

    grid.setText(dx, 1, "02/16/2011");
    // Column 4 set to "1" is the changed mark; only marked rows reach the database, so DxDate is
    // stored back in YYYYMMDD form as 20110216.
    grid.setText(dx, 4, "1");
    const int rep = rowOf(grid, "RepHosp");
    grid.setText(rep, 1, "77"); // changed but not marked: not written
    // The record as read at load time is handed back for the save.
    nonAnalyticServices().saveAbstract(5, grid, opened.asRead.get());
    EXPECT_EQ(conn().scalar("SELECT DxDate FROM ABSTRACTS WHERE AbsRefID = 5").toString(), "20110216");
    EXPECT_EQ(conn().scalar("SELECT RepHosp FROM ABSTRACTS WHERE AbsRefID = 5").toString(), "0000000042");
    // This window's saves leave no trace in the audit trail.
    EXPECT_EQ(conn().count("SELECT 1 FROM ICULOG"), 0);
}

TEST_P(AbstractRecord, WithoutTheCaseEditorTheRecordServicesSayTheyAreNotAvailable)
{
    // With the linked services dropped, every entry point below throws rather than acting.
    resetNonAnalyticServices();
    core::FieldGrid grid("grdAbs", 1, 1, 0, 0);
    EXPECT_THROW(nonAnalyticServices().loadAbstract(grid, 5), AppError);
    EXPECT_THROW(nonAnalyticServices().saveAbstract(5, grid, nullptr), AppError);
    EXPECT_THROW(nonAnalyticServices().projectAbstracts(12, false), AppError);
    EXPECT_THROW(nonAnalyticServices().voidedAbstracts(), AppError);
    EXPECT_THROW(nonAnalyticServices().loadOutline(5), AppError);
}

TEST_P(AbstractRecord, TheOutlineIsTheCaseEditorsAbstractOutline)
{
    conn().execute("INSERT INTO PROJECTS (PROJECTID, PROJECTNAME, PROJECTTYPE, PROJECTPRIORITY) VALUES "
                   "(12, 'OUTREACH', 2, 1)");
    conn().execute("UPDATE ABSTRACTS SET LastName = 'ADAMS', FirstName = 'ANN', MiddleName = 'B' WHERE AbsRefID = 5");
    const auto outline = nonAnalyticServices().loadOutline(5);
    ASSERT_EQ(outline.size(), 3u);
    // The top line is "id - LAST,FIRST,MIDDLE" at indent 0, then the project name in braces at
    // indent 1, then the hospital line, where RepHosp 0000000042 shows as 42.
    EXPECT_EQ(outline[0].text, "5 - ADAMS,ANN,B");
    EXPECT_EQ(outline[0].indent, 0);
    EXPECT_EQ(outline[1].text, "{OUTREACH}");
    EXPECT_EQ(outline[1].indent, 1);
    EXPECT_TRUE(outline[2].text.startsWith("H: 42, TumSeq: ")) << outline[2].text.toStdString();
}

TEST_P(AbstractRecord, TheValueListIsTheCaseEditorsSetUpWithoutTheStageHint)
{
    core::FieldGrid grid("grdAbs", 1, 1, 0, 0);
    nonAnalyticServices().loadAbstract(grid, 5);
    struct Case {
        QString field;
        QStringList lines;
    };
    // The date field gets its format hint and PSite has no choice list; no other line is expected
    // for either.
    const std::vector<Case> cases{
        {"DxDate", {"Valid Date Entry Format : MMDDYYYY (no slashes)"}},
        {"PSite", {"No Choice List for This Field"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        FieldEntry entry;
        entry.chooseRow(grid, rowOf(grid, c.field), *layout);
        EXPECT_EQ(entry.lstItems, c.lines);
    }
}

TEST_P(AbstractRecord, TheTextWindowEditsTheOpenAbstractsTextsAndTheSaveStoresThem)
{
    core::FieldGrid grid("grdAbs", 1, 1, 0, 0);
    const OpenedAbstract opened = nonAnalyticServices().loadAbstract(grid, 5);
    QString caption;
    // editText blocks in the modal text dialog, so a zero-delay timer drives that dialog from
    // inside its event loop: first text item, new text, save.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<case_editor::frmText*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        caption = w->windowTitle();
        w->lstTextItems->setCurrentRow(0);
        w->txtAllText->setPlainText("SEEN AT CLINIC");
        w->cmdSave->click();
    });
    // True because the dialog saved; the caption is "Text for " followed by the one given.
    EXPECT_TRUE(nonAnalyticServices().editText(5, "Abs#: 5"));
    EXPECT_EQ(caption, "Text for Abs#: 5");
    // The dialog's text reaches REMARKS only through this save.
    nonAnalyticServices().saveAbstract(5, grid, opened.asRead.get());
    EXPECT_TRUE(conn().scalar("SELECT REMARKS FROM ABSTRACTS WHERE AbsRefID = 5").toString().contains("SEEN AT CLINIC"));

    // Closed without a save: nothing to store.
    QTimer::singleShot(0, [] {
        // Here the dialog is closed without a save, so editText returns false.
        if (auto* w = qobject_cast<case_editor::frmText*>(QApplication::activeModalWidget()))
            w->cmdClose->click();
    });
    EXPECT_FALSE(nonAnalyticServices().editText(5, "Abs#: 5"));
}

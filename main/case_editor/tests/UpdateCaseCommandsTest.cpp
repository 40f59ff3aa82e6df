#include "main/admin/AdminWindows.h"
#include "main/case_editor/CaseDetailPanel.h"
#include "main/case_editor/CaseEditorWidget.h"
#include "main/case_editor/CaseNotices.h"
#include "main/case_editor/SavePrompt.h"
#include "main/case_editor/UpdateCase.h"
#include "main/case_editor/frmCompare.h"
#include "main/case_editor/frmNotes.h"
#include "main/case_editor/frmText.h"
#include "main/case_editor/frmUpdateCase.h"
#include "main/case_editor/frmViewCase.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "main/fieldgrid/FieldGridView.h"
#include "main/history/frmUpdateLog.h"
#include "main/shell/Commands.h"
#include "main/shell/MainLoad.h"
#include "main/shell/frmQuendle.h"
#include "main/shell/testkit/EndingRoads.h"
#include "platform/dataservices/DataServices.h"
#include "platform/db/testkit/HeldWriteLock.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/WindowRegistry.h"
#include "testsupport/WhenModal.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace quendle;
using namespace quendle::case_editor;

namespace {

// Runs action on the modal dialog once it is shown.
void whenModal(std::function<void(QWidget*)> action)
{
    QTimer::singleShot(0, [action] {
        if (QWidget* w = QApplication::activeModalWidget())
            action(w);
    });
}

// A press (and optionally the release) of a mouse button on a cell of a view.
void mouse(QAbstractItemView* view, const QModelIndex& index, Qt::MouseButton button, QEvent::Type type)
{
    const QPoint at = view->visualRect(index).center();
    QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), button,
                      type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
}

class UpdateCaseCommandsTest : public testkit::CaseEditorDb {
protected:
    void SetUp() override
    {
        CaseEditorDb::SetUp();
        makeCase();
        conn().execute("INSERT INTO USERS (USERID, NAME, EDITOR) VALUES ('AB', 'Ann Bell', -1), ('CD', 'Carl Dunn', 0)");
        ui::HelpService::clearRequests();
    }
    void TearDown() override
    {
        SetNotesWindowRunner({});
        core::MainCommands::clearHandlers();
        CaseEditorDb::TearDown();
    }
    // A window over the test's layout with case 55 loaded.
    std::unique_ptr<frmUpdateCase> window()
    {
        auto w = std::make_unique<frmUpdateCase>(controller());
        w->resize(1400, 800);
        w->show();
        w->editor->txtCaseID->setText("55");
        emit w->editor->txtCaseID->returnPressed();
        EXPECT_TRUE(w->controller().hasCase());
        return w;
    }
    static QModelIndex cell(frmUpdateCase& w, int slot, const QString& field)
    {
        auto* view = w.editor->GridNum[std::size_t(slot - 1)];
        return view->model()->index(row(w.controller().grid(slot), field) - 1, 1);
    }
    static void press(frmUpdateCase& w, int slot, const QString& field)
    {
        emit w.editor->GridNum[std::size_t(slot - 1)]->pressed(cell(w, slot, field));
    }
    // A value typed into the panel for a field and taken with Ok.
    static void edit(frmUpdateCase& w, int slot, const QString& field, const QString& typed)
    {
        press(w, slot, field);
        w.editor->txtItem->setText(typed);
        emit w.editor->txtItem->textEdited(typed);
        w.editor->cmdFldOk->click();
    }
    // A click on the outline's node of a record key ("T02", "A:7001").
    static void clickNode(frmUpdateCase& w, const QString& key)
    {
        const int node = w.controller().outline().indexOfKey(key);
        for (QTreeWidgetItemIterator it(w.editor->outlineCase); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toInt() == node) {
                emit w.editor->outlineCase->itemClicked(*it, 0);
                return;
            }
        }
        ADD_FAILURE() << "no node " << key.toStdString();
    }
    static QString shownValue(frmUpdateCase& w, int slot, const QString& field)
    {
        const auto& g = w.controller().grid(slot);
        return g.text(row(g, field), 1).trimmed();
    }
};

TEST_P(UpdateCaseCommandsTest, CompareNeedsASelectedGridAndAPartnerItMayBeComparedWith)
{
    auto w = window();
    auto& cmds = w->commands();
    struct Case {
        const char* name;
        QString selectField; // selects its grid; empty: none
        int slot;
        std::array<bool, 3> down;
        QString refusal; // empty: the request is made
        const char* title;
    } cases[] = {
        {"no grid selected", {}, 0, {false, true, false}, "Please highlight a grid for comparison first.", "ZUR Compare"},
        {"no grid chosen", "PSite", 2, {false, false, false},
         "Please select a grid from case outline for comparison first.", "ZUR Compare"},
        {"the selected grid itself", "PSite", 2, {false, true, false}, "Comparison not applicable.", "Interchange"},
        {"patient with tumour", "LastName", 1, {false, true, false},
         "Comparison between Patient Summary and Tumor Summary is prohibited.  Comparison Denied.", "Interchange"},
        {"abstract with patient", "LastName", 3, {true, false, false}, {}, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        core::gridState().giSelectedGrid = 0;
        if (!k.selectField.isEmpty())
            press(*w, k.slot, k.selectField);
        prompts->clear();
        const auto request = cmds.compareRequest(k.down);
        EXPECT_EQ(request.has_value(), k.refusal.isEmpty());
        if (!k.refusal.isEmpty()) {
            ASSERT_EQ(prompts->messages().size(), 1u);
            EXPECT_EQ(prompts->lastMessage().text(), k.refusal);
            EXPECT_EQ(prompts->lastMessage().title(), k.title);
            continue;
        }
        EXPECT_EQ(request->first.gridNumber, 3);
        EXPECT_EQ(request->second.gridNumber, 1);
        EXPECT_EQ(request->second.caption, "G1-Patient Summary");
        EXPECT_EQ(request->caseId, 55);
        EXPECT_EQ(cmds.partnerGrid(), 1);
        // A field double-clicked there: found in the partner, then in the selected grid.
        cmds.findComparedField("2250");
        EXPECT_EQ(w->controller().grid(1).row(), row(w->controller().grid(1), "MiddleName"));
        EXPECT_EQ(w->controller().grid(3).row(), row(w->controller().grid(3), "MiddleName"));
        EXPECT_EQ(core::gridState().giSelectedGrid, 3);
        EXPECT_EQ(caseEditorState().giEditItemNumber, 2250);
    }
    // The button opens the Compare window on the same request.
    w->editor->rbgrids[0]->setChecked(true);
    w->cmdCompare->click();
    auto* compare = w->findChild<frmCompare*>();
    ASSERT_NE(compare, nullptr);
    EXPECT_TRUE(compare->isVisible());
    compare->close();
}

TEST_P(UpdateCaseCommandsTest, HistoryRequestsFollowTheSelectedGrid)
{
    auto w = window();
    auto& cmds = w->commands();
    using Req = UpdateCase::HistoryRequest;
    struct Case {
        int slot;
        const char* field;
        std::optional<std::pair<QString, QString>> updates; // id and kind
        std::optional<std::pair<QString, QString>> linkages;
    } cases[] = {
        {0, "", std::nullopt, std::nullopt},
        {1, "LastName", std::pair<QString, QString>{"55", "P"}, std::nullopt},
        {2, "PSite", std::pair<QString, QString>{"01", "M"}, std::pair<QString, QString>{"01", "M"}},
        {3, "PSite", std::pair<QString, QString>{"7001", "A"}, std::pair<QString, QString>{"7001", "A"}},
    };
    auto pairOf = [](const std::optional<Req>& r) -> std::optional<std::pair<QString, QString>> {
        if (!r)
            return std::nullopt;
        EXPECT_EQ(r->caseId, 55);
        return std::pair<QString, QString>{r->id, r->kind};
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.slot);
        core::gridState().giSelectedGrid = 0;
        if (k.slot != 0)
            press(*w, k.slot, k.field);
        EXPECT_EQ(pairOf(cmds.fieldUpdates()), k.updates);
        EXPECT_EQ(pairOf(cmds.linkageUpdates()), k.linkages);
    }
}

TEST_P(UpdateCaseCommandsTest, ARightPressOpensTheCaseHistoryMenuAndTheDetailPanelFollowsTheButton)
{
    auto w = window();
    struct Case {
        int slot;
        const char* field;
        bool linkageShown;
    } cases[] = {{1, "LastName", false}, {2, "PSite", true}, {3, "LastName", true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.slot);
        auto* view = w->editor->GridNum[std::size_t(k.slot - 1)];
        const QModelIndex index = cell(*w, k.slot, k.field);
        mouse(view, index, Qt::RightButton, QEvent::MouseButtonPress);
        EXPECT_EQ(core::gridState().giSelectedGrid, k.slot);
        EXPECT_TRUE(w->mnuLogs->isVisible());
        EXPECT_EQ(w->mnuLogs->mnuLinkagesLog->isVisible(), k.linkageShown);
        EXPECT_TRUE(w->mnuLogs->mnuUpdatesLog->isVisible());
        w->mnuLogs->close();
        // The whole value over the row while the button is down.
        EXPECT_TRUE(w->pnlDetail->isVisible());
        EXPECT_EQ(w->pnlDetail->text(), w->controller().grid(k.slot).text(row(w->controller().grid(k.slot), k.field), 1));
        mouse(view, index, Qt::RightButton, QEvent::MouseButtonRelease);
        EXPECT_FALSE(w->pnlDetail->isVisible());
    }
    // A left press shows the panel but no menu; a refused protected item shows neither.
    auto* view = w->editor->GridNum[1];
    auto& g2 = w->controller().grid(2);
    mouse(view, cell(*w, 2, "AgeDx"), Qt::LeftButton, QEvent::MouseButtonPress);
    EXPECT_FALSE(w->mnuLogs->isVisible());
    EXPECT_TRUE(w->pnlDetail->isVisible());
    EXPECT_EQ(w->pnlDetail->text(), g2.text(row(g2, "AgeDx"), 1));
    mouse(view, cell(*w, 2, "AgeDx"), Qt::LeftButton, QEvent::MouseButtonRelease);
    g2.setText(row(g2, "PSite"), core::FieldGridColumn::Item, "30");
    mouse(view, cell(*w, 2, "PSite"), Qt::RightButton, QEvent::MouseButtonPress);
    EXPECT_EQ(prompts->lastMessage().text(), "Sequence of Tumor May Only Be Updated During Rekey Processing.");
    EXPECT_FALSE(w->mnuLogs->isVisible());
    EXPECT_FALSE(w->pnlDetail->isVisible());
}

TEST_P(UpdateCaseCommandsTest, TheHistoryEntriesOpenTheHistoryWindows)
{
    // The history reads the records' second and third tables too.
    conn().execute("INSERT INTO Patients_2 (PatientID) VALUES (55)");
    conn().execute("INSERT INTO MEDICALSUM_2 (MedRefID) VALUES (501)");
    conn().execute("INSERT INTO ABSTRACTS_3 (AbsRefID) VALUES (7001)");
    auto w = window();
    struct Case {
        int slot;
        const char* field;
        bool linkages;
        QString title; // empty: nothing opens
    } cases[] = {
        {1, "LastName", false, "Updates History"},
        {1, "LastName", true, {}},
        {2, "PSite", true, "Linkages History"},
        {3, "PSite", false, "Updates History"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.title.toStdString());
        press(*w, k.slot, k.field);
        QString shown;
        int lines = 0;
        whenModal([&](QWidget* dialog) {
            shown = dialog->windowTitle();
            if (auto* log = dynamic_cast<history::frmUpdateLog*>(dialog))
                lines = log->MSFlexGrid1->rowCount();
            dialog->close();
        });
        if (k.linkages)
            w->mnuLogs->mnuLinkagesLog->trigger();
        else
            w->mnuLogs->mnuUpdatesLog->trigger();
        QApplication::processEvents();
        EXPECT_EQ(shown, k.title);
        if (!k.title.isEmpty()) {
            EXPECT_GT(lines, 0) << (prompts->messages().empty() ? std::string() : prompts->lastMessage().text().toStdString());
        }
    }
}

TEST_P(UpdateCaseCommandsTest, SavedNotesWriteTheSelectedGridWithItsOtherChanges)
{
    auto w = window();
    auto& c = w->controller();
    press(*w, 1, "FirstName");
    w->editor->txtItem->setText("JOAN");
    emit w->editor->txtItem->textEdited("JOAN");
    w->editor->cmdFldOk->click();
    ASSERT_TRUE(c.slotChanged(1));

    // Closed without saving: nothing written, the grid stays selected and changed.
    SetNotesWindowRunner([](NotesWindowModel&) {});
    w->cmdText->click();
    EXPECT_EQ(core::gridState().giSelectedGrid, 1);
    EXPECT_TRUE(c.slotChanged(1));
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString().trimmed(), "JANE");

    QString caption;
    SetNotesWindowRunner([&](NotesWindowModel& model) {
        caption = model.caption();
        model.save("new patient notes");
    });
    w->cmdText->click();
    EXPECT_EQ(caption, "Notes for G1-Patient Summary");
    EXPECT_EQ(value("SELECT REMARKS FROM PATIENTS WHERE PatientID = 55").toString(), "new patient notes");
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString().trimmed(), "JOAN");
    EXPECT_FALSE(c.slotChanged(1));
    EXPECT_EQ(core::gridState().giSelectedGrid, 0);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(c.grid(n).backColor(), core::FieldGrid::kWhite);
    EXPECT_GT(count("SELECT * FROM ICULOG"), 0);

    // With no grid selected the button does nothing.
    SetNotesWindowRunner([](NotesWindowModel&) { ADD_FAILURE() << "opened without a selected grid"; });
    w->cmdText->click();
}

TEST_P(UpdateCaseCommandsTest, SavedTextItemsWriteTheAbstract)
{
    auto w = window();
    auto& cmds = w->commands();
    press(*w, 3, "PSite");
    EXPECT_EQ(cmds.textWindow(), UpdateCase::TextWindow::Text);
    EXPECT_EQ(cmds.textTitle(), w->controller().slotLabel(3));
    auto& texts = caseEditorState().gstrUpdateAbstractTexts;
    texts[std::size_t(layout->IndexOfField("TextRemarks"))] = "seen at clinic";
    cmds.textWindowClosed(false);
    EXPECT_EQ(core::gridState().giSelectedGrid, 3);
    cmds.textWindowClosed(true);
    EXPECT_EQ(core::gridState().giSelectedGrid, 0);
    const QString remarks = value("SELECT REMARKS FROM ABSTRACTS WHERE AbsRefID = 7001").toString();
    dataobjects::TextItems stored;
    layout->SplitTextFields(remarks, stored);
    EXPECT_EQ(stored[std::size_t(layout->IndexOfField("TextRemarks"))].trimmed(), "seen at clinic");
}

// The outline offers a grid's unsaved edits through the Save Options prompt, naming the grid.
TEST_P(UpdateCaseCommandsTest, TheOutlineOffersUnsavedEditsThroughTheSavePrompt)
{
    auto w = window();
    edit(*w, 2, "PSite", "C619");
    ASSERT_TRUE(w->controller().slotChanged(2));
    w->editor->rbgrids[1]->click();
    QString line;
    {
        testsupport::WhenModal<SavePrompt> prompt([&](SavePrompt& p) {
            line = p.lblMsg->text();
            p.cmdSave->click();
        });
        clickNode(*w, "T02");
        EXPECT_TRUE(prompt.ran());
    }
    EXPECT_EQ(line, "G2-Tumor Summary, TumSeq:01");
    EXPECT_EQ(value("SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501").toString(), "C619");
    EXPECT_EQ(w->controller().slotKey(2), "02");
    EXPECT_FALSE(w->controller().slotChanged(2));
    EXPECT_TRUE(prompts->messages().empty());
}

// Edits given up at the void's question leave the window too: the grids show what is stored.
TEST_P(UpdateCaseCommandsTest, AVoidAfterEditsGivenUpShowsTheStoredCase)
{
    auto w = window();
    edit(*w, 1, "FirstName", "JOAN");
    ASSERT_EQ(shownValue(*w, 1, "FirstName"), "JOAN");
    prompts->answer(ui::Answer::No);
    w->cmdVoid->click();
    EXPECT_EQ(prompts->lastMessage().text(), "You can only void abstracts. Please select an abstract to void.");
    EXPECT_EQ(shownValue(*w, 1, "FirstName"), "JANE");
    w->editor->cmdSave->click();
    EXPECT_EQ(prompts->lastMessage().text(), "Case contents are unchanged.  There is nothing to update.");
    EXPECT_EQ(value("SELECT FirstName FROM PATIENTS WHERE PatientID = 55").toString().trimmed(), "JANE");
}

// Texts changed in the Text window and not saved there are the abstract grid's unsaved edits:
// closing the window then asks about them.
TEST_P(UpdateCaseCommandsTest, TextsLeftUnsavedMarkTheirGridChanged)
{
    auto w = window();
    press(*w, 3, "PSite");
    const QString remarks = value("SELECT REMARKS FROM ABSTRACTS WHERE AbsRefID = 7001").toString();
    prompts->answer(ui::Answer::No);
    {
        testsupport::WhenModal<frmText> text([](frmText& t) {
            t.txtAllText->setPlainText("typed");
            t.cmdClose->click();
        });
        w->cmdText->click();
        EXPECT_TRUE(text.ran());
    }
    EXPECT_EQ(prompts->lastMessage().text(),
              "One or more text fields have been changed. Do you want to save the changes?");
    EXPECT_TRUE(w->controller().slotChanged(3));
    EXPECT_FALSE(w->controller().slotChanged(1));
    EXPECT_EQ(value("SELECT REMARKS FROM ABSTRACTS WHERE AbsRefID = 7001").toString(), remarks);
    prompts->answer(ui::Answer::No);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(prompts->lastMessage().title(), "Save Case Update");
}

TEST_P(UpdateCaseCommandsTest, HelpAndTheMainWindowsRunEditsCommand)
{
    auto w = window();
    w->cmdHelp->click();
    ASSERT_FALSE(ui::HelpService::requests().empty());
    EXPECT_EQ(ui::HelpService::requests().back().context, 5010);

    core::MainCommands::clearHandlers();
    installUpdateCase();
    ASSERT_TRUE(core::MainCommands::handler("cmdEdits"));
    // Without an open window of the program the command does nothing.
    prompts->clear();
    core::MainCommands::handler("cmdEdits")();
    EXPECT_TRUE(prompts->messages().empty());
}

TEST_P(UpdateCaseCommandsTest, OpeningForAnotherWindowAsksTheEditorsRight)
{
    core::coreState().gstrUserID = "CD";
    EXPECT_EQ(OpenUpdateCase(55), nullptr);
    EXPECT_EQ(prompts->lastMessage().text(), "You do not have authorization to use the Case Update facility. [EDITOR]");
    EXPECT_EQ(prompts->lastMessage().title(), "Access Denied");
    EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded("frmZUR"));

    core::coreState().gstrUserID = "AB";
    auto* w = OpenUpdateCase(55);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(caseEditorState().glngCaseID, 55);
    EXPECT_EQ(w->controller().slotKey(1), "55");
    // Opened again on another case, the open window moves to it and releases the first.
    addPatient(56, "ROE", "RAY");
    addTumor(561, 56, "00");
    addAbstract(7601, 56, 561, "00");
    EXPECT_EQ(OpenUpdateCase(56), w);
    EXPECT_EQ(w->controller().slotKey(1), "56");
    EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString().trimmed(), "");
    EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 56").toString().trimmed(), "AB");
    // Back to the first case, showing the tumour and abstract the opener names.
    EXPECT_EQ(OpenUpdateCase(55, 7002, 502), w);
    EXPECT_EQ(w->controller().slotKey(2), "02");
    EXPECT_EQ(w->controller().slotKey(3), "7002");
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_P(UpdateCaseCommandsTest, EveryWayIntoTheWindowAsksTheEditorsRight)
{
    core::frmQuendle main(*prompts);
    core::MainCommands::clearHandlers();
    installUpdateCase();
    caseEditorState().glngCaseID = 55;
    struct Way {
        const char* name;
        std::function<void()> use;
    } ways[] = {
        {"menu (and its keyboard accelerator)", [&] { main.action("mnuUpdateCase")->trigger(); }},
        {"toolbar", [&] { main.toolButton("cmdZUR")->click(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        core::coreState().gstrUserID = "CD";
        prompts->clear();
        way.use();
        EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded("frmZUR"));
        ASSERT_FALSE(prompts->messages().empty());
        EXPECT_EQ(prompts->lastMessage().title(), "Access Denied");

        core::coreState().gstrUserID = "AB";
        way.use();
        auto* w = qobject_cast<frmUpdateCase*>(ui::WindowRegistry::instance().find("frmZUR"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->controller().slotKey(1), "55");
        ASSERT_TRUE(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        caseEditorState().glngCaseID = 55;
    }
}

TEST_P(UpdateCaseCommandsTest, TheMainWindowsEditsButtonsFollowTheWindow)
{
    core::frmQuendle main(*prompts);
    main.show();
    auto visible = [&](const char* control) { return main.action(control)->isVisible(); };
    main.action("cmdHoldAbstract")->setVisible(true);
    EXPECT_FALSE(visible("cmdEdits"));
    auto* w = OpenUpdateCase(55);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(visible("cmdEdits"));
    EXPECT_TRUE(visible("cmdActiveEdits"));
    EXPECT_FALSE(visible("cmdHoldAbstract"));
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->showMinimized();
    EXPECT_FALSE(visible("cmdEdits"));
    EXPECT_FALSE(visible("cmdActiveEdits"));
    sub->showMaximized();
    EXPECT_TRUE(visible("cmdEdits"));

    // Run EDITS reaches the window: with no grid selected it says so.
    core::MainCommands::clearHandlers();
    installUpdateCase();
    prompts->clear();
    EXPECT_EQ(core::MainCommands(*prompts).run("cmdEdits"), core::MainCommands::Result::Done);
    EXPECT_EQ(prompts->lastMessage().text(), "Error occurred while running EDITS. Grid not selected.");

    EXPECT_TRUE(sub->close());
    EXPECT_FALSE(visible("cmdEdits"));
    EXPECT_FALSE(visible("cmdActiveEdits"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_P(UpdateCaseCommandsTest, TheViewCaseDetailPanelShowsThePressedCellAndHelpOpensItsPage)
{
    frmViewCase w(std::make_unique<ViewCaseController>(layout, factory), *prompts);
    w.resize(1400, 800);
    w.show();
    w.loadCase("55");
    auto* view = w.GridNum[1];
    const int r = row(view->grid(), "LastName");
    ASSERT_GT(r, 0);
    const QModelIndex index = view->model()->index(view->gridModel()->modelRow(r), 0);
    mouse(view, index, Qt::LeftButton, QEvent::MouseButtonPress);
    EXPECT_TRUE(w.pnlDetail->isVisible());
    EXPECT_EQ(w.pnlDetail->text(), index.data().toString());
    mouse(view, index, Qt::LeftButton, QEvent::MouseButtonRelease);
    EXPECT_FALSE(w.pnlDetail->isVisible());
    w.cmdHelp->click();
    ASSERT_FALSE(ui::HelpService::requests().empty());
    EXPECT_EQ(ui::HelpService::requests().back().context, 5009);
}

QUENDLE_DB_TEST(UpdateCaseCommandsTest);

} // namespace

namespace {

// The main window's View Case command, by menu and toolbar, asks the viewer's right and opens the
// one View Case window; an opener naming a case loads it there.
TEST_P(UpdateCaseCommandsTest, TheMainWindowsViewCaseCommandOpensTheViewWindow)
{
    core::frmQuendle main(*prompts);
    core::MainCommands::clearHandlers();
    installViewCase();
    struct Way {
        const char* name;
        std::function<void()> use;
    } ways[] = {
        {"menu", [&] { main.action("mnuViewCase")->trigger(); }},
        {"toolbar", [&] { main.toolButton("cmdViewCase")->click(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        core::coreState().gstrUserID = "CD";
        prompts->clear();
        way.use();
        EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded("frmViewCase"));
        ASSERT_FALSE(prompts->messages().empty());
        EXPECT_EQ(prompts->lastMessage().title(), "Access Denied");

        core::coreState().gstrUserID = "AB";
        way.use();
        auto* w = qobject_cast<frmViewCase*>(ui::WindowRegistry::instance().find("frmViewCase"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(OpenViewCase(55), w);
        EXPECT_EQ(w->txtCaseID->text(), "55");
        ASSERT_NE(w->outlinecase->topLevelItem(0), nullptr);
        EXPECT_EQ(w->outlinecase->topLevelItem(0)->text(0), "55 - DOE, JANE");
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_NE(sub, nullptr); // a child of the main window
        EXPECT_TRUE(sub->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded("frmViewCase"));
    }
}

} // namespace

// The server restarting while a case holds an unsaved change: Close asks about the change, the
// save fails and says once, in plain words, that the case was not saved, and the window closes;
// the case lock it could not give back is released as soon as the server answers again.
TEST_P(UpdateCaseCommandsTest, WithTheServerOutOfReachAnUnsavedCaseIsToldNotSavedOnceAndTheWindowCloses)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session";
    core::frmQuendle main(*prompts);
    main.show();
    auto* w = OpenUpdateCase(55);
    ASSERT_NE(w, nullptr);
    edit(*w, 2, "PSite", "C619");
    ASSERT_TRUE(w->controller().slotChanged(2));
    ASSERT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString(), "AB");
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    prompts->clear();
    {
        db::testkit::ServerOutOfReach down(conn());
        prompts->answer(ui::Answer::Yes);
        EXPECT_TRUE(sub->close());
        EXPECT_EQ(core::testing::messageTexts(*prompts),
                  QStringList({"Case contents have been modified.  Do you wish to save case contents before exiting?",
                               "The case was not saved.\n" + db::connectionLostText()}));
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
        EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded("frmZUR"));
        EXPECT_EQ(core::DataServices().leftLocks(), 1);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(db().connect()->scalar("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString(), "AB");
    // The first statement that reaches the server again gives the lock back.
    EXPECT_EQ(value("SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501").toString(), "C500");
    EXPECT_EQ(core::DataServices().leftLocks(), 0);
    EXPECT_TRUE(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").isNull());
    core::CloseMainWindow(ui::WindowRegistry::instance()); // Exit, which closes the main connection
    EXPECT_EQ(prompts->messages().size(), 2u);
}

// Another program's write holds the embedded registry past the wait when a case is opened and
// when it is saved: each says so plainly, in one box, in words of what it held up (the case not
// opened, nothing saved). The open takes no lock and shows no case;
// the save writes nothing and keeps the edit. Tried again, the open goes through, and the save
// too while a shorter write holds it up, with nothing more said.
TEST_P(UpdateCaseCommandsTest, AnotherProgramsWriteHoldingTheRegistryIsNamedPlainlyAtOpenAndSave)
{
    if (engine() != db::Engine::SQLite)
        GTEST_SKIP() << "a server's lock waits follow its lock_timeout";
    frmUpdateCase w(controller());
    w.resize(1400, 800);
    w.show();
    conn().setBusyTimeout(50);
    w.editor->txtCaseID->setText("55");
    {
        db::testkit::HeldWriteLock other(db().connectionString());
        prompts->clear();
        emit w.editor->txtCaseID->returnPressed();
        EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{db::databaseBusyText(db::HeldUp::OpenCase)});
        EXPECT_EQ(prompts->lastMessage().title(), "Quendle");
        EXPECT_EQ(prompts->lastMessage().icon(), ui::Icon::Critical);
    }
    EXPECT_FALSE(w.controller().hasCase());
    EXPECT_TRUE(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").isNull());
    prompts->clear();
    emit w.editor->txtCaseID->returnPressed();
    ASSERT_TRUE(w.controller().hasCase());
    EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString(), "AB");

    edit(w, 2, "PSite", "C619");
    ASSERT_TRUE(w.controller().slotChanged(2));
    const auto stored = [&] {
        return core::testing::rowsText(
            conn(), {"SELECT MedRefID, PSite FROM MEDICALSUM ORDER BY MedRefID", "SELECT COUNT(*) FROM ICULOG"});
    };
    const QString before = stored();
    {
        db::testkit::HeldWriteLock other(db().connectionString());
        prompts->clear();
        w.editor->cmdSave->click();
        EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{db::databaseBusyText(db::HeldUp::Save)});
    }
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(w.controller().slotChanged(2));
    EXPECT_EQ(shownValue(w, 2, "PSite"), "C619");
    EXPECT_TRUE(db::testkit::writeLockFree(db().connectionString()));

    conn().setBusyTimeout(db::kSqliteBusyTimeoutMs);
    prompts->clear();
    {
        db::testkit::BriefWriteLock other(db().connectionString(), std::chrono::milliseconds(300));
        w.editor->cmdSave->click();
    }
    EXPECT_TRUE(prompts->messages().empty()) << core::testing::messageTexts(*prompts).join("|").toStdString();
    EXPECT_FALSE(w.controller().slotChanged(2));
    EXPECT_EQ(value("SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501").toString(), "C619");
}

// Opened for another window (the case named, as the case search and the pending window open it),
// a case held up by another program's write is said the same way: not opened, no lock taken.
TEST_P(UpdateCaseCommandsTest, AnotherProgramsWriteHoldingTheRegistryAtAnOpeningForAnotherWindow)
{
    if (engine() != db::Engine::SQLite)
        GTEST_SKIP() << "a server's lock waits follow its lock_timeout";
    conn().setBusyTimeout(50);
    QPointer<frmUpdateCase> w;
    {
        db::testkit::HeldWriteLock other(db().connectionString());
        prompts->clear();
        w = OpenUpdateCase(55);
        EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{db::databaseBusyText(db::HeldUp::OpenCase)});
    }
    ASSERT_FALSE(w.isNull());
    EXPECT_FALSE(w->controller().hasCase());
    EXPECT_TRUE(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").isNull());
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An administrator gave the window's case back (Unlock Case/Abstract), and another user may have
// taken it since. Every write of the window (Save, the Notes window's save, a void) goes through
// only while the window holds the case: a lock nobody took is taken again and the write done once,
// the lock kept by the window; another user's lock refuses in one plain box, nothing written, that
// lock kept and the edits left on screen.
TEST_P(UpdateCaseCommandsTest, ACaseIsWrittenOnlyWhileTheWindowHoldsIt)
{
    addAbstract(7006, 55, 501, "01"); // a second complete abstract of tumour 01: it may be voided
    const QString inUse = core::testing::inUseText("Case ID 55");
    struct Road {
        const char* name;
        std::function<void(frmUpdateCase&)> write;
        QString written; // what the write changes
        int changedSlot; // the slot whose edit stays unsaved when refused (0: none)
    };
    const Road roads[] = {
        {"Save",
         [](frmUpdateCase& w) {
             edit(w, 2, "PSite", "C619");
             w.editor->cmdSave->click();
         },
         "SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501", 2},
        {"the Notes window's save",
         [](frmUpdateCase& w) {
             press(w, 1, "FirstName");
             SetNotesWindowRunner([](NotesWindowModel& model) { model.save("new patient notes"); });
             w.cmdText->click();
         },
         "SELECT REMARKS FROM PATIENTS WHERE PatientID = 55", 0},
        {"a void",
         [this](frmUpdateCase& w) {
             w.controller().setTargetSlot(3);
             clickNode(w, "A:7006");
             press(w, 3, "PSite");
             ASSERT_EQ(w.controller().slotKey(3), "7006");
             prompts->answer(ui::Answer::Yes); // "Are you sure you want to void this abstract ..."
             w.cmdVoid->click();
         },
         "SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = 7006", 0},
    };
    for (const Road& road : roads) {
        for (const bool taken : {true, false}) {
            SCOPED_TRACE(std::string(road.name) + (taken ? ", the case taken by another user" : ", only given back"));
            auto w = window();
            caseGivenBack(55, taken);
            const QString before = snapshot();
            const QString writtenBefore = value(road.written).toString();
            prompts->clear();
            road.write(*w);
            const QStringList said = core::testing::messageTexts(*prompts);
            EXPECT_EQ(said.count(inUse), taken ? 1 : 0) << said.join(" | ").toStdString();
            if (taken) {
                EXPECT_EQ(said.last(), inUse);
                EXPECT_EQ(snapshot(), before);
                EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString(), "ZZ");
                if (road.changedSlot != 0) {
                    EXPECT_TRUE(w->controller().slotChanged(road.changedSlot));
                }
            } else {
                EXPECT_NE(value(road.written).toString(), writtenBefore);
                EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString(), "AB");
            }
            SetNotesWindowRunner({});
            caseEditorState().clearGridChanged();
            w->close();
            w.reset();
            if (taken)
                anotherUser().unlockCase("55");
        }
    }
}

// An administrator gave the window's case back, on another workstation or on this program's own
// Unlock window, and nobody took it since: the Save that takes it again keeps it for the window, so
// that another user cannot take the case while it is on screen, and the window gives it back when
// it closes.
TEST_P(UpdateCaseCommandsTest, ACaseLockASaveTookAgainStaysWithTheWindow)
{
    conn().execute("UPDATE USERS SET ADMIN = -1 WHERE USERID = 'AB'");
    struct Road {
        const char* name;
        std::function<void()> giveBack;
    };
    const Road roads[] = {
        {"another workstation", [this] { caseGivenBack(55, false); }},
        {"this program's Unlock window",
         [this] {
             admin::frmUnlock unlock(conn());
             for (int i = 0; i < unlock.lstLocked->topLevelItemCount(); ++i) {
                 QTreeWidgetItem* item = unlock.lstLocked->topLevelItem(i);
                 if (item->text(0) == "55" && item->text(1) == "P")
                     unlock.lstLocked->setCurrentItem(item);
             }
             unlock.cmdUnlock->click();
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        auto w = window();
        road.giveBack();
        ASSERT_TRUE(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").isNull());
        edit(*w, 2, "PSite", "C619");
        prompts->clear();
        w->editor->cmdSave->click();
        EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{});
        EXPECT_EQ(value("SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501").toString().trimmed(), "C619");
        EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString(), "AB");
        EXPECT_FALSE(anotherUser().lockCase("55"));
        w->close();
        w.reset();
        EXPECT_TRUE(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").isNull());
        EXPECT_EQ(core::DataServices().heldLocks(), 0);
        conn().execute("UPDATE MEDICALSUM SET PSite = 'C500' WHERE MedRefID = 501");
    }
}

// Closing with the change answered Yes to be saved, while another user holds the case: the refusal
// is said once and the window stays with the edit; answered No, it closes and the other user's
// lock stays.
TEST_P(UpdateCaseCommandsTest, AClosingSaveAnotherUserHoldsUpKeepsTheWindow)
{
    core::frmQuendle main(*prompts);
    main.show();
    QPointer<frmUpdateCase> w = OpenUpdateCase(55);
    ASSERT_FALSE(w.isNull());
    edit(*w, 2, "PSite", "C619");
    caseGivenBack(55);
    prompts->clear();
    prompts->answer(ui::Answer::Yes);
    w->cmdClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(core::testing::messageTexts(*prompts),
              (QStringList{"Case contents have been modified.  Do you wish to save case contents before exiting?",
                           core::testing::inUseText("Case ID 55")}));
    EXPECT_TRUE(w->controller().slotChanged(2));
    EXPECT_EQ(value("SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501").toString().trimmed(), "C500");

    prompts->answer(ui::Answer::No);
    w->cmdClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString(), "ZZ");
}

// Another user changed and saved an item this window has changed too, while the administrator had
// given the window's case back: the patient's first name, or the tumour's primary site (saved with
// its stamps). The window's Save is refused in one plain box, and so is the next Save; answered Yes,
// the closing's save is refused as well and the window stays. Nothing of the window's is written,
// the other user's value stays, and the edit stays on screen.
TEST_P(UpdateCaseCommandsTest, AnotherUsersChangeOfTheSameItemIsNeverWrittenOver)
{
    core::testing::addKeyRows(conn(), {"PATIENTS_2"}, "PatientID", 55);
    const QString changed = core::testing::changedText("Case ID 55");
    const QString modified = "Case contents have been modified.  Do you wish to save case contents before exiting?";
    struct Item {
        const char* name;
        int slot;
        const char* field;
        const char* typed;
        QStringList anotherUsersSave;
        const char* stored; // the item as stored
        const char* anotherUsersValue;
        QStringList undo; // the case as it was
    } items[] = {
        {"the first name",
         1,
         "FirstName",
         "JOAN",
         {"UPDATE PATIENTS SET FirstName = 'JILL' WHERE PatientID = 55",
          "UPDATE PATIENTS_2 SET DatePtUpdated = '20260304' WHERE PatientID = 55"},
         "SELECT FirstName FROM PATIENTS WHERE PatientID = 55",
         "JILL",
         {"UPDATE PATIENTS SET FirstName = ' JANE' WHERE PatientID = 55",
          "UPDATE PATIENTS_2 SET DatePtUpdated = NULL WHERE PatientID = 55"}},
        {"the primary site",
         2,
         "PSite",
         "C619",
         {"UPDATE MEDICALSUM SET PSite = 'C341', EDITORINIT = 'ZZ', DateTumUpdated = '20260304' WHERE MedRefID = 501"},
         "SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501",
         "C341",
         {"UPDATE MEDICALSUM SET PSite = 'C500', EDITORINIT = NULL, DateTumUpdated = NULL WHERE MedRefID = 501"}},
    };
    for (const Item& item : items) {
        for (const bool closing : {false, true}) {
            SCOPED_TRACE(std::string(item.name) + (closing ? ", the closing's save" : ", two saves"));
            auto w = window();
            edit(*w, item.slot, item.field, item.typed);
            ASSERT_TRUE(w->controller().slotChanged(item.slot));
            caseChangedByAnotherUser(55, item.anotherUsersSave);
            const QString before = snapshot();
            prompts->clear();
            if (closing) {
                prompts->answer(ui::Answer::Yes);
                EXPECT_FALSE(w->close());
            } else {
                w->editor->cmdSave->click();
                w->editor->cmdSave->click();
            }
            const QStringList expected = closing ? QStringList{modified, changed} : QStringList{changed, changed};
            EXPECT_EQ(core::testing::messageTexts(*prompts), expected);
            for (const auto& m : prompts->messages()) {
                if (m.text() == changed) {
                    EXPECT_EQ(m.buttons(), ui::Buttons::OK);
                    EXPECT_EQ(m.icon(), ui::Icon::Critical);
                }
            }
            EXPECT_EQ(snapshot(), before);
            EXPECT_EQ(value(item.stored).toString().trimmed(), item.anotherUsersValue);
            EXPECT_EQ(shownValue(*w, item.slot, item.field), item.typed);
            EXPECT_TRUE(w->controller().slotChanged(item.slot));
            prompts->answer(ui::Answer::No);
            EXPECT_TRUE(w->close());
            w.reset();
            for (const QString& sql : item.undo)
                conn().execute(sql);
        }
    }
}

// A save that failed for another reason before the record layer compared anything (here the
// audit's key refused) leaves the case's records as the window read them: another user's change of
// the same item saved before it is still found by the next Save, which is refused and writes
// nothing.
TEST_P(UpdateCaseCommandsTest, AnotherUsersChangeIsFoundAfterASaveThatFailedForAnotherReason)
{
    auto w = window();
    edit(*w, 2, "PSite", "C619");
    caseChangedByAnotherUser(55,
                             {"UPDATE MEDICALSUM SET PSite = 'C341', EDITORINIT = 'ZZ', DateTumUpdated = "
                              "'20260304' WHERE MedRefID = 501"});
    const QVariant logKey = value("SELECT BaseID FROM BaseIDs WHERE BaseIDName = 'ZURLog'");
    conn().execute("DELETE FROM BaseIDs WHERE BaseIDName = 'ZURLog'");
    prompts->clear();
    w->editor->cmdSave->click();
    ASSERT_EQ(prompts->messages().size(), 1u);
    EXPECT_TRUE(prompts->lastMessage().text().startsWith("Error occurred while saving Medical Summary Grid."))
        << prompts->lastMessage().text().toStdString();
    conn().execute("INSERT INTO BaseIDs (BaseIDName, BaseID) VALUES ('ZURLog', ?)", {logKey});
    const QString before = snapshot();
    prompts->clear();
    w->editor->cmdSave->click();
    EXPECT_EQ(core::testing::messageTexts(*prompts), QStringList{core::testing::changedText("Case ID 55")});
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(value("SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501").toString(), "C341");
    EXPECT_EQ(shownValue(*w, 2, "PSite"), "C619");
}

// After another user's change of an item the window has changed too, no write of the window goes
// through (each refused in one plain box, after its own question) until the case is read again:
// Save, the outline's Save Options, the Notes and Text windows' saves, the saves before moving to
// another case and before voiding, and the closing's. The Text button still opens the notes of the
// grid whose save was refused. Read again (its number entered anew, the edits given up), the case
// shows the stored values, and the window saves again.
TEST_P(UpdateCaseCommandsTest, AfterAnotherUsersChangeNothingIsWrittenUntilTheCaseIsReadAgain)
{
    addAbstract(7006, 55, 501, "01"); // a second complete abstract of tumour 01: it may be voided
    const QString changed = core::testing::changedText("Case ID 55");
    auto w = window();
    edit(*w, 2, "PSite", "C619");
    caseChangedByAnotherUser(55,
                             {"UPDATE MEDICALSUM SET PSite = 'C341', EDITORINIT = 'ZZ', DateTumUpdated = "
                              "'20260304' WHERE MedRefID = 501"});
    w->editor->cmdSave->click();
    ASSERT_EQ(prompts->lastMessage().text(), changed);
    const QString before = snapshot();
    int notesOpened = 0;
    struct Road {
        const char* name;
        std::function<void()> write;
        QStringList asked; // the road's own questions, before the refusal
    };
    const Road roads[] = {
        {"Save", [&] { w->editor->cmdSave->click(); }, {}},
        {"the outline's Save Options",
         [&] {
             w->editor->rbgrids[1]->click();
             testsupport::WhenModal<SavePrompt> prompt([](SavePrompt& p) { p.cmdSave->click(); });
             clickNode(*w, "T02");
             EXPECT_TRUE(prompt.ran());
             EXPECT_EQ(w->controller().slotKey(2), "01");
         },
         {}},
        {"the Notes window's save",
         [&] {
             press(*w, 1, "FirstName");
             SetNotesWindowRunner([&](NotesWindowModel& model) {
                 ++notesOpened;
                 model.save("new patient notes");
             });
             w->cmdText->click();
             EXPECT_EQ(core::gridState().giSelectedGrid, 1);
             EXPECT_TRUE(w->controller().slotChanged(1));
         },
         {}},
        {"the Notes window's save, opened again by the Text button", [&] { w->cmdText->click(); }, {}},
        {"the Text window's save",
         [&] {
             press(*w, 3, "PSite");
             testsupport::WhenModal<frmText> text([](frmText& t) {
                 t.txtAllText->setPlainText("typed");
                 t.cmdSave->click();
             });
             w->cmdText->click();
             EXPECT_TRUE(text.ran());
         },
         {}},
        {"the save before moving to another case",
         [&] {
             prompts->answer(ui::Answer::Yes);
             w->editor->txtCaseID->setText("56");
             emit w->editor->txtCaseID->returnPressed();
             EXPECT_EQ(caseEditorState().glngCaseID, 55);
         },
         {"Case contents have been modified.  Do you wish to save case contents before exiting?"}},
        {"the save before voiding",
         [&] {
             w->controller().setTargetSlot(3);
             prompts->answer(ui::Answer::Yes);
             w->cmdVoid->click();
         },
         {"Case contents have been modified.  Do you wish to save case contents before voiding?"}},
        {"the closing's save",
         [&] {
             prompts->answer(ui::Answer::Yes);
             EXPECT_FALSE(w->close());
         },
         {"Case contents have been modified.  Do you wish to save case contents before exiting?"}},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        prompts->clear();
        road.write();
        EXPECT_EQ(core::testing::messageTexts(*prompts), road.asked + QStringList{changed});
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(shownValue(*w, 2, "PSite"), "C619");
        EXPECT_TRUE(w->controller().slotChanged(2));
    }
    EXPECT_EQ(notesOpened, 2);
    EXPECT_EQ(value("SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501").toString(), "C341");

    prompts->clear();
    prompts->answer(ui::Answer::No); // "... save case contents before exiting?"
    w->editor->txtCaseID->setText("55");
    emit w->editor->txtCaseID->returnPressed();
    EXPECT_EQ(shownValue(*w, 2, "PSite"), "C341");
    EXPECT_FALSE(w->controller().slotChanged(2));
    edit(*w, 2, "PSite", "C619");
    w->editor->cmdSave->click();
    EXPECT_EQ(core::testing::messageTexts(*prompts),
              QStringList{"Case contents have been modified.  Do you wish to save case contents before exiting?"});
    EXPECT_EQ(value("SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501").toString(), "C619");
    SetNotesWindowRunner({});
}

// Another user voided an abstract of the case since the window read it: the window's void of it is
// refused in one plain box and changes nothing.
TEST_P(UpdateCaseCommandsTest, AVoidOfAnAbstractAnotherUserChangedIsRefusedPlainly)
{
    addAbstract(7006, 55, 501, "01"); // a second complete abstract of tumour 01: it may be voided
    auto w = window();
    w->controller().setTargetSlot(3);
    clickNode(*w, "A:7006");
    press(*w, 3, "PSite");
    caseChangedByAnotherUser(55,
                             {"UPDATE ABSTRACTS SET Status1 = 97, PatientID = 0, MedRefID = 0 WHERE AbsRefID = "
                              "7006"});
    const QString before = snapshot();
    prompts->clear();
    prompts->answer(ui::Answer::Yes); // "Are you sure you want to void this abstract ..."
    w->cmdVoid->click();
    EXPECT_EQ(core::testing::messageTexts(*prompts),
              (QStringList{"Are you sure you want to void this abstract - AbsRefID = 7006",
                           core::testing::changedText("Case ID 55", "case", "The abstract was not voided.")}));
    EXPECT_EQ(snapshot(), before);
}

// The void of an abstract whose tumour has another complete abstract. While "Are you sure ..." is
// up, an administrator gives the window's case back and another user voids that other abstract or
// files it with another tumour, then closes the case: Yes is refused in one plain box, the tumour
// keeps its complete abstract, nothing written, the other user's work kept. Another user's void of
// an abstract that is not complete leaves the tumour as it was: the void goes through.
TEST_P(UpdateCaseCommandsTest, AVoidKeepsTheTumoursLastCompleteAbstractWhateverAnotherUserDidWhileItAsked)
{
    const QString question = "Are you sure you want to void this abstract - AbsRefID = 7006";
    const QString refused = core::testing::changedText(
        "Case ID 55", "case",
        "The selected abstract is now the only abstract for tumor = 01 of this patient. The abstract was not voided.");
    struct Road {
        const char* name;
        QString anotherUsersSave;
        bool voided;
    };
    const Road roads[] = {
        {"the other complete abstract voided",
         "UPDATE ABSTRACTS SET Status1 = 97, PatientID = 0, MedRefID = 0 WHERE AbsRefID = 7001", false},
        {"the other complete abstract filed with tumour 02",
         "UPDATE ABSTRACTS SET SeqNumCentr = '02', MedRefID = 502 WHERE AbsRefID = 7001", false},
        {"an abstract that is not complete voided",
         "UPDATE ABSTRACTS SET Status1 = 97, PatientID = 0, MedRefID = 0 WHERE AbsRefID = 7003", true},
    };
    addAbstract(7006, 55, 501, "01"); // a second complete abstract of tumour 01: it may be voided
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        conn().execute("UPDATE ABSTRACTS SET Status1 = 103, Status2 = 0, PatientID = 55, MedRefID = 501, "
                       "SeqNumCentr = '01' WHERE AbsRefID IN (7001, 7006)");
        conn().execute("UPDATE ABSTRACTS SET Status1 = 103, PatientID = 55, MedRefID = 501 WHERE AbsRefID = 7003");
        auto w = window();
        w->controller().setTargetSlot(3);
        clickNode(*w, "A:7006");
        press(*w, 3, "PSite");
        ASSERT_EQ(w->controller().slotKey(3), "7006");
        prompts->clear();
        QString afterOther;
        prompts->whenAsked([&] {
            if (!afterOther.isNull())
                return;
            caseChangedByAnotherUser(55, {road.anotherUsersSave});
            afterOther = snapshot();
        });
        prompts->answer(ui::Answer::Yes);
        w->cmdVoid->click();
        prompts->whenAsked({});
        ASSERT_FALSE(afterOther.isNull()) << "nothing was asked";
        if (road.voided) {
            EXPECT_EQ(core::testing::messageTexts(*prompts),
                      (QStringList{question, "AbsrefID = 7006 has been voided."}));
            EXPECT_EQ(value("SELECT Status1 FROM ABSTRACTS WHERE AbsRefID = 7006").toInt(), 97);
        } else {
            EXPECT_EQ(core::testing::messageTexts(*prompts), (QStringList{question, refused}));
            EXPECT_EQ(snapshot(), afterOther);
        }
        // A lock given back stays so when nothing was written.
        EXPECT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString().trimmed(),
                  road.voided ? "AB" : "");
        w->close();
        w.reset();
    }
}

// Another user's saved change of another item of the case (with the stamps a save writes) is no
// conflict: every write of the window goes through with it, and both changes stand.
TEST_P(UpdateCaseCommandsTest, AnotherUsersChangeOfAnotherItemIsNoConflict)
{
    const QStringList patientChange{"UPDATE PATIENTS SET VITALSTATUS = '4' WHERE PatientID = 55",
                                    "UPDATE PATIENTS_2 SET DatePtUpdated = '20260304' WHERE PatientID = 55"};
    const QStringList tumourChange{"UPDATE MEDICALSUM SET AgeDx = '070', EDITORINIT = 'ZZ', DateTumUpdated = "
                                   "'20260304' WHERE MedRefID = 501"};
    const QStringList abstractChange{"UPDATE ABSTRACTS SET PSite = 'C342', DateFacUpdated = '20260304' WHERE "
                                     "AbsRefID = 7001"};
    struct Road {
        const char* name;
        std::function<void(frmUpdateCase&)> edit;
        QStringList anotherUsersSave;
        std::function<void(frmUpdateCase&)> write;
        QStringList stored; // the window's item and the other user's, as stored
        QStringList expected;
    };
    const auto save = [](frmUpdateCase& w) { w.editor->cmdSave->click(); };
    const Road roads[] = {
        {"Save of the first name",
         [](frmUpdateCase& w) { edit(w, 1, "FirstName", "JOAN"); },
         patientChange,
         save,
         {"SELECT FirstName FROM PATIENTS WHERE PatientID = 55",
          "SELECT VITALSTATUS FROM PATIENTS WHERE PatientID = 55"},
         {"JOAN", "4"}},
        {"Save of the primary site",
         [](frmUpdateCase& w) { edit(w, 2, "PSite", "C619"); },
         tumourChange,
         save,
         {"SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501", "SELECT AgeDx FROM MEDICALSUM WHERE MedRefID = 501"},
         {"C619", "070"}},
        {"the closing's save",
         [](frmUpdateCase& w) { edit(w, 2, "PSite", "C619"); },
         tumourChange,
         [this](frmUpdateCase& w) {
             prompts->answer(ui::Answer::Yes);
             EXPECT_TRUE(w.close());
         },
         {"SELECT PSite FROM MEDICALSUM WHERE MedRefID = 501", "SELECT AgeDx FROM MEDICALSUM WHERE MedRefID = 501"},
         {"C619", "070"}},
        {"the Notes window's save",
         [](frmUpdateCase& w) { press(w, 1, "FirstName"); },
         patientChange,
         [](frmUpdateCase& w) {
             SetNotesWindowRunner([](NotesWindowModel& model) { model.save("new patient notes"); });
             w.cmdText->click();
         },
         {"SELECT REMARKS FROM PATIENTS WHERE PatientID = 55", "SELECT VITALSTATUS FROM PATIENTS WHERE PatientID = 55"},
         {"new patient notes", "4"}},
        {"the Text window's save",
         [](frmUpdateCase& w) { press(w, 3, "LastName"); },
         abstractChange,
         [](frmUpdateCase& w) {
             testsupport::WhenModal<frmText> text([](frmText& t) {
                 t.txtAllText->setPlainText("typed");
                 t.cmdSave->click();
             });
             w.cmdText->click();
         },
         {"SELECT REMARKS FROM ABSTRACTS WHERE AbsRefID = 7001", "SELECT PSite FROM ABSTRACTS WHERE AbsRefID = 7001"},
         {"typed", "C342"}},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // The case as made, for each road.
        for (const char* table :
             {"PATIENTS", "PATIENTS_2", "MEDICALSUM", "MEDICALSUM_2", "ABSTRACTS", "ABSTRACTS_2", "ABSTRACTS_3"})
            conn().execute(QString("DELETE FROM ") + table);
        makeCase();
        core::testing::addKeyRows(conn(), {"PATIENTS_2"}, "PatientID", 55);
        auto w = window();
        road.edit(*w);
        caseChangedByAnotherUser(55, road.anotherUsersSave);
        prompts->clear();
        road.write(*w);
        EXPECT_EQ(core::testing::messageTexts(*prompts).filter("changed by another user"), QStringList{});
        QStringList stored;
        for (const QString& sql : road.stored)
            stored << value(sql).toString().trimmed();
        stored[0] = stored[0].left(road.expected[0].size());
        EXPECT_EQ(stored, road.expected);
        SetNotesWindowRunner({});
        caseEditorState().clearGridChanged();
        w->close();
        w.reset();
    }
}

// A termination signal (log-out, shut-down) ends the program though Update Case holds an unsaved
// change and the server is out of reach: nobody is asked, nothing waits.
TEST_P(UpdateCaseCommandsTest, ASignalEndsTheProgramWithAnUnsavedCaseAndTheServerOutOfReach)
{
    if (engine() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "a SQLite file has no server session";
    core::frmQuendle main(*prompts);
    main.show();
    auto* w = OpenUpdateCase(55);
    ASSERT_NE(w, nullptr);
    edit(*w, 2, "PSite", "C619");
    prompts->clear();
    db::testkit::ServerOutOfReach down(conn());
    EXPECT_TRUE(core::testkit::EndOnSignal(main));
    EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded("frmZUR"));
    EXPECT_FALSE(core::coreState().gconMain);
    EXPECT_TRUE(prompts->messages().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// However the program ends (a termination signal, Exit, the inactivity log-out), Update Case
// closes and lets its case go, though the case shows a tumour diagnosed before 2004 that holds a
// stage input: the close's "Click Ok to close, or Cancel to correct the errors." would keep the
// window open on Cancel, and nothing can be corrected any more.
TEST_P(UpdateCaseCommandsTest, AnEndingProgramLetsTheCaseGoWhateverTheCloseWouldAsk)
{
    conn().execute("UPDATE MEDICALSUM SET CSExt = '100' WHERE MedRefID = 502");
    struct Road {
        const char* name;
        std::function<void(core::frmQuendle&)> end;
    } roads[] = {
        {"a termination signal", [](core::frmQuendle& main) { EXPECT_TRUE(core::testkit::EndOnSignal(main)); }},
        {"Exit", [](core::frmQuendle& main) { main.mnuMainExit(); }},
        {"the inactivity log-out", [](core::frmQuendle& main) { core::testkit::EndOnIdleLogout(main); }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        useProgramsOwnMain();
        core::frmQuendle main(*prompts);
        main.show();
        auto* w = OpenUpdateCase(55, 0, 502);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->controller().CheckCSItemsBlank(), 0);
        ASSERT_EQ(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").toString(), "AB");
        prompts->clear();
        road.end(main);
        EXPECT_FALSE(main.isVisible());
        EXPECT_FALSE(ui::WindowRegistry::instance().IsFormLoaded("frmZUR"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(value("SELECT CaseLockedBy FROM PATIENTS WHERE PatientID = 55").isNull());
        EXPECT_TRUE(prompts->messages().empty()) << core::testing::messageTexts(*prompts).join("\n").toStdString();
    }
}

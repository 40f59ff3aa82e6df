/*
 * Tests how the case editor opens a pick list from a field's lookup spec, how a chosen row travels
 * from the list into the value box and then through the entry checks into grid 3, and how lists
 * opened from the view window only browse. The database fixture builds the lookup tables, preloads
 * the special lookups, seeds the validation-table cache and loads case 55 into an update
 * controller whose pick lists are installed against a window and a value box. TearDown clears the
 * global openers, the receiver and the lookup windows so no state carries into the next test. A
 * second fixture checks the lookup window's own type-ahead, arrow keys and header sort, with rows
 * set directly and no database.
 */
#include "main/case_editor/CaseEditorWidget.h"
#include "main/case_editor/LookupDialogs.h"
#include "main/case_editor/PickLists.h"
#include "main/case_editor/ViewCaseChoices.h"
#include "main/case_editor/frmViewCase.h"
#include "main/case_editor/testkit/CaseEditorFixture.h"
#include "main/fieldgrid/FieldGridView.h"
#include "main/lookups/Lookups.h"
#include "platform/error/AppError.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QTableWidget>

using namespace quendle;
using namespace quendle::case_editor;

namespace {

// Fields with pick lists in the abstract grid, the lookup tables on the test database as the
// validation-code database, and the update controller on case 55.
class PickListTest : public testkit::CaseEditorDb {
protected:
    // The lookup spec given to each field is what OpenPickList parses to choose a list kind. A
    // table named in parentheses must exist in the database, so SetUp creates BxSites, Histology2,
    // place_birthtab and SexTab.
    void extendLayout(dataobjects::testkit::LayoutBuilder& b) override
    {
        b.field(420, "HistTypeICDO2", 4).entryCheck("F").lookup("HISTOLOGY2(Histology2)").title("Histology ICD-O-2");
        b.field(2001, "SiteChoice", 4).entryCheck("F").lookup("PRIMARYSITE(BxSites,preload)").title("Site Choice");
        b.field(250, "BPCODE", 3).entryCheck("F").lookup("SPECIALGENERIC(place_birthtab)").title("Birthplace");
        b.field(2460, "PhysFollow", 8).entryCheck("F").lookup("DOCTORQUERY").title("Physician--Follow-Up");
        b.field(2002, "SexChoice", 1).prompting("T", "SexTab").lookup("SPECIALGENERIC(SexTab)").title("Sex Choice");
        b.field(2003, "StageTab", 3).lookup("COLLABLOOKUP(2)").title("Stage Table");
    }
    void SetUp() override
    {
        CaseEditorDb::SetUp();
        // The tables are created before LoadSpecialLookups so that the preloaded BxSites list is
        // filled from these two rows; a row inserted later does not appear in it, as
        // APreloadedListIsKeptAndAnotherRefilled checks.
        conn().execute("CREATE TABLE BxSites (value VARCHAR(15), label VARCHAR(255), HelpID INTEGER)");
        conn().execute("INSERT INTO BxSites VALUES ('C509', 'Breast, NOS', 14), ('C341', 'Upper lobe, lung', 12)");
        conn().execute("CREATE TABLE Histology2 (value VARCHAR(15), strHistologyBehaviour VARCHAR(1), "
                       "label VARCHAR(255), HelpID INTEGER)");
        conn().execute("INSERT INTO Histology2 VALUES ('8000', '3', 'Neoplasm, malignant', 5), "
                       "('8140', '3', 'Adenocarcinoma, NOS', 6)");
        conn().execute("CREATE TABLE place_birthtab (value VARCHAR(15), label VARCHAR(255))");
        conn().execute("INSERT INTO place_birthtab VALUES ('001', 'Alabama'), ('002', 'Alaska')");
        conn().execute("CREATE TABLE SexTab (value VARCHAR(15), label VARCHAR(255))");
        conn().execute("INSERT INTO SexTab VALUES ('1', 'Male'), ('2', 'Female'), ('3', 'Other')");
        // Pointing the catvals connection at the test database and resetting the lookup state
        // makes every lookup read these tables and start with no caller or item number from an
        // earlier test.
        core::coreState().gconCatvals = sharedConn();
        core::lookupState() = core::LookupState{};
        // As at start-up: the lists marked "preload" are filled once.
        core::LoadSpecialLookups(layout.get());
        // The validation table of item 2002 lacks code 3.
        auto& cache = core::validationTableCache();
        // The cache holds one table, for item 2002, whose rows run from index 1 for a count of 2.
        // SexTab has code 3 but this table does not, so committing 3 must fail the entry check.
        cache.TableCount = 1;
        cache.TableItemNo[0] = 2002;
        cache.TableFirstRow[0] = 1;
        cache.TableRowCount[0] = 2;
        cache.RowCode[1] = "1";
        cache.RowLabel[1] = "Male";
        cache.RowCode[2] = "2";
        cache.RowLabel[2] = "Female";
        // ASSERT_TRUE in SetUp only returns from SetUp, so a missing case still lets the test body
        // run, but the failure has already been recorded.
        makeCase();
        c = controller();
        c->enterCaseNumber("55");
        ASSERT_TRUE(c->hasCase());
        window = std::make_unique<QWidget>();
        // The value box is parented to the window, so resetting the window deletes the box as
        // well.
        valueBox = new QLineEdit(window.get());
        InstallUpdateCasePickLists(*c, window.get(), valueBox);
    }
    void TearDown() override
    {
        // The openers and receiver are cleared before the window and controller are destroyed,
        // because lambdas installed by the tests capture test locals by reference.
        SetDoctorSearchOpener({});
        SetStageTableOpener({});
        SetPickListReceiver(kUpdateCaseCaller, {});
        core::ResetLookupWindows();
        window.reset();
        c.reset();
        CaseEditorDb::TearDown();
    }
    // select works on grid 3; shown reads column 1 of a field's row, which is the value committed
    // to the grid and not the text in the value box.
    void select(const QString& field) { c->selectField(3, row(c->grid(3), field)); }
    QString shown(const QString& field) { return c->grid(3).text(row(c->grid(3), field), 1); }
    // The pick-list window of a kind as F4 left it.
    static core::frmLookup& histology2() { return core::ShowHistologyICDO2Lookup(false, false, "Histology2"); }
    // Column 1 holds the code, so a histology row is matched by its full code such as "8140/3".
    // The result is -1 when no row matches, which callers guard with ASSERT_GE.
    static int rowOf(const core::frmLookup& w, const QString& code)
    {
        for (int r = 0; r < w.grdList->rowCount(); ++r)
            if (w.grdList->item(r, 1)->text() == code)
                return r;
        return -1;
    }
    // sendEvent delivers the key synchronously, so the test can check the result on the very next
    // line.
    static void pressF4(QWidget* target)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }

    std::unique_ptr<CaseController> c;
    std::unique_ptr<QWidget> window;
    QLineEdit* valueBox = nullptr;
};

// The specs are matched without regard to letter case, as "histology3" and "PrimarySite(...)"
// show. Every request uses item 250, BPCODE, so the generic list's caption is that field name.
TEST_P(PickListTest, TheLookupSpecChoosesTheList)
{
    QStringList doctorTags;
    SetDoctorSearchOpener([&](const QString& tag, QWidget*) { doctorTags << tag; });
    struct Case {
        const char* spec;
        PickListOpened opened;
        const char* window; // the list window shown, if any
        const char* caption;
    };
    const Case cases[] = {
        {"HISTOLOGY2(Histology2)", PickListOpened::Histology2, "frmHistologyICDO2", "Histology ICDO2 Lookup"},
        {"histology3", PickListOpened::Histology3, "frmHistologyICDO3", "Histology ICDO3 Lookup"},
        {"PrimarySite(BxSites,preload)", PickListOpened::PrimarySite, "frmPSites", "PSite Lookup"},
        {"SPECIALGENERIC(place_birthtab)", PickListOpened::Generic, "frmGridLookup", "BPCODE"},
        {"DOCTORQUERY", PickListOpened::DoctorSearch, nullptr, nullptr},
        {"DOCTORQUERY(Physicians, x)", PickListOpened::DoctorSearch, nullptr, nullptr},
        {"COUNTY", PickListOpened::Nothing, nullptr, nullptr},
        {"", PickListOpened::Nothing, nullptr, nullptr},
        {"NOSUCHLIST(x)", PickListOpened::Nothing, nullptr, nullptr},
    };
    // No field uses Histology3, but the "histology3" spec needs the table in order to open its
    // window.
    conn().execute("CREATE TABLE Histology3 (value VARCHAR(15), strHistologyBehaviour VARCHAR(1), "
                   "label VARCHAR(255), HelpID INTEGER)");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.spec);
        // Resetting each time means the scan below finds only the window opened by this case.
        core::ResetLookupWindows();
        PickListRequest r{k.spec, 250, "BPCODE", "Birthplace", kViewCaseCaller, layout.get(), nullptr};
        EXPECT_EQ(OpenPickList(r, *prompts), k.opened);
        // The caller and item number are checked before branching, so they must be recorded even
        // when the spec opens nothing.
        EXPECT_EQ(core::lookupState().gstrLookupCaller, "FRMVIEWCASE");
        EXPECT_EQ(core::lookupState().giCurrentItemNo, 250);
        QWidget* open = nullptr;
        // When several lookup windows are visible, the last one found in the top-level list is
        // kept.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && qobject_cast<core::frmLookup*>(w))
                open = w;
        if (!k.window) {
            EXPECT_EQ(open, nullptr);
            continue;
        }
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->objectName(), k.window);
        EXPECT_EQ(open->windowTitle(), k.caption);
    }
    // Without an argument the tag is "DoctorQuery"; with arguments it is the first of them,
    // "Physicians". Specs that open nothing do so silently, with no prompt, as the next line
    // checks.
    EXPECT_EQ(doctorTags, (QStringList{"DoctorQuery", "Physicians"}));
    EXPECT_TRUE(prompts->messages().empty());
}

TEST_P(PickListTest, AClickHandsTheCodeToTheValueBoxAndADoubleClickCommitsIt)
{
    select("HistTypeICDO2");
    ASSERT_EQ(UpdateCaseF4(*c, window.get()), PickListOpened::Histology2);
    core::frmLookup& list = histology2();
    ASSERT_TRUE(list.isVisible());
    const int r = rowOf(list, "8140/3");
    ASSERT_GE(r, 0);
    // The morphology alone goes into the value box; the grid is not touched yet.
    PickListRowClicked(list, r);
    EXPECT_EQ(c->valuePanel().text, "8140");
    EXPECT_EQ(caseEditorState().gstrEditNewValue, "8140");
    EXPECT_EQ(shown("HistTypeICDO2"), "");
    EXPECT_FALSE(c->slotChanged(3));
    PickListDoubleClicked(list);
    EXPECT_EQ(shown("HistTypeICDO2"), "8140");
    EXPECT_TRUE(c->slotChanged(3));
    // Another field hides the list; closing a list without a choice changes nothing.
    select("SiteChoice");
    EXPECT_FALSE(list.isVisible());
    ASSERT_EQ(UpdateCaseF4(*c, window.get()), PickListOpened::PrimarySite);
    core::ShowPrimarySiteLookup(false, false, "BxSites").close();
    EXPECT_EQ(c->valuePanel().text, "");
    EXPECT_EQ(shown("SiteChoice"), "");
}

TEST_P(PickListTest, AChosenCodeGoesThroughTheEntryChecks)
{
    // A code of the lookup table that the field's validation table lacks.
    select("SexChoice");
    // The SPECIALGENERIC spec opens a grid lookup keyed by item 2002, and the window's caption is
    // the field name.
    ASSERT_EQ(UpdateCaseF4(*c, window.get()), PickListOpened::Generic);
    core::frmLookup& list = core::ShowGridLookup("SexTab", false, false, 2002);
    EXPECT_EQ(list.windowTitle(), "SexChoice");
    // Code 3 exists in SexTab but not in the cached validation table, so the commit is refused
    // with the listed-selections message and the grid stays empty.
    PickListRowClicked(list, rowOf(list, "3"));
    PickListDoubleClicked(list);
    EXPECT_EQ(prompts->lastMessage().text(),
              "Value not found in the listed selections.  Please select an item from listed selections for "
              "'SexChoice'.");
    EXPECT_EQ(prompts->lastMessage().title(), "Field Value Error");
    EXPECT_EQ(shown("SexChoice"), "");
    // The field's own edits refuse a code with their message.
    SetPerFieldEdit([](const PerFieldEditRequest& r) {
        PerFieldEditResult result;
        result.available = true;
        if (r.value == "C341")
            result.messages.push_back({"Error:   ", "Site does not fit the histology", "Site check"});
        return result;
    });
    select("SiteChoice");
    ASSERT_EQ(UpdateCaseF4(*c, window.get()), PickListOpened::PrimarySite);
    core::frmLookup& sites = core::ShowPrimarySiteLookup(false, false, "BxSites");
    PickListRowClicked(sites, rowOf(sites, "C341"));
    PickListDoubleClicked(sites);
    EXPECT_EQ(prompts->lastMessage().text(), "Site does not fit the histology");
    // The title is built from the field's title, "Site Choice", and not from its name, SiteChoice.
    EXPECT_EQ(prompts->lastMessage().title(), "Edit Error in Site Choice");
    EXPECT_EQ(shown("SiteChoice"), "");
    // A refusal does not block the list; the next valid choice still commits.
    PickListRowClicked(sites, rowOf(sites, "C509"));
    PickListDoubleClicked(sites);
    EXPECT_EQ(shown("SiteChoice"), "C509");
}

// Both halves expect the value panel and the slot-changed flag to keep their state from before the
// list was opened.
TEST_P(PickListTest, ListsOpenedToBrowseOrForAClosedWindowWriteNothing)
{
    select("HistTypeICDO2");
    const QString before = c->valuePanel().text;
    // Opened from the view window: browsing only.
    PickListRequest r{"HISTOLOGY2(Histology2)", 420, "HistTypeICDO2", "", kViewCaseCaller, layout.get(), nullptr};
    ASSERT_EQ(OpenPickList(r, *prompts), PickListOpened::Histology2);
    PickListRowClicked(histology2(), 0);
    PickListDoubleClicked(histology2());
    EXPECT_EQ(c->valuePanel().text, before);
    EXPECT_FALSE(c->slotChanged(3));
    // Opened from the update window, which has closed since.
    ASSERT_EQ(UpdateCaseF4(*c, nullptr), PickListOpened::Histology2);
    window.reset();
    PickListRowClicked(histology2(), 0);
    PickListDoubleClicked(histology2());
    EXPECT_EQ(c->valuePanel().text, before);
    EXPECT_FALSE(c->slotChanged(3));
}

// The value box keeps whatever the search left in it, here "9999", while the grid stays empty
// because nothing is committed.
TEST_P(PickListTest, TheDoctorSearchLeavesTheValueAsItWas)
{
    select("PhysFollow");
    c->typeValue("1234");
    SetDoctorSearchOpener([&](const QString& tag, QWidget*) {
        EXPECT_EQ(tag, "DoctorQuery");
        // The search hands nothing back, whatever happens in it.
        c->typeValue("9999", false);
    });
    EXPECT_EQ(UpdateCaseF4(*c, window.get()), PickListOpened::DoctorSearch);
    EXPECT_EQ(c->valuePanel().text, "9999");
    EXPECT_EQ(shown("PhysFollow"), "");
}

// The recorded site, histology, table, heading and receiver let the test check what reaches the
// stage-table opener without opening any real window.
TEST_P(PickListTest, TheStageTableNeedsTheSiteAndTheHistology)
{
    struct Opened {
        QString site, histology;
        int table;
        QString heading;
        bool receives;
    };
    std::vector<Opened> opened;
    SetStageTableOpener([&](const QString& site, const QString& histology, int table, const QString& heading,
                            const PickListReceiver* receiver, QWidget*) {
        opened.push_back({site, histology, table, heading, receiver != nullptr});
    });
    // Both values as the last grid press stored them: the abstract has a site but no histology.
    select("StageTab");
    EXPECT_EQ(UpdateCaseF4(*c, window.get()), PickListOpened::StageTableRefused);
    EXPECT_EQ(prompts->lastMessage().text(),
              "Cannot get the lookup since either Primary Site or Histology Type or both are missing.");
    EXPECT_EQ(prompts->lastMessage().title(), "Tallowin");
    EXPECT_TRUE(opened.empty());
    // Writing 8500 into the HistTypeICDO3 row and pressing the field again stores both values, so
    // the second F4 opens table 2 with the field's title as heading.
    c->grid(3).setText(row(c->grid(3), "HistTypeICDO3"), 1, "8500");
    select("StageTab");
    EXPECT_EQ(UpdateCaseF4(*c, window.get()), PickListOpened::StageTable);
    // From the view window the table is for reading.
    ViewCaseChoices view;
    // From the view window the same table opens without a receiver, so a choice in it cannot write
    // back.
    EXPECT_EQ(view.pressF4(*layout, *prompts), PickListOpened::StageTable);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].site, "C501");
    EXPECT_EQ(opened[0].histology, "8500");
    EXPECT_EQ(opened[0].table, 2);
    EXPECT_EQ(opened[0].heading, "Stage Table");
    EXPECT_TRUE(opened[0].receives);
    EXPECT_FALSE(opened[1].receives);
    // A table argument that is no number is reported as a failure.
    caseEditorState().gstrEditLookupSpec = "COLLABLOOKUP(two)";
    EXPECT_THROW(view.pressF4(*layout, *prompts), AppError);
    EXPECT_EQ(opened.size(), 2u);
}

// The update window reacts to F4 only in its value box, while the view window reacts wherever the
// focus is; a dialog merely owned by the view window opens nothing.
TEST_P(PickListTest, F4InTheWindows)
{
    CaseEditorWidget editor(*c);
    // A field without a list: nothing opens.
    select("LastName");
    pressF4(editor.txtItem);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<core::frmLookup*>(w) && w->isVisible()) << w->objectName().toStdString();
    // F4 elsewhere in the update window does nothing; in its value box it opens the list.
    select("BPCODE");
    pressF4(editor.txtCaseID);
    EXPECT_TRUE(core::gcolGridLookups().isEmpty());
    pressF4(editor.txtItem);
    // Grid lookups are stored in gcolGridLookups under the item number as a string, so item 250 is
    // found under "250".
    ASSERT_TRUE(core::gcolGridLookups().contains("250"));
    core::frmLookup& places = *core::gcolGridLookups().value("250");
    EXPECT_TRUE(places.isVisible());
    PickListRowClicked(places, rowOf(places, "002"));
    EXPECT_EQ(editor.txtItem->text(), "002");

    // The view window sees F4 wherever the focus is, and its lists only browse.
    frmViewCase view(std::make_unique<ViewCaseController>(layout, factory), *prompts);
    // The view window reuses the same places window; its click leaves the update editor's box at
    // "002" because the caller is now FRMVIEWCASE.
    view.loadCase("55");
    places.hide();
    pressF4(view.txtCaseID);
    EXPECT_TRUE(places.isVisible());
    EXPECT_EQ(core::lookupState().gstrLookupCaller, "FRMVIEWCASE");
    PickListRowClicked(places, rowOf(places, "001"));
    EXPECT_EQ(editor.txtItem->text(), "002");
    // Not in the other windows it opens.
    places.hide();
    QDialog other(&view);
    auto* box = new QLineEdit(&other);
    pressF4(box);
    EXPECT_FALSE(places.isVisible());
}

// BxSites is marked preload, so reopening shows the same window with its order, search text and
// highlight intact, even after a new row is inserted. Histology2 is read again on each opening, so
// it gains the new row and its search box is cleared.
TEST_P(PickListTest, APreloadedListIsKeptAndAnotherRefilled)
{
    // A preloaded list keeps its order, highlight and search text from one opening to the next.
    select("SiteChoice");
    ASSERT_EQ(UpdateCaseF4(*c, window.get()), PickListOpened::PrimarySite);
    core::frmLookup& sites = core::ShowPrimarySiteLookup(false, false, "BxSites");
    // Sorting on column 1 orders the rows C341, C509, so the search "C5" highlights row 1.
    SortPickList(sites, 1);
    sites.txtSearch->setText("C5");
    ASSERT_EQ(sites.grdList->currentRow(), 1);
    sites.close();
    conn().execute("INSERT INTO BxSites VALUES ('C000', 'Lip', 1)");
    ASSERT_EQ(UpdateCaseF4(*c, window.get()), PickListOpened::PrimarySite);
    EXPECT_TRUE(sites.isVisible());
    EXPECT_EQ(sites.grdList->rowCount(), 2);
    EXPECT_EQ(sites.grdList->item(0, 1)->text(), "C341");
    EXPECT_EQ(sites.txtSearch->text(), "C5");
    EXPECT_EQ(sites.grdList->currentRow(), 1);
    // Another list is read again and its search box emptied, which highlights the first row.
    select("HistTypeICDO2");
    ASSERT_EQ(UpdateCaseF4(*c, window.get()), PickListOpened::Histology2);
    histology2().txtSearch->setText("Neo");
    EXPECT_EQ(histology2().grdList->currentRow(), 1);
    conn().execute("INSERT INTO Histology2 VALUES ('8010', '3', 'Carcinoma, NOS', 7)");
    ASSERT_EQ(UpdateCaseF4(*c, window.get()), PickListOpened::Histology2);
    EXPECT_EQ(histology2().grdList->rowCount(), 3);
    EXPECT_EQ(histology2().txtSearch->text(), "");
    EXPECT_EQ(histology2().grdList->currentRow(), 0);
    // A double click on the header sorts and presses Ok with the value box as it was.
    c->typeValue("8000");
    emit histology2().grdList->horizontalHeader()->sectionClicked(2);
    emit histology2().grdList->horizontalHeader()->sectionDoubleClicked(2);
    EXPECT_EQ(histology2().grdList->item(0, 2)->text(), "Adenocarcinoma, NOS");
    EXPECT_EQ(shown("HistTypeICDO2"), "8000");
}

// The view window's choices panel is filled from the field's entry check: a lookup field shows the
// F4 hint, a prompting field lists its validation rows with the stored code selected, and other
// fields show a fixed line.
TEST_P(PickListTest, TheViewWindowsChoicesForAPressedRow)
{
    conn().execute("CREATE TABLE Messages (MsgID INTEGER, MsgSeq INTEGER, Message VARCHAR(80))");
    conn().execute("INSERT INTO Messages VALUES (7, 1, 'see the manual')");
    ViewCaseController v(layout, factory);
    ASSERT_TRUE(v.enterCaseNumber("55"));
    core::FieldGrid& g = v.grid(3);
    ViewCaseChoices choices(&conn());
    caseEditorState().gstrEditNewValue = "kept";
    struct Case {
        const char* field;
        QStringList items;
        const char* tag;
        int selected;
    };
    // The case is entered again so that the updated SexChoice value of '2' is loaded into the
    // grid.
    conn().execute("UPDATE ABSTRACTS SET SexChoice = '2' WHERE AbsRefID = 7001");
    ASSERT_TRUE(v.enterCaseNumber("55"));
    const Case cases[] = {
        {"HistTypeICDO2", {"Press F4 for pick list."}, "-1", -1},
        {"SexChoice", {" 1\t\tMale", " 2\t\tFemale"}, "", 1},
        {"LastName", {QString::fromUtf16(kNoChoiceList)}, "-1", -1},
        {"Date1stCont", {"Valid Date Entry Format : MMDDYYYY (no slashes)"}, "-1", -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.field);
        choices.selectField(g, 3, row(g, k.field), *layout);
        EXPECT_EQ(choices.panel().items, k.items);
        EXPECT_EQ(choices.panel().tag, k.tag);
        EXPECT_EQ(choices.panel().selected, k.selected);
        EXPECT_EQ(choices.panel().helpContext, layout->ItemNumber(index(k.field)));
        EXPECT_EQ(choices.caption(), "G3 - " + layout->FieldTitle(index(k.field)).trimmed());
    }
    // Selecting in this window leaves the working value alone; the record is the shared one.
    EXPECT_EQ(caseEditorState().gstrEditNewValue, "kept");
    EXPECT_EQ(caseEditorState().gstrEditFieldName, "Date1stCont");
    // Notes lines by the field's message number; none found shows the no-list line, tag empty.
    auto& s = caseEditorState();
    choices.selectField(g, 3, row(g, "LastName"), *layout);
    s.gstrEditEntryCheck = "M";
    s.gstrEditLookupSpec = "7";
    ValuePanel panel;
    PrepareValuePanel(panel, s, *layout, core::validationTableCache(), &conn(), 0);
    EXPECT_EQ(panel.items, (QStringList{"    NOTE:", "see the manual"}));
    s.gstrEditLookupSpec = "8";
    PrepareValuePanel(panel, s, *layout, core::validationTableCache(), &conn(), 0);
    EXPECT_EQ(panel.items, QStringList{QString::fromUtf16(kNoChoiceList)});
    EXPECT_EQ(panel.tag, "");
}

// Pressing grid 3 on SexChoice fills the panel with its two codes. An outline click empties the
// panel only when it moves into the highlighted grid and is not refused.
TEST_P(PickListTest, AnOutlineClickIntoTheHighlightedGridEmptiesTheChoices)
{
    frmViewCase view(std::make_unique<ViewCaseController>(layout, factory), *prompts);
    view.loadCase("55");
    auto& g = view.GridNum[3]->grid();
    g.setRow(row(g, "SexChoice"));
    view.gridPressed(3);
    EXPECT_EQ(view.pnlFldValues->lstItems->count(), 2);
    EXPECT_FALSE(view.pnlFldValues->title().isEmpty());
    // Each tree item stores its outline index under Qt::UserRole, so the item for a key is found
    // by comparing it with indexOfKey.
    auto click = [&](const QString& key) {
        for (QTreeWidgetItemIterator it(view.outlinecase); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == view.controller().outline().indexOfKey(key))
                view.outlineClick(*it);
    };
    // Into another grid: the list stays; a refused click: the list stays.
    view.rbgrids[1]->setChecked(true);
    click("T02");
    EXPECT_EQ(view.pnlFldValues->lstItems->count(), 2);
    view.rbgrids[1]->setChecked(false);
    view.rbgrids[2]->setChecked(true);
    click("A:7001");
    EXPECT_EQ(view.pnlFldValues->lstItems->count(), 2);
    click("A:7002");
    // Emptying the choices also clears the panel title and the shared current value.
    EXPECT_EQ(view.pnlFldValues->lstItems->count(), 0);
    EXPECT_TRUE(view.pnlFldValues->title().isEmpty());
    EXPECT_EQ(caseEditorState().gstrEditCurrentValue, "");
}

// ---- The lists' own handling (no database) ----

class PickListWindowTest : public ::testing::Test {
protected:
    void TearDown() override { core::ResetLookupWindows(); }
    // Only column 1 is read, so the result is the codes in their displayed order.
    static QStringList codes(const core::frmLookup& w)
    {
        QStringList out;
        for (int r = 0; r < w.grdList->rowCount(); ++r)
            out << w.grdList->item(r, 1)->text();
        return out;
    }
};

TEST_F(PickListWindowTest, TypeAheadTakesTheFirstRowByDescriptionOrCode)
{
    // Each row is a first value, a code and a description; type-ahead and sorting use the last
    // two.
    core::frmLookup sites(core::frmLookup::Kind::Site, "frmPSites");
    sites.setRows({{"1", "C809", "Unknown primary site"}, {"2", "C340", "Main bronchus"}, {"3", "C500", "Nipple"},
                   {"4", "C501", "Central portion of breast"}});
    core::frmLookup histology(core::frmLookup::Kind::Histology3, "frmHistologyICDO3");
    histology.setRows({{"", "8000/3", "Neoplasm, malignant"}, {"", "8140/2", "Adenocarcinoma in situ"},
                       {"", "8140/3", "Adenocarcinoma, NOS"}});
    struct Case {
        core::frmLookup* list;
        const char* text;
        int row;
    };
    // An empty box matches row 0. Codes and descriptions are compared after the cells are trimmed
    // and without regard to letter case, and the first row in grid order wins, so "m" finds "Main
    // bronchus" before "Unknown primary site".
    const Case cases[] = {
        {&sites, "", 0},        // an empty box matches the first row
        {&sites, "c5", 2},      // a code, in any letter case
        {&sites, "Cen", 3},     // a description
        {&sites, "m", 1},       // the first row in grid order wins
        {&sites, " C5", -1},    // the cells are trimmed, the text is not
        {&sites, "X", -1},
        {&histology, "8140", 1},
        {&histology, "8140/", -1}, // beyond four characters only descriptions match
        {&histology, "ADENOCARCINOMA,", 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(TypeAheadRow(*k.list, k.text), k.row);
    }
    // Typing moves the highlight; no match leaves it where it was.
    AttachPickListHandling(sites);
    sites.txtSearch->setText("Nip");
    EXPECT_EQ(sites.grdList->currentRow(), 2);
    sites.txtSearch->setText("Nipx");
    EXPECT_EQ(sites.grdList->currentRow(), 2);
    // For histology the code is returned without its behaviour suffix, "8140/3" becoming "8140"; a
    // site code is returned unchanged.
    EXPECT_EQ(PickListCode(histology, 2), "8140");
    EXPECT_EQ(PickListCode(sites, 2), "C500");
}

TEST_F(PickListWindowTest, ArrowKeysStepWithinTheRows)
{
    core::frmLookup list(core::frmLookup::Kind::Generic, "frmGridLookup");
    list.setRows({{"", "1", "one"}, {"", "2", "two"}, {"", "3", "three"}});
    struct Step {
        bool up;
        int row;
    };
    // From row 0: Up stays, Down steps, and the last row stays.
    const Step steps[] = {{true, 0}, {false, 1}, {false, 2}, {false, 2}, {true, 1}};
    for (const Step& s : steps) {
        PickListArrowKey(list, s.up);
        EXPECT_EQ(list.grdList->currentRow(), s.row);
    }
    // A list without rows: nothing moves, nothing fails.
    core::frmLookup empty(core::frmLookup::Kind::Generic, "frmGridLookup");
    // On an empty list both keys do nothing, and type-ahead returns -1 even for an empty box.
    PickListArrowKey(empty, false);
    PickListArrowKey(empty, true);
    EXPECT_EQ(TypeAheadRow(empty, ""), -1);
}

TEST_F(PickListWindowTest, TheHeaderSortsEveryRow)
{
    core::frmLookup generic(core::frmLookup::Kind::Generic, "frmGridLookup");
    generic.setRows({{"", "10", "ten"}, {"", "9", "nine"}, {"", "B", "bee"}, {"", "a", "ay"}, {"", "100", "hundred"}});
    generic.grdList->setCurrentCell(3, 1);
    // Sorting also moves the highlight back to row 0. Column 1 puts numbers first in numeric order
    // (9, 10, 100) and then text regardless of case (a, B); column 2 sorts by description, giving
    // ay, bee, hundred, nine, ten.
    SortPickList(generic, 1);
    // Numbers as numbers, then text without regard to case; row 0 highlighted.
    EXPECT_EQ(codes(generic), (QStringList{"9", "10", "100", "a", "B"}));
    EXPECT_EQ(generic.grdList->currentRow(), 0);
    SortPickList(generic, 2);
    EXPECT_EQ(codes(generic), (QStringList{"a", "B", "100", "9", "10"}));

    // The histology lists sort as text, letter case counting.
    core::frmLookup histology(core::frmLookup::Kind::Histology2, "frmHistologyICDO2");
    histology.setRows({{"", "9000/3", "b"}, {"", "8000/3", "a"}, {"", "8000/1", "B"}});
    // Histology lists compare as text with letter case counting, so uppercase "B" comes before "a"
    // and "b", giving 8000/1, 8000/3, 9000/3.
    SortPickList(histology, 2);
    EXPECT_EQ(codes(histology), (QStringList{"8000/1", "8000/3", "9000/3"}));
}

// TEST_P cases run only once the fixture is instantiated with parameters, which gtest requires
// outside the tests themselves.
QUENDLE_DB_TEST(PickListTest);

} // namespace

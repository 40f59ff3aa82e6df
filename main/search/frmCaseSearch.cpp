/*
 * Builds the Find Case window and runs its work. The four upper-cased search boxes and the
 * selected projects make a SearchCriteria, which cmdSearch_Click checks and hands to searchCases
 * on the main connection. showResult then fills ListView1 from the returned headers and rows. Each
 * list item keeps its index into m_rows, so sorting by a header click never breaks selectedRow or
 * rowClick. A mouse press noted by the event filter lets the next Click load that row's outline
 * into tvCase through the OutlineLoader, and View and Update pass the selected row to
 * openFoundCase. Column widths travel as twips and are saved before each new search and on Close.
 */
#include "main/search/frmCaseSearch.h"

#include "main/case_editor/CaseNotices.h"
#include "main/case_editor/CaseTrees.h"
#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "main/core/RecordLayout.h"
#include "main/core/Rights.h"
#include "main/projects/ProjectLists.h"
#include "main/search/SearchColumns.h"
#include "main/search/frmColumns.h"
#include "main/shell/MdiChild.h"
#include "main/shell/frmQuendle.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenConnection.h"
#include "platform/error/AppError.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/ListClick.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

namespace quendle::search {

namespace {

// Widths pass between twips, used by the stored columns and by searchCases, and the list's pixels:
// a 1500-twip column shows 100 pixels wide, and a 100-pixel column reads back as 1500.
constexpr int kTwipsPerPixel = 15; // at 96 dots per inch

// Writes to the main window's status panel; when no window is registered as frmQuendle, the text
// is dropped.
void setStatusPanel(const QString& text)
{
    if (auto* main = qobject_cast<core::frmQuendle*>(ui::WindowRegistry::instance().find("frmQuendle")))
        main->pnlStatus->setText(text);
}

// Makes a search box: a maxLength of 0 leaves Qt's own limit, and the validator turns away any
// character outside the allowed set.
QLineEdit* searchBox(QWidget* parent, const char* name, int maxLength, const QString& allowed)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    if (maxLength > 0)
        box->setMaxLength(maxLength);
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(allowed), box));
    // Every character typed is taken in its capital form.
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
        // textEdited fires only on the user's edits, not on setText, so the rewrite below does not
        // call this again; lowercase letters pass the validator and are raised here.
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText moves the cursor to the end, so the saved position keeps typing in the
            // middle of the text where it was.
            const int at = box->cursorPosition();
            box->setText(upper);
            box->setCursorPosition(at);
        }
    });
    return box;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// The program's main connection at the moment of use.
db::Connection& mainConnection()
{
    return db::openConnection(core::coreState().gconMain, QStringLiteral("frmCaseSearch"));
}

// A wait notice shown while the window works: its timer stopped, closed when the work ends. The
// work lets window events run (the outline's loading does): it is a long job while the notice stands.
class WaitNotice {
public:
    // m_job is declared before m_box, so the long-job guard is taken before the notice appears and
    // is released only after the notice is closed.
    WaitNotice(QWidget* owner, const QString& text) : m_box(new case_editor::frmInstantMsgBox(owner))
    {
        m_box->Timer1->stop();
        m_box->lblMsg->setWordWrap(true); // the notice's fixed size holds the text on two lines
        m_box->lblMsg->setText(text);
        m_box->setAttribute(Qt::WA_DeleteOnClose);
        m_box->show();
        // repaint draws the text at once, before the work holds up the event loop.
        m_box->repaint();
        ui::ShowHourglass();
    }
    ~WaitNotice()
    {
        // The box deletes itself on close; if something closed it earlier, the QPointer is null
        // and nothing is closed twice.
        if (m_box)
            m_box->close();
        ui::ShowDefaultPointer();
    }
    WaitNotice(const WaitNotice&) = delete;
    WaitNotice& operator=(const WaitNotice&) = delete;

private:
    core::LongJobGuard m_job;
    QPointer<case_editor::frmInstantMsgBox> m_box;
};

} // namespace

// Builds the layout from top to bottom, wires each action through the guarded handlers, and ends
// by loading the projects; the prompter and the layout are held by reference and must outlive the
// window.
frmCaseSearch::frmCaseSearch(ui::Prompter& prompter, const dataobjects::NAACCRInfo& layout, CaseOpenServices services,
                             OutlineLoader outline, QWidget* parent)
    : QWidget(parent), m_prompter(prompter), m_layout(layout), m_services(std::move(services)),
      m_outline(std::move(outline))
{
    setObjectName("frmCaseSearch");
    setWindowTitle("Find Case / Abstract");
    // Registered by name so that showCaseSearchWindow finds this window instead of opening a
    // second one; the destructor takes it out again.
    ui::WindowRegistry::instance().add(this, "frmCaseSearch");

    Frame1 = new QGroupBox("Enter Search Items [Multiple item selection allowed]", this);
    Frame1->setObjectName("Frame1");
    auto* fields = new QGridLayout;
    txtNameX = searchBox(Frame1, "txtNameX", 0, QStringLiteral("[A-Za-z,*']*"));
    txtSSN = searchBox(Frame1, "txtSSN", 9, QStringLiteral("[0-9.]*"));
    txtCaseId = searchBox(Frame1, "txtCaseId", 8, QStringLiteral("[0-9.]*"));
    txtDOB = searchBox(Frame1, "txtDOB", 10, QStringLiteral("[0-9/.]*"));
    // Each grid row holds a caption, a box and an example, paired with the boxes array by index.
    const std::pair<const char*, const char*> labels[] = {
        {"Name", "Ex: SMITH,JOHN"}, {"SSN", "Ex: 123456789"}, {"PatientID", "Ex: 12345678"}, {"DOB", "Ex: 01/31/1965"}};
    QLineEdit* boxes[] = {txtNameX, txtSSN, txtCaseId, txtDOB};
    for (int i = 0; i < 4; ++i) {
        fields->addWidget(new QLabel(labels[i].first, Frame1), i, 0);
        fields->addWidget(boxes[i], i, 1);
        fields->addWidget(new QLabel(labels[i].second, Frame1), i, 2);
        // The window filters each box's focus events, for highlighting and for the date check in
        // eventFilter.
        boxes[i]->installEventFilter(this);
        connect(boxes[i], &QLineEdit::returnPressed, this,
                core::Guarded("KeyPress", [this, box = boxes[i]] { enterPressed(box); }));
    }
    auto* projects = new QVBoxLayout;
    auto* lblSelectProject = new QLabel("Select Project(s)", Frame1);
    lblSelectProject->setObjectName("lblSelectProject");
    lstProjects = new QListWidget(Frame1);
    lstProjects->setObjectName("lstProjects");
    lstProjects->setSelectionMode(QAbstractItemView::MultiSelection);
    lstProjects->setMaximumHeight(120);
    projects->addWidget(lblSelectProject);
    projects->addWidget(lstProjects);
    auto* searchButtons = new QVBoxLayout;
    cmdSearch = button(Frame1, "cmdSearch", "&Search");
    cmdClear = button(Frame1, "cmdClear", "&Restart");
    searchButtons->addWidget(cmdSearch);
    searchButtons->addWidget(cmdClear);
    searchButtons->addStretch();
    auto* frameLayout = new QHBoxLayout(Frame1);
    frameLayout->addLayout(fields, 3);
    frameLayout->addLayout(projects, 2);
    frameLayout->addLayout(searchButtons);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName("ListView1");
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The result list starts with no columns; showResult sets them from the search, and a column
    // count above one marks a shown result.
    ListView1->setHeaderLabels({});
    ListView1->setColumnCount(0);
    ListView1->header()->setSectionsClickable(true);
    ListView1->header()->setStretchLastSection(false);

    auto* rowButtons = new QHBoxLayout;
    cmdView = button(this, "cmdView", "&View Seleted Patient");
    cmdUpdate = button(this, "cmdUpdate", "&Update Seleted Patient");
    cmdColumns = button(this, "cmdColumns", "Colu&mns ...");
    cmdClose = button(this, "cmdClose", "&Close");
    cmdHelp = button(this, "cmdHelp", "&Help");
    for (QPushButton* b : {cmdView, cmdUpdate, cmdColumns, cmdClose, cmdHelp})
        rowButtons->addWidget(b);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    tvCase = new QTreeWidget(this);
    tvCase->setObjectName("tvCase");
    tvCase->setHeaderHidden(true);

    auto* layoutMain = new QVBoxLayout(this);
    layoutMain->addWidget(Frame1);
    layoutMain->addWidget(ListView1, 3);
    layoutMain->addLayout(rowButtons);
    layoutMain->addWidget(line);
    layoutMain->addWidget(tvCase, 2);

    connect(cmdSearch, &QPushButton::clicked, this, core::Guarded("cmdSearch_Click", [this] { cmdSearch_Click(); }));
    connect(cmdClear, &QPushButton::clicked, this, core::Guarded("cmdClear_Click", [this] { cmdClear_Click(); }));
    ui::onListClick(ListView1, [this](QTreeWidgetItem* item) {
        core::RunGuarded(m_prompter, "ListView1_Click", [&] { ListView1_Click(item); });
    });
    // After the Click's wiring: a key clears the mouse-press flag before the Click it brings.
    ListView1->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this,
            core::Guarded("ListView1_DblClick", [this] { openCase(false); }));
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { core::RunGuarded(m_prompter, "ListView1_ColumnClick", [&] { headerClick(column); }); });
    connect(cmdView, &QPushButton::clicked, this, core::Guarded("cmdView_Click", [this] { openCase(false); }));
    connect(cmdUpdate, &QPushButton::clicked, this, core::Guarded("cmdUpdate_Click", [this] { openCase(true); }));
    connect(cmdColumns, &QPushButton::clicked, this, core::Guarded("cmdColumns_Click", [this] { cmdColumns_Click(); }));
    connect(cmdClose, &QPushButton::clicked, this, core::Guarded("cmdClose_Click", [this] { cmdClose_Click(); }));
    connect(cmdHelp, &QPushButton::clicked, this, [] { ui::HelpService::open(5027); });

    // The default columns window is modal, and it gets a callback instead of the widths, so it
    // reads them at the moment it saves.
    showColumns = [](frmCaseSearch& owner) {
        frmColumns dialog(
            owner.m_prompter, owner.m_layout, [&owner] { return owner.headerWidths(); }, &owner);
        ui::execQuestion(dialog);
    };
    loadProjects();
}

frmCaseSearch::~frmCaseSearch()
{
    ui::WindowRegistry::instance().remove(this);
}

void frmCaseSearch::loadProjects()
{
    projects::ProjectListRequest request;
    request.mode = 2;
    projects::LoadProjects(lstProjects, request);
    // Every loaded project is then selected, so by default a search covers all of them.
    lstProjects->selectAll();
}

std::vector<int> frmCaseSearch::headerWidths() const
{
    std::vector<int> widths;
    // One entry per column in the list's order, ID and Type first; a 120-pixel column gives 1800
    // twips.
    for (int c = 0; c < ListView1->columnCount(); ++c)
        widths.push_back(ListView1->columnWidth(c) * kTwipsPerPixel);
    return widths;
}

void frmCaseSearch::clearResults()
{
    // Columns are dropped along with the rows, so the column count reads 0 until the next result,
    // and m_rows is emptied with them so no stored item index outlives its row.
    ListView1->clear();
    ListView1->setColumnCount(0);
    ListView1->setHeaderLabels({});
    m_rows.clear();
    tvCase->clear();
    setStatusPanel(QString());
}

void frmCaseSearch::cmdSearch_Click()
{
    // Widths are saved only while a result with columns is shown; after a Restart or a refused
    // search the count is 0 and nothing is written.
    if (ListView1->columnCount() > 1)
        SaveOutputColumns(mainConnection(), headerWidths());
    // The old result goes before any check, so a search refused below still leaves an empty list.
    clearResults();

    SearchCriteria criteria{txtNameX->text(), txtSSN->text(), txtCaseId->text(), txtDOB->text(), {}};
    for (QListWidgetItem* item : lstProjects->selectedItems())
        criteria.projects.push_back(item->data(Qt::UserRole).toInt());
    // A search needs at least one project; with none the user is told and nothing runs.
    if (criteria.projects.empty()) {
        m_prompter.msgBox("Please select project(s) from the list before you run the query.", ui::Buttons::OK,
                          ui::Icon::Critical, "Search");
        return;
    }
    // With all four boxes empty the search ends without a message, the list already cleared.
    if (criteria.blank())
        return;
    if (!core::AcceptsQueryText(m_prompter, "Search",
                                {criteria.name, criteria.ssn, criteria.caseNumber, criteria.birthDate}))
        return;
    // The date is checked as on Enter, so a bad date clears its box and stops the search.
    if (!criteria.birthDate.trimmed().isEmpty() && !checkDateBox(true))
        return;
    // From here the search lets window events run: the idle log-out waits for its end, its
    // failure's box included.
    core::LongJobGuard job;
    // Pending events other than input run once here, before the notice opens.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    core::TickActivity();
    try {
        // The notice lives inside the try, so it is closed before the error box below appears,
        // while job stays held through that box.
        WaitNotice wait(this, QStringLiteral("Searching the database. Please wait ..."));
        // searchCases gets the visible list width in twips: 800 pixels are passed as 12000.
        const int listWidth = ListView1->viewport()->width() * kTwipsPerPixel;
        showResult(searchCases(mainConnection(), m_layout, criteria, listWidth));
    } catch (const AppError& e) {
        m_prompter.msgBox("Error occurred while searching database.\r\nError Description:" + e.description() +
                              "\r\nError code: " + QString::number(e.number()),
                          ui::Buttons::OK, ui::Icon::Critical, "Quendle");
    }
}

void frmCaseSearch::showResult(const SearchResult& result)
{
    QStringList titles;
    for (const ResultHeader& h : result.headers)
        titles << h.text;
    // The headers set both the columns and their order; each row's cells follow its ID and Type
    // texts in that same order.
    ListView1->setColumnCount(int(titles.size()));
    ListView1->setHeaderLabels(titles);
    for (int c = 0; c < int(result.headers.size()); ++c) {
        const ResultHeader& h = result.headers[std::size_t(c)];
        // Stored widths are twips: 1500 gives a 100-pixel column.
        ListView1->setColumnWidth(c, h.width / kTwipsPerPixel);
        ListView1->headerItem()->setTextAlignment(c, h.alignRight ? Qt::AlignRight : Qt::AlignLeft);
    }
    m_rows = result.rows;
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(m_rows.size()));
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const ResultRow& row = m_rows[r];
        auto* item = new QTreeWidgetItem(QStringList{row.id, row.type} + row.cells);
        // The row's index in m_rows is kept in column 0, so after any sort selectedRow and
        // rowClick still reach the right row.
        item->setData(0, Qt::UserRole, qulonglong(r));
        for (int c = 0; c < int(result.headers.size()); ++c)
            if (result.headers[std::size_t(c)].alignRight)
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    ListView1->addTopLevelItems(items);
    // A sort chosen by an earlier header click is applied again to the new result when its column
    // still exists.
    if (m_sortColumn >= 0 && m_sortColumn < ListView1->columnCount())
        ListView1->sortItems(m_sortColumn, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (m_rows.empty())
        setStatusPanel(QStringLiteral(" No selections found."));
    else
        ListView1->setCurrentItem(ListView1->topLevelItem(0));
}

const ResultRow* frmCaseSearch::selectedRow() const
{
    const QTreeWidgetItem* item = ListView1->currentItem();
    if (!item)
        return nullptr;
    const auto r = item->data(0, Qt::UserRole).toULongLong();
    // An index past the end of m_rows gives null instead of a row.
    return r < m_rows.size() ? &m_rows[std::size_t(r)] : nullptr;
}

void frmCaseSearch::ListView1_Click(QTreeWidgetItem* item)
{
    // Only a row the mouse chose loads its outline: one reached with the keys, or chosen by the
    // search, loads nothing.
    if (!std::exchange(m_mousePressed, false))
        return;
    rowClick(item);
}

void frmCaseSearch::rowClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const auto r = item->data(0, Qt::UserRole).toULongLong();
    if (r >= m_rows.size())
        return;
    const ResultRow& row = m_rows[std::size_t(r)];
    std::int64_t status = 0;
    // Pending, Non-Analytic and Void rows pass their own status numbers to the outline loader;
    // every other type passes 0.
    if (row.type == u"Pending")
        status = 99;
    else if (row.type == u"Non-Analytic")
        status = 98;
    else if (row.type == u"Void")
        status = 97;
    WaitNotice wait(this, QStringLiteral("Loading the tree structure. Please wait ..."));
    case_editor::CaseOutline outline;
    // A non-zero return leaves the earlier outline in tvCase untouched; the notice still closes as
    // wait goes out of scope.
    if (m_outline(row.id.trimmed().toLongLong(), status, outline) != 0)
        return;
    tvCase->clear();
    std::vector<QTreeWidgetItem*> nodes;
    for (int i = 0; i < outline.size(); ++i) {
        const auto& node = outline.node(i);
        // Nodes come parents first: a parent index must name an earlier node, or at() throws
        // std::out_of_range, and a negative parent makes a top-level item.
        auto* n = node.parent < 0 ? new QTreeWidgetItem(tvCase) : new QTreeWidgetItem(nodes.at(std::size_t(node.parent)));
        n->setText(0, node.text);
        n->setExpanded(node.expanded);
        nodes.push_back(n);
    }
}

OpenOutcome frmCaseSearch::openCase(bool forUpdate)
{
    // With no result there is nothing to open; otherwise the selected row goes to openFoundCase,
    // null when no item is current.
    if (m_rows.empty())
        return OpenOutcome::NoRow;
    const OpenOutcome outcome = openFoundCase(m_prompter, selectedRow(), forUpdate, m_services);
    // Only a successful open clears the status panel.
    if (outcome == OpenOutcome::Opened)
        setStatusPanel(QString());
    return outcome;
}

void frmCaseSearch::cmdClear_Click()
{
    clearResults();
    for (QLineEdit* box : {txtNameX, txtSSN, txtCaseId, txtDOB})
        box->clear();
    // Restart also reloads the projects, which selects all of them again.
    loadProjects();
    txtNameX->setFocus();
}

void frmCaseSearch::headerClick(int column)
{
    // One direction for every column, reversed by each click.
    m_sortColumn = column;
    // m_sortAscending starts false, so the first click on any column sorts ascending, and a click
    // on a second column then sorts it descending.
    m_sortAscending = !m_sortAscending;
    ListView1->sortItems(column, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void frmCaseSearch::cmdColumns_Click()
{
    try {
        // The stored columns are checked for reading first; on failure the error's description is
        // shown and the columns window never opens.
        checkOutputColumnsReadable(mainConnection());
    } catch (const AppError& e) {
        m_prompter.msgBox(e.description(), ui::Buttons::OK, ui::Icon::Critical, "Quendle");
        return;
    }
    showColumns(*this);
}

void frmCaseSearch::cmdClose_Click()
{
    // Close saves the current widths whether or not a result is shown; with no columns the saved
    // list is empty.
    SaveOutputColumns(mainConnection(), headerWidths());
    close();
}

void frmCaseSearch::closeEvent(QCloseEvent* event)
{
    // Any close, by the button or by the window frame, clears the status panel.
    setStatusPanel(QString());
    QWidget::closeEvent(event);
}

void frmCaseSearch::enterPressed(QLineEdit* box)
{
    // Enter in an empty patient ID box does nothing; in the date box it searches only after the
    // date passes, and in the other boxes it searches at once.
    if (box == txtCaseId && txtCaseId->text().trimmed().isEmpty())
        return;
    if (box == txtDOB && !checkDateBox(true))
        return;
    cmdSearch_Click();
}

bool frmCaseSearch::checkDateBox(bool onEnter)
{
    const QString text = txtDOB->text().trimmed();
    // When the box is left, an empty date passes; on Enter or a search it goes to
    // isValidSearchDate like any other text.
    if (!onEnter && text.isEmpty())
        return true;
    if (isValidSearchDate(text))
        return true;
    m_prompter.msgBox("Invalid date.", ui::Buttons::OK, ui::Icon::Critical, "Search");
    // A failed date is wiped and the focus is put back, so the user types it again.
    txtDOB->clear();
    txtDOB->setFocus();
    return false;
}

bool frmCaseSearch::eventFilter(QObject* watched, QEvent* event)
{
    // The mouse-press flag: set by a press on the result list; a key there reaches its row without
    // the mouse, also after a press that chose no row.
    if (watched == ListView1->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        m_mousePressed = true;
    else if (watched == ListView1 && event->type() == QEvent::KeyPress)
        m_mousePressed = false;
    // Focus in and focus out highlight whichever search box sent the event.
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::FocusIn) {
        core::HighlightField(box);
    } else if (box && event->type() == QEvent::FocusOut) {
        core::UnhighlightField(box);
        // A message box taking the focus is no leaving of the box.
        if (box == txtDOB && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
            core::RunGuarded(m_prompter, "txtDOB_LostFocus", [&] { checkDateBox(false); });
    }
    // Nothing is consumed here; each event still reaches its widget.
    return QWidget::eventFilter(watched, event);
}

void showCaseSearchWindow()
{
    // Only one search window exists: a second command brings the open one forward.
    if (auto* open = ui::WindowRegistry::instance().find("frmCaseSearch")) {
        core::ShowMaximizedChild(open);
        return;
    }
    auto& core = core::coreState();
    // Without the main connection or the loaded layout no window is built, and AppError is thrown.
    if (!core.gconMain || !core.gobjLayout)
        throw AppError(errnum::ObjectClosed, "frmCaseSearch", "Operation is not allowed when the object is closed.");
    ui::Prompter& prompter = ui::prompter();
    auto* window = new frmCaseSearch(prompter, *core.gobjLayout, programCaseOpenServices(prompter),
                                     [](std::int64_t id, std::int64_t status, case_editor::CaseOutline& tree) {
                                         // The loader reads the outline through the program's
                                         // record factory for the given identifier and status.
                                         return case_editor::LoadCaseOutline(core::RecordFactory(), id, status, tree);
                                     });
    // The window deletes itself on close, which also runs the destructor's removal from the
    // registry.
    window->setAttribute(Qt::WA_DeleteOnClose);
    core::ShowMaximizedChild(window);
    window->txtNameX->setFocus();
}

} // namespace quendle::search

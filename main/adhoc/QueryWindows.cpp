/*
 * Builds the query tool's windows: a main window where a SELECT statement is typed, run and shown
 * in a grid, a Save As dialog that picks a file and layout, and a dialog that edits fixed-column
 * starts and widths. All three work on one QueryTool held by the main window, and the dialogs keep
 * a reference to it. Running and saving both go through frmQuery::whileRunning. It allows one
 * statement at a time and gives the tool a cancel callback backed by a delayed progress box. A
 * successful run hands the tool's shared result to ResultModel, which the grid reads.
 */
#include "main/adhoc/QueryWindows.h"
#include "main/adhoc/frmExtractWizard.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "main/core/TerminationSignals.h"
#include "main/shell/Commands.h"
#include "main/shell/MainLoad.h"
#include "platform/ui/ProgressBox.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quendle::adhoc {

namespace {

// True for a key press of either the main Return key or the keypad Enter key; any other event
// type, key releases included, gives false.
bool isEnter(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Makes a push button with its caption and an object name taken from the Latin-1 name, so it can
// be found by that name; the parent takes ownership.
QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Asked while a statement runs: keeps the windows painted and, once the statement has taken
// a moment, brings up a modal box whose Cancel stops it. Until the box is up, input waits; while
// it is up, only the box takes input. A question takes the box down (ProgressBox).
class RunningBox {
public:
    // The timer starts here, so the delay before the box shows counts from the start of the run,
    // not from the first poll.
    explicit RunningBox(QWidget* owner)
        : m_box(QStringLiteral("Executing ..."), QString::fromUtf16(kQueryToolTitle), 0, owner, Qt::ApplicationModal)
    {
        m_box.setObjectName(QStringLiteral("frmQueryRunning"));
        m_clock.start();
    }

    // Polled by the tool through the callback set in whileRunning. Example: polls at 200 ms and
    // 400 ms only repaint, and a poll at 500 ms or later shows the box. Once Cancel is pressed the
    // box is not brought back.
    bool cancelRequested()
    {
        // A termination stops the statement as the box's Cancel does, and brings no box up.
        if (core::StopRequested())
            return true;
        if (!m_box.isShown() && !m_box.wasCanceled() && m_clock.elapsed() >= kShowAfterMs)
            m_box.show();
        // The statement holds this thread while it runs, so without this call the windows would
        // not repaint and a click on Cancel would never be read.
        QApplication::processEvents(m_box.isShown() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        return m_box.wasCanceled() || core::StopRequested();
    }

private:
    // Milliseconds a statement may run before the box appears; shorter runs never show it.
    static constexpr int kShowAfterMs = 500;
    ui::ProgressBox m_box;
    QElapsedTimer m_clock;
};

} // namespace

// The shown result, read-only: the tool itself writes nothing. The model holds the result it
// shows, so that the grid and its headers never read a result the tool (a member of the window,
// gone before the QWidget base closes the window) no longer holds.
class ResultModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Swaps in the new result between beginResetModel and endResetModel, so attached views drop
    // their cached rows, columns and headers and read everything again; a null result empties the
    // grid.
    void show(std::shared_ptr<const db::Recordset> result)
    {
        beginResetModel();
        m_result = std::move(result);
        endResetModel();
    }
    // Zero with no result and for any valid parent, since the model is a flat table.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !m_result ? 0 : m_result->recordCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !m_result ? 0 : m_result->fieldCount();
    }
    // Only the display role gets text, formatted through ValueText, so a null database value shows
    // as an empty cell.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || !m_result)
            return {};
        return ValueText(m_result->valueAt(index.row(), index.column()));
    }
    // Column headers are the result's field names; row headers count from 1, so section 0 reads 1.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Horizontal)
            return m_result ? m_result->fieldName(section) : QVariant();
        return section + 1;
    }

private:
    // Shared ownership keeps the result alive for as long as the grid shows it, even after the
    // tool drops its own copy.
    std::shared_ptr<const db::Recordset> m_result;
};

// The grid is read-only. Edits go through the two boxes, apply to the clicked row, and are stored
// by Ok or by Enter in a box.
frmColumnDefs::frmColumnDefs(QueryTool& tool, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_tool(tool)
{
    setObjectName(QStringLiteral("frmColumnDefs"));
    setWindowTitle(QStringLiteral("Column Definitions"));
    grdColumns = new QTableWidget(this);
    grdColumns->setObjectName(QStringLiteral("grdColumns"));
    grdColumns->setColumnCount(3);
    grdColumns->setHorizontalHeaderLabels({QStringLiteral("Field Name"), QStringLiteral("Start At"), QStringLiteral("Width")});
    grdColumns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdColumns->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdColumns->setSelectionMode(QAbstractItemView::SingleSelection);
    grdColumns->verticalHeader()->setVisible(false);
    // Widths are given in twips and turned into pixels at the dialog's horizontal DPI, so the
    // columns keep their proportions on high-DPI screens; the field-name column gets 40 extra
    // pixels.
    grdColumns->setColumnWidth(0, core::TwipsToPixels(1000, logicalDpiX()) + 40);
    grdColumns->setColumnWidth(1, core::TwipsToPixels(800, logicalDpiX()));
    grdColumns->setColumnWidth(2, core::TwipsToPixels(800, logicalDpiX()));
    txtStart = new QLineEdit(this);
    txtStart->setObjectName(QStringLiteral("txtStart"));
    txtWidth = new QLineEdit(this);
    txtWidth->setObjectName(QStringLiteral("txtWidth"));
    cmdOk = button(QStringLiteral("&Ok"), "cmdOk", this);
    cmdCancel = button(QStringLiteral("&Close"), "cmdCancel", this);

    auto* boxes = new QGridLayout;
    auto* label1 = new QLabel(QStringLiteral("Start Position"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto* label2 = new QLabel(QStringLiteral("Width"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    boxes->addWidget(label1, 0, 0);
    boxes->addWidget(txtStart, 0, 1);
    boxes->addWidget(label2, 1, 0);
    boxes->addWidget(txtWidth, 1, 1);
    boxes->addWidget(cmdOk, 2, 0);
    boxes->addWidget(cmdCancel, 2, 1);
    boxes->setRowStretch(3, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(grdColumns, 1);
    layout->addLayout(boxes);
    resize(520, 300);

    // Key presses in the boxes pass through eventFilter first, which is how Enter stores a single
    // box.
    txtStart->installEventFilter(this);
    txtWidth->installEventFilter(this);
    connect(grdColumns, &QTableWidget::cellClicked, this, [this](int row, int) { rowClicked(row); });
    // Ok runs through core::Guarded under a named action, as the other buttons and menu items in
    // this file do.
    connect(cmdOk, &QPushButton::clicked, this, core::Guarded(QStringLiteral("frmColumnDefs.cmdOk"), [this] { storeBoxes(); }));
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::hide);
}

// Rebuilds every row from the tool's current columns, with new items replacing the old ones. It
// then reselects the current row if that row is still in range; with no columns the grid ends up
// empty.
void frmColumnDefs::refresh()
{
    const auto& columns = m_tool.columns();
    grdColumns->setRowCount(int(columns.size()));
    for (int r = 0; r < int(columns.size()); ++r) {
        const ColumnDef& c = columns[size_t(r)];
        grdColumns->setItem(r, 0, new QTableWidgetItem(c.fieldName));
        grdColumns->setItem(r, 1, new QTableWidgetItem(c.start));
        grdColumns->setItem(r, 2, new QTableWidgetItem(c.width));
    }
    if (m_current >= 0 && m_current < grdColumns->rowCount())
        grdColumns->selectRow(m_current);
}

// Remembers the current row's field name, sorts the tool's columns by numeric start, then points
// m_current at the row now holding that name. Example: rows A (start 10) and B (start 1) with A
// current; after the sort B is row 0 and A is row 1, so m_current becomes 1.
void frmColumnDefs::sortAndShow()
{
    auto& columns = m_tool.columns();
    const QString name = m_current >= 0 && m_current < int(columns.size()) ? columns[size_t(m_current)].fieldName : QString();
    SortColumnsByStart(columns);
    // The current row follows its field through the sort.
    for (int r = 0; r < int(columns.size()); ++r)
        if (columns[size_t(r)].fieldName == name)
            m_current = r;
    refresh();
}

// Clicks outside the rows are ignored. The boxes are filled before sorting because the sort may
// move the row, and m_current follows it.
void frmColumnDefs::rowClicked(int row)
{
    auto& columns = m_tool.columns();
    if (row < 0 || row >= int(columns.size()))
        return;
    m_current = row;
    txtStart->setText(columns[size_t(row)].start);
    txtWidth->setText(columns[size_t(row)].width);
    sortAndShow();
}

// Does nothing when no row is current, so Ok before any row is clicked stores nothing. The text is
// stored unchecked: a start that is not a whole number sorts to the end and is rejected only when
// a fixed-columns file is written.
void frmColumnDefs::storeBoxes()
{
    auto& columns = m_tool.columns();
    if (m_current < 0 || m_current >= int(columns.size()))
        return;
    columns[size_t(m_current)].start = txtStart->text();
    columns[size_t(m_current)].width = txtWidth->text();
    sortAndShow();
}

bool frmColumnDefs::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in a box stores that box alone, without sorting.
    if (isEnter(event) && (watched == txtStart || watched == txtWidth)) {
        auto& columns = m_tool.columns();
        if (m_current >= 0 && m_current < int(columns.size())) {
            if (watched == txtStart)
                columns[size_t(m_current)].start = txtStart->text();
            else
                columns[size_t(m_current)].width = txtWidth->text();
            refresh();
        }
        // Enter is consumed even when no row is current, so the box never receives it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Builds a modal dialog whose radio buttons 0 to 3 choose XML, Delimited, Fixed Width and NAACCR;
// chooseLayout enables only the control that belongs to the chosen one.
frmSaveQuery::frmSaveQuery(QueryTool& tool, ui::Prompter& prompter, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_tool(tool)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmSaveQuery"));
    setWindowTitle(QStringLiteral("Save As"));
    setModal(true);
    auto* label3 = new QLabel(QStringLiteral("File Name"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    txtFileName = new QLineEdit(this);
    txtFileName->setObjectName(QStringLiteral("txtFileName"));
    cmdBrowse = button(QStringLiteral("Browse ..."), "cmdBrowse", this);
    Frame1 = new QGroupBox(QStringLiteral("Save Records As"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    const QString captions[4] = {
        QStringLiteral("XML Data"), QStringLiteral("Delimited, use delimiter:"),
        QStringLiteral("Fixed Width, user defines the column positions of the fields "),
        QStringLiteral("NAACCR, create records of  type: (Only applicable if all the fields are NAACCR Items)")};
    for (int k = 0; k < 4; ++k) {
        optRecordType[k] = new QRadioButton(captions[k], Frame1);
        optRecordType[k]->setObjectName(QStringLiteral("optRecordType_%1").arg(k));
    }
    optRecordType[1]->setChecked(true);
    txtDelimiter = new QLineEdit(QStringLiteral(","), Frame1);
    txtDelimiter->setObjectName(QStringLiteral("txtDelimiter"));
    txtDelimiter->setMaximumWidth(60);
    txtDelimiter->setEnabled(false);
    cmdColumns = button(QStringLiteral("Column positions ..."), "cmdColumns", Frame1);
    cmdColumns->setEnabled(false);
    cboRecordType = new QComboBox(Frame1);
    cboRecordType->setObjectName(QStringLiteral("cboRecordType"));
    cboRecordType->addItems({QStringLiteral("A"), QStringLiteral("I"), QStringLiteral("C")});
    cboRecordType->setEditable(true);
    cboRecordType->setCurrentText(QStringLiteral("A"));
    cboRecordType->setEnabled(false);
    OKButton = button(QStringLiteral("OK"), "OKButton", this);
    CancelButton = button(QStringLiteral("Cancel"), "CancelButton", this);

    auto* frame = new QGridLayout(Frame1);
    frame->addWidget(optRecordType[0], 0, 0, 1, 2);
    frame->addWidget(optRecordType[1], 1, 0);
    frame->addWidget(txtDelimiter, 1, 1, Qt::AlignLeft);
    frame->addWidget(optRecordType[2], 2, 0);
    frame->addWidget(cmdColumns, 2, 1, Qt::AlignLeft);
    frame->addWidget(optRecordType[3], 3, 0);
    frame->addWidget(cboRecordType, 3, 1, Qt::AlignLeft);
    auto* file = new QHBoxLayout;
    file->addWidget(label3);
    file->addWidget(txtFileName, 1);
    file->addWidget(cmdBrowse);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(file);
    layout->addWidget(Frame1);
    layout->addLayout(buttons);

    // Each radio button passes its own index k, captured by value, to chooseLayout.
    for (int k = 0; k < 4; ++k)
        connect(optRecordType[k], &QRadioButton::clicked, this, [this, k] { chooseLayout(k); });
    connect(cmdBrowse, &QPushButton::clicked, this, core::Guarded(QStringLiteral("frmSaveQuery.cmdBrowse"), [this] {
        ui::FileDialogRequest request;
        request.kind = ui::FileDialogRequest::Kind::Open;
        request.fileName = txtFileName->text();
        const QString path = m_prompter.openFileName(request);
        if (!path.isEmpty())
            txtFileName->setText(path);
    }));
    // Column positions open only when the tool's SetColumns succeeds and the parent is the query
    // window, which owns the single column-definitions dialog. That dialog is refreshed before it
    // is shown, so it lists the current columns.
    connect(cmdColumns, &QPushButton::clicked, this, core::Guarded(QStringLiteral("frmSaveQuery.cmdColumns"), [this] {
        auto* query = qobject_cast<frmQuery*>(parentWidget());
        if (!m_tool.SetColumns() || !query)
            return;
        frmColumnDefs& defs = query->columnDefs();
        defs.refresh();
        ui::execQuestion(defs);
    }));
    connect(OKButton, &QPushButton::clicked, this, core::Guarded(QStringLiteral("frmSaveQuery.OKButton"), [this] { save(); }));
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Enables the delimiter box for option 1, the column-positions button for 2 and the record-type
// list for 3; XML (0) enables none of them.
void frmSaveQuery::chooseLayout(int option)
{
    txtDelimiter->setEnabled(option == 1);
    cboRecordType->setEnabled(option == 3);
    cmdColumns->setEnabled(option == 2);
}

// The lambda maps the checked radio button to a SaveLayout, testing XML, NAACCR and Delimited in
// turn and falling back to fixed columns; it returns what QueryTool::Save returns.
bool frmSaveQuery::save()
{
    const auto write = [this] {
        if (optRecordType[0]->isChecked())
            return m_tool.Save(txtFileName->text(), SaveLayout::XML, {});
        if (optRecordType[3]->isChecked())
            return m_tool.Save(txtFileName->text(), SaveLayout::NAACCR, cboRecordType->currentText());
        if (optRecordType[1]->isChecked())
            return m_tool.Save(txtFileName->text(), SaveLayout::Delimited, txtDelimiter->text());
        return m_tool.Save(txtFileName->text(), SaveLayout::FixedColumns, txtDelimiter->text());
    };
    // Saving runs the statement again.
    auto* query = qobject_cast<frmQuery*>(parentWidget());
    // With the query window as parent the save runs under whileRunning, so it can be cancelled,
    // and it is refused with false while another statement runs; with no such parent it runs
    // directly.
    return query ? query->whileRunning(write) : write();
}

// The tool is a member built from the prompter, connection and layout, so it lives exactly as long
// as the window; WA_DeleteOnClose makes closing the window destroy it.
frmQuery::frmQuery(ui::Prompter& prompter, std::shared_ptr<db::Connection> connection,
                   std::shared_ptr<const dataobjects::NAACCRInfo> layout, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_prompter(prompter)
    , m_tool(prompter, std::move(connection), std::move(layout))
{
    setObjectName(QStringLiteral("frmQuery"));
    setWindowTitle(m_tool.caption());
    setAttribute(Qt::WA_DeleteOnClose);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    mnuOpen = file->addAction(QStringLiteral("Open ..."));
    mnuOpen->setObjectName(QStringLiteral("mnuOpen"));
    file->addSeparator();
    mnuSaveAs = file->addAction(QStringLiteral("Save As ..."));
    mnuSaveAs->setObjectName(QStringLiteral("mnuSaveAs"));
    file->addSeparator();
    mnuExit = file->addAction(QStringLiteral("E&xit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));

    auto* central = new QWidget(this);
    txtSQL = new QPlainTextEdit(central);
    txtSQL->setObjectName(QStringLiteral("txtSQL"));
    txtSQL->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The editor's height and the window's fixed size come from twips at the window's DPI.
    txtSQL->setFixedHeight(core::TwipsToPixels(1215, logicalDpiY()));
    dgResult = new QTableView(central);
    dgResult->setObjectName(QStringLiteral("dgResult"));
    dgResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The model is parented to the window and set on the grid before any run; it starts with no
    // result, so the grid begins empty.
    m_model = new ResultModel(this);
    dgResult->setModel(m_model);
    cmdRun = button(QStringLiteral("Run Query"), "cmdRun", central);
    auto* column = new QVBoxLayout(central);
    column->addWidget(txtSQL);
    column->addWidget(dgResult, 1);
    column->addWidget(cmdRun, 0, Qt::AlignLeft);
    setCentralWidget(central);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    setStatusBar(StatusBar1);
    setFixedSize(core::TwipsToPixels(kWidthTwips, logicalDpiX()), core::TwipsToPixels(kHeightTwips, logicalDpiY()));

    txtSQL->installEventFilter(this);
    connect(cmdRun, &QPushButton::clicked, this, core::Guarded(QStringLiteral("frmQuery.cmdRun"), [this] { runQuery(); }));
    connect(mnuOpen, &QAction::triggered, this, core::Guarded(QStringLiteral("frmQuery.mnuOpen"), [this] { openStatement(); }));
    connect(mnuSaveAs, &QAction::triggered, this, core::Guarded(QStringLiteral("frmQuery.mnuSaveAs"), [this] { saveAs(); }));
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    // Registered under its object name; the destructor removes it again.
    ui::WindowRegistry::instance().add(this, "frmQuery");
}

frmQuery::~frmQuery()
{
    // The column grid works on the tool's columns: it goes before the tool, not with the children
    // after it.
    delete m_columnDefs;
    m_columnDefs = nullptr;
    ui::WindowRegistry::instance().remove(this);
}

// The static QPointer turns null once the window is deleted on close. The next call then builds a
// fresh window from the current core state's connection and layout; otherwise the existing window
// is shown, raised and activated.
frmQuery* frmQuery::Show()
{
    static QPointer<frmQuery> open;
    if (!open) {
        const core::CoreState& state = core::coreState();
        open = new frmQuery(ui::prompter(), state.gconMain, state.gobjLayout);
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

// Built on first request, owned by this window, and kept until the destructor deletes it.
frmColumnDefs& frmQuery::columnDefs()
{
    if (!m_columnDefs)
        m_columnDefs = new frmColumnDefs(m_tool, this);
    return *m_columnDefs;
}

// The status bar is repainted at once so Executing shows before the statement blocks. The grid
// takes the new result only when the run reports success, and the status is refreshed either way.
// A run refused because another one is in progress leaves the grid as it was.
void frmQuery::runQuery()
{
    StatusBar1->showMessage(QStringLiteral("Executing ..."));
    StatusBar1->repaint();
    const bool shown = whileRunning([this] { return m_tool.Run(txtSQL->toPlainText()); });
    if (shown)
        m_model->show(m_tool.sharedResult());
    StatusBar1->showMessage(m_tool.status());
    StatusBar1->repaint();
}

bool frmQuery::whileRunning(const std::function<bool()>& work)
{
    // One statement at a time: a run asked for while one runs is not started.
    if (m_running)
        return false;
    // Resets m_running when this function leaves, whether by return or by exception, so a failed
    // statement does not block later runs.
    const QScopedValueRollback<bool> running(m_running, true);
    // The statement runs while the windows stay painted and Cancel can stop it; the inactivity
    // log-out waits for it.
    core::LongJobGuard job;
    RunningBox box(this);
    // The callback holds the box by reference. Detach is declared after the box, so it is
    // destroyed first and clears the callback. The tool is therefore never left with a callback to
    // a destroyed box, even when work throws.
    m_tool.setCancelRequested([&box] { return box.cancelRequested(); });
    struct Detach {
        QueryTool& tool;
        ~Detach() { tool.setCancelRequested({}); }
    } detach{m_tool};
    return work();
}

// Open gives no text when nothing was opened; the statement and title are then left alone.
void frmQuery::openStatement()
{
    if (const auto text = m_tool.Open()) {
        txtSQL->setPlainText(*text);
        setWindowTitle(m_tool.caption());
    }
}

void frmQuery::saveAs()
{
    // A result must be shown to be saved: the window works on the statement behind it.
    if (!m_tool.hasResult()) {
        m_prompter.msgBox(QStringLiteral("Run a query first: Save As writes the result shown in the grid."),
                          ui::Buttons::OK, ui::Icon::Information, QString::fromUtf16(kQueryToolTitle));
        return;
    }
    // The dialog lives on the stack with this window as its parent, which save() and the column
    // button rely on to reach whileRunning and columnDefs.
    frmSaveQuery window(m_tool, m_prompter, this);
    ui::execQuestion(window);
}

bool frmQuery::eventFilter(QObject* watched, QEvent* event)
{
    // Enter runs the statement and still reaches the box, which takes the line break.
    if (watched == txtSQL && isEnter(event))
        core::RunGuarded(QStringLiteral("frmQuery.txtSQL_KeyPress"), [this] { runQuery(); });
    return QMainWindow::eventFilter(watched, event);
}

void installCommands()
{
    // Binds the main command mnuSQLQuery to frmQuery::Show, then lets the extract wizard install
    // its own command.
    core::MainCommands::setHandler(QStringLiteral("mnuSQLQuery"), [] { frmQuery::Show(); });
    installWizardCommand();
}

} // namespace quendle::adhoc

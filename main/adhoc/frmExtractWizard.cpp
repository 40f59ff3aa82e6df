/*
 * Qt dialogs of the extract wizard: the four-step wizard, the chooser of saved extracts and the
 * preview grid. frmExtractWizard keeps its steps in a QStackedWidget. next() and back() move
 * between them, rebuilding m_query from the lists and showing its statement in txtSQL. Each list
 * item shows a field title and holds the whole field entry. lstSelectedFields and
 * lstOrderAvailable gain and lose entries together, and m_strRecordSource ("C" or "A") picks the
 * tables. Finish and a saved run both go through writeExtract to WizardRun::ExtractToFile.
 * frmSavedExtracts calls back into the wizard's load and writeExtract, and Show keeps a single
 * wizard open.
 */
#include "main/adhoc/frmExtractWizard.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/TerminationSignals.h"
#include "main/shell/Commands.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/ProgressBox.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quendle::adhoc {

namespace {

const QString kQuendle = QStringLiteral("Quendle");
// Saved letter of each output option; its index matches optOutputFormat and the OutputFormat
// values 0–4. definition() and load() translate through it.
const char* const kOutputLetters[] = {"A", "I", "C", "D", "F"};

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Multi lists take shift and ctrl range selection; the others keep Qt's default single selection.
QListWidget* list(const char* name, QWidget* parent, bool multi)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    if (multi)
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return l;
}

// A list item showing an entry's title, holding the whole entry.
QListWidgetItem* entryItem(const QString& entry)
{
    // The whole entry is stored in UserRole, so entryOf gets it back. Duplicate checks and
    // removals compare whole entries, not titles.
    auto* item = new QListWidgetItem(FieldEntry::Title(entry));
    item->setData(Qt::UserRole, entry);
    return item;
}

QString entryOf(const QListWidgetItem* item)
{
    return item->data(Qt::UserRole).toString();
}

int itemNumber(const QString& entry)
{
    // Columns 134–137 (0-based mid(133, 4)), trimmed; text that is not a number gives 0.
    return entry.mid(133, 4).trimmed().toInt();
}

// The caption sits above the widget, and the widget takes the spare height.
QWidget* labelled(const QString& caption, QWidget* widget, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(caption, box));
    column->addWidget(widget, 1);
    return box;
}

} // namespace

// Read-only table and a Close button; frmExtractWizard::preview reuses one instance.
frmExtractPreview::frmExtractPreview(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmExtractPreview"));
    setWindowTitle(QStringLiteral("Extract Preview"));
    grdDataPreview = new QTableWidget(this);
    grdDataPreview->setObjectName(QStringLiteral("grdDataPreview"));
    grdDataPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cmdClose = button(QStringLiteral("&Close"), "cmdClose", this);
    auto* column = new QVBoxLayout(this);
    column->addWidget(grdDataPreview, 1);
    column->addWidget(cmdClose, 0, Qt::AlignRight);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
}

// clear() removes the old cells and headings before the column and row counts are reset from the
// grid.
void frmExtractPreview::fill(const PreviewGrid& grid)
{
    grdDataPreview->clear();
    grdDataPreview->setColumnCount(int(grid.heads.size()));
    grdDataPreview->setRowCount(int(grid.rows.size()));
    grdDataPreview->setHorizontalHeaderLabels(grid.heads);
    for (int r = 0; r < grid.rows.size(); ++r)
        for (int c = 0; c < grid.rows[r].size(); ++c) {
            auto* cell = new QTableWidgetItem(grid.rows[r][c]);
            cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            grdDataPreview->setItem(r, c, cell);
        }
    grdDataPreview->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Deletes itself on close. In Delete mode the first button reads Delete and Run is hidden.
frmSavedExtracts::frmSavedExtracts(frmExtractWizard& wizard, Mode mode)
    : QDialog(&wizard, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_wizard(wizard)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("frmSavedExtracts"));
    setAttribute(Qt::WA_DeleteOnClose);
    const bool edit = mode == Mode::Edit;
    setWindowTitle(edit ? QStringLiteral("Edit extract") : QStringLiteral("Delete extract"));
    lstExtracts = list("lstExtracts", this, false);
    cmdEdit = button(edit ? QStringLiteral("&Edit") : QStringLiteral("&Delete"), "cmdEdit", this);
    cmdRun = button(QStringLiteral("&Run"), "cmdRun", this);
    cmdRun->setVisible(edit);
    cmdCancel = button(QStringLiteral("&Cancel"), "cmdCancel", this);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdEdit);
    buttons->addWidget(cmdRun);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    auto* row = new QHBoxLayout(this);
    row->addWidget(lstExtracts, 1);
    row->addLayout(buttons);
    connect(cmdEdit, &QPushButton::clicked, this, core::Guarded(QStringLiteral("frmSavedExtracts.cmdEdit"), [this] { editOrDelete(); }));
    connect(cmdRun, &QPushButton::clicked, this, core::Guarded(QStringLiteral("frmSavedExtracts.cmdRun"), [this] { run(); }));
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::close);
    RefreshList();
}

void frmSavedExtracts::RefreshList()
{
    lstExtracts->clear();
    lstExtracts->addItems(m_wizard.saved().Names());
}

// A current item that is not selected counts as no choice: the message is shown and an empty name
// returned, which both callers treat as nothing to do.
QString frmSavedExtracts::chosen()
{
    const QListWidgetItem* item = lstExtracts->currentItem();
    if (!item || !item->isSelected()) {
        m_wizard.prompter().msgBox(QStringLiteral("No Extract selected. Please select an Extract"), ui::Buttons::OK,
                                   ui::Icon::Information, kQuendle);
        return {};
    }
    return item->text();
}

void frmSavedExtracts::editOrDelete()
{
    const QString name = chosen();
    if (name.isEmpty())
        return;
    if (m_mode == Mode::Delete) {
        // A definition another user deleted leaves the list too.
        if (m_wizard.saved().Delete(name) != SavedExtracts::Deletion::NotDeleted)
            RefreshList();
        return;
    }
    // A definition that fails to load leaves the chooser open. A loaded one goes to step one
    // (toStepOne true) and the chooser closes.
    if (const auto definition = m_wizard.saved().Load(name)) {
        m_wizard.load(*definition, true);
        close();
    }
}

void frmSavedExtracts::run()
{
    const QString name = chosen();
    if (name.isEmpty())
        return;
    // Run loads the definition without going back to step one and then writes with its saved
    // statement. A failed load passes an empty statement, which ExecuteSQL refuses as not a
    // SELECT.
    const auto definition = m_wizard.saved().Load(name);
    if (definition)
        m_wizard.load(*definition, false);
    m_wizard.writeExtract(definition ? definition->sql : QString());
}

// m_run and m_saved keep references. m_run gets *m_layout, so m_layout must be set before it, and
// the shared_ptr keeps the layout alive for the wizard's lifetime.
frmExtractWizard::frmExtractWizard(ui::Prompter& prompter, db::Connection& main,
                                   std::shared_ptr<const dataobjects::NAACCRInfo> layout, QString userId, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_prompter(prompter)
    , m_layout(std::move(layout))
    , m_run(prompter, main, *m_layout)
    , m_saved(prompter, main, std::move(userId))
{
    setObjectName(QStringLiteral("frmExtractWizard"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The menu bar is built first but attached by setMenuBar in buildStatementAndButtons. The
    // pages are added in step order, so page index equals step − 1.
    QMenuBar* menu = buildMenu();
    m_steps = new QStackedWidget(this);
    m_steps->addWidget(buildSourceStep());
    m_steps->addWidget(buildFieldsStep());
    m_steps->addWidget(buildSelectionStep());
    m_steps->addWidget(buildOrderStep());
    buildStatementAndButtons(menu);
    wireControls();

    m_baseCaption = QStringLiteral("Step 1: Specify the record source and output formats");
    showStep(1, m_baseCaption);
    // Registered for the wizard's lifetime; the destructor removes it.
    ui::WindowRegistry::instance().add(this, QStringLiteral("frmExtractWizard"));
}

// The File menu: open, save and delete saved extracts, exit.
QMenuBar* frmExtractWizard::buildMenu()
{
    auto* menu = new QMenuBar(this);
    QMenu* file = menu->addMenu(QStringLiteral("&File"));
    mnuFileOpen = file->addAction(QStringLiteral("&Open ..."));
    mnuSave = file->addAction(QStringLiteral("&Save ..."));
    mnuDelete = file->addAction(QStringLiteral("&Delete ..."));
    file->addSeparator();
    mnuFileExit = file->addAction(QStringLiteral("E&xit"));
    return menu;
}

// Step 1: record source and output format.
QWidget* frmExtractWizard::buildSourceStep()
{
    auto* step1 = new QWidget(m_steps);
    auto* source = new QGroupBox(QStringLiteral("Select record source:"), step1);
    auto* sourceColumn = new QVBoxLayout(source);
    // Index 0 is consolidated and 1 is abstract; recordSourceClicked reads index 0 to tell them
    // apart.
    const char* sources[] = {"Consolidated Records", "Abstract Records"};
    for (int i = 0; i < 2; ++i) {
        optRecordSource[i] = new QRadioButton(QString::fromLatin1(sources[i]), source);
        optRecordSource[i]->setObjectName(QStringLiteral("optRecordSource%1").arg(i));
        sourceColumn->addWidget(optRecordSource[i]);
    }
    optRecordSource[0]->setChecked(true);
    auto* format = new QGroupBox(QStringLiteral("Select output format:"), step1);
    auto* formatGrid = new QGridLayout(format);
    // Option index i becomes OutputFormat(i) in output(), so this order must match the enum.
    const char* formats[] = {"NAACCR Type A Record", "NAACCR Type I Record", "NAACCR Type C Record",
                             "Special Character Delimited Record", "Fixed width"};
    for (int i = 0; i < 5; ++i) {
        optOutputFormat[i] = new QRadioButton(QString::fromLatin1(formats[i]), format);
        optOutputFormat[i]->setObjectName(QStringLiteral("optOutputFormat%1").arg(i));
        formatGrid->addWidget(optOutputFormat[i], i, 0);
    }
    optOutputFormat[0]->setChecked(true);
    txtCharacter = new QLineEdit(format);
    txtCharacter->setObjectName(QStringLiteral("txtCharacter"));
    txtCharacter->setMaximumWidth(80);
    auto* delimiter = new QHBoxLayout;
    delimiter->addWidget(new QLabel(QStringLiteral("Character:"), format));
    delimiter->addWidget(txtCharacter);
    delimiter->addWidget(new QLabel(QStringLiteral("(Type \"Tab\" for Tab delimiter)"), format));
    delimiter->addStretch();
    // Grid row 3 is the delimited option, so the delimiter box sits beside it.
    formatGrid->addLayout(delimiter, 3, 1);
    auto* step1Column = new QVBoxLayout(step1);
    step1Column->addWidget(source);
    step1Column->addWidget(format);
    step1Column->addStretch();
    return step1;
}

// Step 2: fields.
QWidget* frmExtractWizard::buildFieldsStep()
{
    auto* step2 = new QWidget(m_steps);
    lstAvailableFields = list("lstAvailableFields", step2, true);
    // Available fields are sorted; the selected list keeps insertion order, which is the output
    // order.
    lstAvailableFields->setSortingEnabled(true);
    lstSelectedFields = list("lstSelectedFields", step2, true);
    cmdAdd = button(QStringLiteral(">"), "cmdAdd", step2);
    cmdRemove = button(QStringLiteral("<"), "cmdRemove", step2);
    cmdUp = button(QStringLiteral("Move Up"), "cmdUp", step2);
    cmdDown = button(QStringLiteral("Move Down"), "cmdDown", step2);
    // Both stay off until a selection in the selected list enables them through updateMoveButtons.
    cmdUp->setEnabled(false);
    cmdDown->setEnabled(false);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(cmdAdd);
    moves->addWidget(cmdRemove);
    moves->addStretch();
    auto* updown = new QVBoxLayout;
    updown->addStretch();
    updown->addWidget(cmdUp);
    updown->addWidget(cmdDown);
    updown->addStretch();
    auto* step2Row = new QHBoxLayout(step2);
    step2Row->addWidget(labelled(QStringLiteral("Available fields"), lstAvailableFields, step2), 1);
    step2Row->addLayout(moves);
    step2Row->addWidget(labelled(QStringLiteral("Selected fields"), lstSelectedFields, step2), 1);
    step2Row->addLayout(updown);
    return step2;
}

// Step 3: row selection.
QWidget* frmExtractWizard::buildSelectionStep()
{
    auto* step3 = new QWidget(m_steps);
    cboFields = new QComboBox(step3);
    cboFields->setObjectName(QStringLiteral("cboFields"));
    cboOperator = new QComboBox(step3);
    cboOperator->setObjectName(QStringLiteral("cboOperator"));
    for (const char* op : {"=", "<>", "<", ">", "<=", ">=", "LIKE"})
        cboOperator->addItem(QString::fromLatin1(op));
    // No operator at first; addCriterion does nothing until one is chosen.
    cboOperator->setCurrentIndex(-1);
    txtValue = new QLineEdit(step3);
    txtValue->setObjectName(QStringLiteral("txtValue"));
    cmdDone = button(QStringLiteral("&ADD >"), "cmdDone", step3);
    auto* connectors = new QGroupBox(QStringLiteral("Logical connectors"), step3);
    auto* connectorRow = new QHBoxLayout(connectors);
    cmdAnd = button(QStringLiteral("AND"), "cmdAnd", connectors);
    cmdOR = button(QStringLiteral("OR"), "cmdOR", connectors);
    cmdNot = button(QStringLiteral("NOT"), "cmdNot", connectors);
    connectorRow->addWidget(cmdAnd);
    connectorRow->addWidget(cmdOR);
    connectorRow->addWidget(cmdNot);
    // Free text: whatever it holds, typed or built by the buttons, is what AddToSql puts into the
    // statement.
    txtRowSelection = new QPlainTextEdit(step3);
    txtRowSelection->setObjectName(QStringLiteral("txtRowSelection"));
    cmdAddCriteria = button(QStringLiteral("Add to SQL"), "cmdAddCriteria", step3);
    cmdClear = button(QStringLiteral("Clear"), "cmdClear", step3);
    auto* criteria = new QGridLayout;
    criteria->addWidget(labelled(QStringLiteral("Select a field to compare:"), cboFields, step3), 0, 0);
    criteria->addWidget(labelled(QStringLiteral("Operator"), cboOperator, step3), 0, 1);
    criteria->addWidget(labelled(QStringLiteral("Enter a value to compare"), txtValue, step3), 0, 2);
    criteria->addWidget(cmdDone, 0, 3, Qt::AlignBottom);
    criteria->addWidget(connectors, 1, 0, 1, 3);
    criteria->setColumnStretch(0, 3);
    criteria->setColumnStretch(2, 2);
    auto* selectionButtons = new QHBoxLayout;
    selectionButtons->addWidget(cmdAddCriteria);
    selectionButtons->addWidget(cmdClear);
    selectionButtons->addStretch();
    auto* step3Column = new QVBoxLayout(step3);
    step3Column->addLayout(criteria);
    step3Column->addWidget(
        labelled(QStringLiteral("The WHERE clause (Edit freely to specify a complex condition):"), txtRowSelection, step3), 1);
    step3Column->addLayout(selectionButtons);
    return step3;
}

// Step 4: order.
QWidget* frmExtractWizard::buildOrderStep()
{
    auto* step4 = new QWidget(m_steps);
    // Single selection, because addOrder takes only the current item; the selected order list
    // allows several items for removal.
    lstOrderAvailable = list("lstOrderAvailable", step4, false);
    lstOrderSelected = list("lstOrderSelected", step4, true);
    cmdAdd1 = button(QStringLiteral(">"), "cmdAdd1", step4);
    cmdRemove1 = button(QStringLiteral("<"), "cmdRemove1", step4);
    auto* orderMoves = new QVBoxLayout;
    orderMoves->addStretch();
    orderMoves->addWidget(cmdAdd1);
    orderMoves->addWidget(cmdRemove1);
    orderMoves->addStretch();
    auto* step4Row = new QHBoxLayout(step4);
    step4Row->addWidget(labelled(QStringLiteral("Available fields"), lstOrderAvailable, step4), 1);
    step4Row->addLayout(orderMoves);
    step4Row->addWidget(labelled(QStringLiteral("Selected fields"), lstOrderSelected, step4), 1);
    return step4;
}

// Below the steps: the statement and the wizard's buttons.
void frmExtractWizard::buildStatementAndButtons(QMenuBar* menu)
{
    lblSQL = new QLabel(QStringLiteral("SQL Statement"), this);
    txtSQL = new QPlainTextEdit(this);
    txtSQL->setObjectName(QStringLiteral("txtSQL"));
    txtSQL->setMaximumHeight(110);
    cmdVerify = button(QStringLiteral("Verify SQL"), "cmdVerify", this);
    cmdPreview = button(QStringLiteral("Preview Data"), "cmdPreview", this);
    cmdPrevious = button(QStringLiteral("&Back"), "cmdPrevious", this);
    cmdNext = button(QStringLiteral("&Next"), "cmdNext", this);
    cmdFinish = button(QStringLiteral("&Finish"), "cmdFinish", this);
    cmdCancel = button(QStringLiteral("&Cancel"), "cmdCancel", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdVerify);
    buttons->addWidget(cmdPreview);
    buttons->addStretch();
    buttons->addWidget(cmdPrevious);
    buttons->addWidget(cmdNext);
    buttons->addWidget(cmdFinish);
    buttons->addWidget(cmdCancel);
    auto* column = new QVBoxLayout(this);
    column->setMenuBar(menu);
    column->addWidget(m_steps, 1);
    column->addWidget(lblSQL);
    column->addWidget(txtSQL);
    column->addLayout(buttons);
    resize(720, 520);
}

void frmExtractWizard::wireControls()
{
    // Every handler is wrapped by core::Guarded under the name "frmExtractWizard.<place>".
    auto on = [this](auto* sender, auto signal, const char* place, auto action) {
        connect(sender, signal, this, core::Guarded(QStringLiteral("frmExtractWizard.") + QString::fromLatin1(place), action));
    };
    on(cmdNext, &QPushButton::clicked, "cmdNext", [this] { next(); });
    on(cmdPrevious, &QPushButton::clicked, "cmdPrevious", [this] { back(); });
    on(cmdAdd, &QPushButton::clicked, "cmdAdd", [this] { addFields(); });
    on(cmdRemove, &QPushButton::clicked, "cmdRemove", [this] { removeFields(); });
    on(cmdUp, &QPushButton::clicked, "cmdUp", [this] { moveSelected(-1); });
    on(cmdDown, &QPushButton::clicked, "cmdDown", [this] { moveSelected(1); });
    // Clicks reach updateMoveButtons through any selection change. Key presses come through the
    // event filter, before the key moves the selection.
    on(lstSelectedFields, &QListWidget::itemSelectionChanged, "lstSelectedFields",
       [this] { updateMoveButtons(ListEvent::Click); });
    lstSelectedFields->installEventFilter(this);
    on(cmdDone, &QPushButton::clicked, "cmdDone", [this] { addCriterion(); });
    on(cmdAnd, &QPushButton::clicked, "cmdAnd", [this] { addConnector(QStringLiteral(" AND ")); });
    on(cmdOR, &QPushButton::clicked, "cmdOR", [this] { addConnector(QStringLiteral(" OR ")); });
    on(cmdNot, &QPushButton::clicked, "cmdNot", [this] { addConnector(QStringLiteral(" NOT ")); });
    on(cmdAddCriteria, &QPushButton::clicked, "cmdAddCriteria", [this] { addToSql(); });
    on(cmdClear, &QPushButton::clicked, "cmdClear", [this] { clearCriteria(); });
    on(cmdAdd1, &QPushButton::clicked, "cmdAdd1", [this] { addOrder(); });
    on(cmdRemove1, &QPushButton::clicked, "cmdRemove1", [this] { removeOrder(); });
    on(optRecordSource[0], &QRadioButton::clicked, "optRecordSource", [this] { recordSourceClicked(); });
    on(optRecordSource[1], &QRadioButton::clicked, "optRecordSource", [this] { recordSourceClicked(); });
    on(cmdVerify, &QPushButton::clicked, "cmdVerify", [this] { verify(); });
    on(cmdPreview, &QPushButton::clicked, "cmdPreview", [this] { preview(); });
    on(cmdFinish, &QPushButton::clicked, "cmdFinish", [this] { finish(); });
    on(mnuFileOpen, &QAction::triggered, "mnuFileOpen", [this] { openSaved(frmSavedExtracts::Mode::Edit); });
    on(mnuSave, &QAction::triggered, "mnuSave", [this] { save(); });
    on(mnuDelete, &QAction::triggered, "mnuDelete", [this] { openSaved(frmSavedExtracts::Mode::Delete); });
    // Choosing a field moves focus to the operator box.
    connect(cboFields, &QComboBox::activated, cboOperator, qOverload<>(&QWidget::setFocus));
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        ui::ShowDefaultPointer();
        close();
    });
    connect(mnuFileExit, &QAction::triggered, this, &QWidget::close);
}

frmExtractWizard::~frmExtractWizard()
{
    ui::WindowRegistry::instance().remove(this);
}

frmExtractWizard* frmExtractWizard::Show()
{
    // The QPointer turns null once the wizard deletes itself on close, so the next Show builds a
    // fresh one; otherwise the open one is raised.
    static QPointer<frmExtractWizard> open;
    if (!open) {
        const core::CoreState& state = core::coreState();
        open = new frmExtractWizard(ui::prompter(), *state.gconMain, state.gobjLayout, state.gstrLogonUserID);
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

// Whole entries in list order, not the shown titles.
QStringList frmExtractWizard::entries(const QListWidget* list) const
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << entryOf(list->item(i));
    return out;
}

void frmExtractWizard::showStep(int step, const QString& caption)
{
    m_iStep = step;
    m_steps->setCurrentIndex(step - 1);
    setWindowTitle(caption);
    // Step 1 hides the statement and Verify/Preview and disables Back and Finish; step 4 disables
    // Next.
    const bool statement = step > 1;
    lblSQL->setVisible(statement);
    txtSQL->setVisible(statement);
    cmdVerify->setVisible(statement);
    cmdPreview->setVisible(statement);
    cmdPrevious->setEnabled(statement);
    cmdFinish->setEnabled(statement);
    cmdNext->setEnabled(step < 4);
}

// The checked option's index is cast straight to OutputFormat. The delimiter text is taken
// whatever the format.
WizardOutput frmExtractWizard::output() const
{
    WizardOutput out;
    for (int i = 0; i < 5; ++i)
        if (optOutputFormat[i]->isChecked())
            out.format = OutputFormat(i);
    out.delimiter = txtCharacter->text();
    return out;
}

void frmExtractWizard::showSql()
{
    txtSQL->setPlainText(m_query.sql);
}

void frmExtractWizard::buildQuery()
{
    m_query.abstracts = m_strRecordSource == u"A";
    m_query.selected = entries(lstSelectedFields);
    // On failure only the message appears; txtSQL keeps its previous statement.
    if (!m_query.BuildQuery()) {
        m_prompter.msgBox(QStringLiteral("Error building query"), ui::Buttons::OK, ui::Icon::None,
                          QString::fromUtf16(kWizardTitle));
        return;
    }
    showSql();
}

void frmExtractWizard::buildFieldLists()
{
    const OutputFormat format = output().format;
    // TypeI uses kind 3 and TypeC kind 2. Every other format, delimited and fixed width included,
    // uses the Type A length (kind 1).
    const int kind = format == OutputFormat::TypeI ? 3 : format == OutputFormat::TypeC ? 2 : 1;
    const int limit = m_layout->RecordLength(kind);
    const bool abstracts = m_strRecordSource == u"A";
    lstAvailableFields->clear();
    cboFields->clear();
    QStringList offered;
    for (int i = 1; i <= m_layout->FieldCount(); ++i) {
        // A field starting at or past the record length is left out; a start equal to the limit is
        // excluded.
        if (m_layout->FieldStart(i) >= limit)
            continue;
        // For abstracts, fields with an abstract table number or prompt kind "X" are offered; for
        // consolidated records, fields of the patient or tumour table.
        const bool offer = abstracts ? m_layout->AbstractTableNumber(i) > 0 || m_layout->PromptKind(i) == u"X"
                                     : m_layout->IsPatientField(i) || m_layout->IsTumorField(i);
        if (offer)
            offered << FieldEntry::Make(*m_layout, i);
    }
    // Whole entries are sorted; the title comes first in each entry, so this sorts by title.
    offered.sort();
    for (const QString& entry : offered) {
        lstAvailableFields->addItem(entryItem(entry));
        cboFields->addItem(FieldEntry::Title(entry), entry);
    }
    cboFields->setCurrentIndex(-1);
}

void frmExtractWizard::next()
{
    if (m_iStep == 1) {
        // A delimited extract (option 3) cannot leave step 1 without a delimiter.
        if (optOutputFormat[3]->isChecked() && txtCharacter->text().isEmpty()) {
            m_prompter.msgBox(QString::fromUtf16(kNoDelimiter), ui::Buttons::OK, ui::Icon::None,
                              QString::fromUtf16(kWizardTitle));
            txtCharacter->setFocus();
            return;
        }
        buildFieldLists();
        showStep(2, QStringLiteral("Step 2: Select the fields to extract."));
        // Coming back from step 1 with fields already chosen rebuilds the statement, so a changed
        // record source reaches it.
        if (lstSelectedFields->count() > 0)
            buildQuery();
    } else if (m_iStep == 2) {
        if (lstSelectedFields->count() == 0) {
            m_prompter.msgBox(QStringLiteral("Please select fields to extract."), ui::Buttons::OK, ui::Icon::None, kQuendle);
            return;
        }
        showStep(3, QStringLiteral("Step 3: Specify the Row Selection Criteria"));
        // Criteria already typed are applied again on entering step 3, since step 2 rebuilt the
        // statement without them.
        if (!txtRowSelection->toPlainText().isEmpty())
            addToSql();
    } else if (m_iStep == 3) {
        showStep(4, QStringLiteral("Step 4: Specify the order by clause"));
        m_query.EnterOrderStep(entries(lstOrderSelected), txtRowSelection->toPlainText());
        showSql();
    }
}

void frmExtractWizard::back()
{
    // Back from step 2 leaves the statement alone, from step 3 it rebuilds it without criteria,
    // and from step 4 it shows it without its order.
    if (m_iStep == 2) {
        showStep(1, QStringLiteral("Step 1: Specify the record source and the output format"));
    } else if (m_iStep == 3) {
        showStep(2, QStringLiteral("Step 2: Specify the fields to extract"));
        buildQuery();
    } else if (m_iStep == 4) {
        showStep(3, QStringLiteral("Step 3: Specify the Row Selection Criteria"));
        txtSQL->setPlainText(m_query.StatementWithoutOrder());
    }
}

void frmExtractWizard::addFields()
{
    const QStringList selected = entries(lstSelectedFields);
    for (int i = 0; i < lstAvailableFields->count(); ++i) {
        const QListWidgetItem* item = lstAvailableFields->item(i);
        if (!item->isSelected())
            continue;
        const QString entry = entryOf(item);
        // A field already chosen is reported by title and skipped, while the other selected items
        // are still added. Available items stay where they are.
        if (selected.contains(entry) || entries(lstSelectedFields).contains(entry)) {
            m_prompter.msgBox(FieldEntry::Title(entry) + QStringLiteral(" has already been selected."), ui::Buttons::OK,
                              ui::Icon::None, kQuendle);
            continue;
        }
        lstSelectedFields->addItem(entryItem(entry));
        // Every new selected field also becomes available for ordering, keeping the two lists in
        // step.
        lstOrderAvailable->addItem(entryItem(entry));
    }
    if (lstSelectedFields->count() > 0)
        buildQuery();
}

void frmExtractWizard::removeFields()
{
    for (QListWidgetItem* item : lstSelectedFields->selectedItems()) {
        const QString entry = entryOf(item);
        delete item;
        // Only the first matching order-available item goes; lstOrderSelected is not changed here.
        for (int i = 0; i < lstOrderAvailable->count(); ++i)
            if (entryOf(lstOrderAvailable->item(i)) == entry) {
                delete lstOrderAvailable->takeItem(i);
                break;
            }
    }
    // With one field or none there is nothing to move, so both move buttons are turned off.
    if (lstSelectedFields->count() <= 1) {
        cmdUp->setEnabled(false);
        cmdDown->setEnabled(false);
    }
    if (lstSelectedFields->count() == 0)
        txtSQL->clear();
    else
        buildQuery();
}

void frmExtractWizard::moveSelected(int by)
{
    const int from = lstSelectedFields->currentRow();
    const int to = from + by;
    // Moving the first row up gives to = −1, and moving the last row down gives to = count; both
    // do nothing.
    if (from < 0 || to < 0 || to >= lstSelectedFields->count())
        return;
    QListWidgetItem* item = lstSelectedFields->takeItem(from);
    lstSelectedFields->insertItem(to, item);
    // The moved item is made current and selected again, and the statement is rebuilt because the
    // select list's order changed.
    lstSelectedFields->clearSelection();
    lstSelectedFields->setCurrentRow(to);
    buildQuery();
}

void frmExtractWizard::updateMoveButtons(ListEvent event)
{
    const int count = lstSelectedFields->count();
    // With an empty list there is no first or last item to read, so the buttons are left as they
    // are.
    if (count == 0)
        return;
    const MoveButtons b =
        MoveButtonsAfter(event, lstSelectedFields->item(0)->isSelected(), lstSelectedFields->item(count - 1)->isSelected(),
                         count, {cmdUp->isEnabled(), cmdDown->isEnabled()});
    cmdUp->setEnabled(b.up);
    cmdDown->setEnabled(b.down);
}

bool frmExtractWizard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lstSelectedFields && event->type() == QEvent::KeyPress)
        core::RunGuarded(QStringLiteral("frmExtractWizard.lstSelectedFields_KeyDown"),
                         [this] { updateMoveButtons(ListEvent::KeyDown); });
    // The event is never consumed here, so the key still reaches the list.
    return QDialog::eventFilter(watched, event);
}

void frmExtractWizard::addCriterion()
{
    if (cboOperator->currentIndex() < 0)
        return;
    m_query.abstracts = m_strRecordSource == u"A";
    // With no field chosen, a blank 250-column entry is passed to Criterion.
    const QString entry = cboFields->currentIndex() >= 0 ? cboFields->currentData().toString()
                                                         : QString(FieldEntry::kLength, u' ');
    const QString criterion = m_query.Criterion(entry, cboOperator->currentText(), txtValue->text());
    // The criterion is appended with no connector; AND, OR and NOT are added by their own buttons.
    txtRowSelection->setPlainText(txtRowSelection->toPlainText() + criterion);
    cboFields->setCurrentIndex(-1);
    cboOperator->setCurrentIndex(-1);
    txtValue->clear();
}

void frmExtractWizard::addConnector(const QString& word)
{
    // The words come padded with spaces, e.g. " AND ", so they join neighbouring text.
    txtRowSelection->setPlainText(txtRowSelection->toPlainText() + word);
}

void frmExtractWizard::addToSql()
{
    // txtSQL changes only when AddToSql reports that there were criteria.
    if (m_query.AddToSql(txtRowSelection->toPlainText()))
        showSql();
}

void frmExtractWizard::clearCriteria()
{
    txtRowSelection->clear();
    m_query.abstracts = m_strRecordSource == u"A";
    m_query.selected = entries(lstSelectedFields);
    m_query.ClearCriteria();
    // With no fields selected the statement area is left as it was.
    if (!m_query.selected.isEmpty())
        showSql();
}

void frmExtractWizard::addOrder()
{
    const QListWidgetItem* current = lstOrderAvailable->currentItem();
    if (!current)
        return;
    const QString entry = entryOf(current);
    // An entry may appear once in the order list; a new one goes at the end.
    if (entries(lstOrderSelected).contains(entry)) {
        m_prompter.msgBox(QStringLiteral("This field has already been selected."), ui::Buttons::OK, ui::Icon::None, kQuendle);
        return;
    }
    lstOrderSelected->addItem(entryItem(entry));
    m_query.OrderChanged(entries(lstOrderSelected));
    showSql();
}

void frmExtractWizard::removeOrder()
{
    // Deleting the items also removes them from the list before the order is rebuilt.
    qDeleteAll(lstOrderSelected->selectedItems());
    m_query.OrderChanged(entries(lstOrderSelected));
    showSql();
}

void frmExtractWizard::recordSourceClicked()
{
    const bool consolidated = optRecordSource[0]->isChecked();
    const bool changed = consolidated ? m_strRecordSource != u"C" : m_strRecordSource != u"A";
    // The warning appears only when the source really changes and criteria are already in the
    // statement. The choice is recorded either way.
    if (changed && !m_query.rowSelection.isEmpty())
        m_prompter.msgBox(QStringLiteral("Changing this option will automatically change the table names in the SQL "
                                         "statement.\r\n but will not change the 'row selection criteria' in Step -2 and "
                                         "has to be changed manually."),
                          ui::Buttons::OKCancel, ui::Icon::None, QString::fromUtf16(kWizardTitle));
    m_strRecordSource = consolidated ? QStringLiteral("C") : QStringLiteral("A");
}

void frmExtractWizard::verify()
{
    const QString sql = txtSQL->toPlainText();
    if (sql.isEmpty()) {
        m_prompter.msgBox(QStringLiteral("No SQL Statement to verify"), ui::Buttons::OK, ui::Icon::None,
                          QString::fromUtf16(kWizardTitle));
        return;
    }
    // Reads at most one row, so only the statement's validity is tested; failures were already
    // shown by ExecuteSQL.
    if (m_run.ExecuteSQL(sql, 1))
        m_prompter.msgBox(QStringLiteral("SQL executed successfully"), ui::Buttons::OK, ui::Icon::None,
                          QString::fromUtf16(kWizardTitle));
}

void frmExtractWizard::preview()
{
    const auto grid = m_run.Preview(txtSQL->toPlainText(), entries(lstSelectedFields));
    if (!grid)
        return;
    // One preview window is created on first use and refilled on later previews.
    if (!m_preview)
        m_preview = new frmExtractPreview(this);
    m_preview->fill(*grid);
    m_preview->showMaximized();
    m_preview->raise();
}

void frmExtractWizard::finish()
{
    writeExtract(txtSQL->toPlainText());
}

bool frmExtractWizard::writeExtract(const QString& sql)
{
    // Window events run while the rows are written (the box paints, its Cancel is taken): the
    // idle log-out waits.
    core::LongJobGuard job;
    // The box comes up when the questions are answered and the writing begins; modal to the
    // whole program, so that no other window's command (Exit among them) runs under the writing.
    ui::ProgressBox progress(QStringLiteral("Writing the extract ..."), QStringLiteral("Extract "), 100, this,
                             Qt::ApplicationModal);
    progress.setObjectName(QStringLiteral("frmProgress"));
    // The last percent shown: the box is set and events are processed only when the percent
    // changes or the box is not yet up. That makes about 101 updates for any row count.
    int shown = -1;
    return m_run.ExtractToFile(sql, entries(lstSelectedFields), output(), false, [&](int percent) {
        // A termination stops the writing as the box's Cancel does, and brings no box up.
        if (core::StopRequested())
            return false;
        if (percent != shown || !progress.isShown()) {
            shown = percent;
            progress.setValue(percent);
            QApplication::processEvents();
        }
        // Stop is checked again after processEvents, which may have delivered the request or the
        // box's Cancel.
        return !progress.wasCanceled() && !core::StopRequested();
    });
}

ExtractDefinition frmExtractWizard::definition() const
{
    ExtractDefinition d;
    d.recordSource = m_strRecordSource;
    for (int i = 0; i < 5; ++i)
        if (optOutputFormat[i]->isChecked())
            d.outputType = QString::fromLatin1(kOutputLetters[i]);
    // The delimiter is saved only for the delimited format.
    if (output().format == OutputFormat::Delimited)
        d.delimiter = txtCharacter->text();
    // Joined with ", " so that SplitTableList restores the lists on load.
    d.whereTables = m_query.whereTables.join(QStringLiteral(", "));
    d.fieldsTables = m_query.tables.join(QStringLiteral(", "));
    d.rowSelection = txtRowSelection->toPlainText();
    d.sql = txtSQL->toPlainText();
    const QStringList order = entries(lstOrderSelected);
    for (const QString& entry : entries(lstSelectedFields))
        d.fields.push_back({itemNumber(entry), int(order.indexOf(entry)) + 1});
    return d;
}

void frmExtractWizard::save()
{
    m_saved.Save(definition());
}

void frmExtractWizard::load(const ExtractDefinition& d, bool toStepOne)
{
    for (int i = 0; i < 5; ++i)
        if (d.outputType == QString::fromLatin1(kOutputLetters[i]))
            optOutputFormat[i]->setChecked(true);
    if (d.outputType == u"D")
        txtCharacter->setText(d.delimiter);
    optRecordSource[d.recordSource == u"A" ? 1 : 0]->setChecked(true);
    // Called so that m_strRecordSource follows the radio buttons set from the definition.
    recordSourceClicked();
    lstSelectedFields->clear();
    lstOrderAvailable->clear();
    lstOrderSelected->clear();
    std::vector<std::pair<int, QString>> ordered;
    for (const auto& field : d.fields) {
        const int index = m_layout->IndexOfItem(field.itemNumber);
        // An item number the layout does not hold is dropped.
        if (index <= 0)
            continue;
        const QString entry = FieldEntry::Make(*m_layout, index);
        lstSelectedFields->addItem(entryItem(entry));
        lstOrderAvailable->addItem(entryItem(entry));
        if (field.orderBy > 0)
            ordered.emplace_back(field.orderBy, entry);
    }
    // Stable sort by order number, so equal numbers keep their saved order. For example, (2, A)
    // and (1, C) become C then A.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, entry] : ordered)
        lstOrderSelected->addItem(entryItem(entry));
    m_query.selected = entries(lstSelectedFields);
    if (!m_query.selected.isEmpty())
        buildQuery();
    // A saved run stops here with the statement rebuilt from the fields; the criteria text and
    // table lists are restored only when editing.
    if (!toStepOne)
        return;
    txtRowSelection->setPlainText(d.rowSelection);
    m_query.tables = SplitTableList(d.fieldsTables);
    m_query.whereTables = SplitTableList(d.whereTables);
    // The definition's name is added to the current caption.
    showStep(1, windowTitle() + QStringLiteral(" - ") + d.name);
}

void frmExtractWizard::openSaved(frmSavedExtracts::Mode mode)
{
    auto* window = new frmSavedExtracts(*this, mode);
    // Delete mode runs the chooser through ui::execQuestion, while Edit mode shows it and returns
    // at once.
    if (mode == frmSavedExtracts::Mode::Delete) {
        ui::execQuestion(*window);
        return;
    }
    window->show();
}

void installWizardCommand()
{
    // The main window's "mnuExtractWizard" command opens the wizard or raises the one already
    // open.
    core::MainCommands::setHandler(QStringLiteral("mnuExtractWizard"), [] { frmExtractWizard::Show(); });
}

} // namespace quendle::adhoc

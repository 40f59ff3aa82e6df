/*
 * Builds and drives the dialog that runs edits over a whole NAACCR file through a batch runner.
 * The user picks an input file, which CheckNaaccrFile validates against the layout before its
 * name, record count and type are shown, and a report path. Run then writes the edits template and
 * configuration into the EDITS folder under the application path and starts the EditsBatch. While
 * the batch runs, Run is disabled and Cancel enabled. The batch's finished signal swaps them back
 * and reports any outcome other than Done. The report can then be printed with a progress bar or
 * opened through RunNotepad, and every way of closing the dialog cancels a running batch.
 */
#include "main/edits/frmEdits.h"

#include "main/core/ActionGuard.h"
#include "main/core/Configuration.h"
#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "main/core/Rights.h"
#include "main/edits/EditState.h"
#include "main/shell/Commands.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/error/AppError.h"
#include "platform/print/PrinterSurface.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace quendle::edits {

namespace {

const QString kTitle = QString::fromLatin1(kFileEditsTitle);
// Passed to the help service by the Help button.
constexpr int kHelpContext = 5017;

// Read-only value box: a sunken panel whose text can be selected but not edited. Values are
// written into it with one leading blank, which shown() strips again.
QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(360);
    return label;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The label's value: after one leading blank.
QString shown(const QLabel* label)
{
    // mid(1) drops the first character, so " report.txt" gives "report.txt". A cleared label gives
    // an empty string, which cmdEdits_Click takes as nothing chosen.
    return label->text().mid(1);
}

} // namespace

// m_batch is created with the dialog as its parent, so Qt deletes it together with the window.
frmEdits::frmEdits(ui::Prompter& prompter, QString appPath, std::shared_ptr<const dataobjects::NAACCRInfo> layout,
                   QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_prompter(prompter),
      m_appPath(std::move(appPath)), m_layout(std::move(layout)), m_batch(new EditsBatch(this))
{
    setObjectName(QStringLiteral("frmEdits"));
    setWindowTitle(kTitle);
    // Default printer factory, called afresh for each print. Tests may assign another.
    printer = [] { return std::make_unique<print::PrinterSurface>(print::programPrinter()); };

    lblNote = new QLabel(QStringLiteral(" Note: File may contain NAACCR Record Type A, C, or I.  Carriage Return Line "
                                        "Feed characters are required at the end of each record."),
                         this);
    lblNote->setWordWrap(true);
    lblFileName = valueLabel(this, "lblFileName");
    lblTotal = valueLabel(this, "lblTotal");
    lblType = valueLabel(this, "lblType");
    lblRptFileName = valueLabel(this, "lblRptFileName");
    cmdSelect = button(this, "cmdSelect", QString());
    cmdSelect->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    cmdSelect->setToolTip(QStringLiteral("Select the NAACCR file"));
    cmdRptFileName = button(this, "cmdRptFileName", QString());
    cmdRptFileName->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    cmdRptFileName->setToolTip(QStringLiteral("Name the report file"));
    cmdEdits = button(this, "cmdEdits", QStringLiteral("&Run EDITS"));
    cmdCancel = button(this, "cmdCancel", QStringLiteral("Cance&l Run"));
    // Cancel stays off until a run has started; setWaiting is the only place that flips it.
    cmdCancel->setEnabled(false);
    cmdPrint = button(this, "cmdPrint", QString());
    cmdPrint->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    cmdPrint->setToolTip(QStringLiteral("Print the report"));
    cmdView = button(this, "cmdView", QStringLiteral("&View Report"));
    cmdClose = button(this, "cmdClose", QStringLiteral("&Close"));
    cmdHelp = button(this, "cmdHelp", QString());
    cmdHelp->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    cmdHelp->setToolTip(QStringLiteral("Help"));
    pnlPrtStatus = new QProgressBar(this);
    pnlPrtStatus->setObjectName(QStringLiteral("pnlPrtStatus"));
    pnlPrtStatus->setRange(0, 100);
    // The progress bar is hidden until a print starts.
    pnlPrtStatus->setVisible(false);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Selected File:"), this), 0, 0);
    grid->addWidget(lblFileName, 0, 1);
    grid->addWidget(cmdSelect, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Total Records:"), this), 1, 0);
    grid->addWidget(lblTotal, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("NAACCR Record Type:"), this), 2, 0);
    grid->addWidget(lblType, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Report File Name:"), this), 3, 0);
    grid->addWidget(lblRptFileName, 3, 1);
    grid->addWidget(cmdRptFileName, 3, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdEdits, cmdCancel, cmdPrint, cmdView, cmdClose, cmdHelp})
        buttons->addWidget(b);
    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->addWidget(lblNote);
    layoutBox->addLayout(grid);
    layoutBox->addLayout(buttons);
    layoutBox->addWidget(pnlPrtStatus);

    connect(cmdSelect, &QPushButton::clicked, this, core::Guarded(QStringLiteral("frmEdits.cmdSelect_Click"), [this] { cmdSelect_Click(); }));
    connect(cmdRptFileName, &QPushButton::clicked, this,
            core::Guarded(QStringLiteral("frmEdits.cmdRptFileName_Click"), [this] { cmdRptFileName_Click(); }));
    connect(cmdEdits, &QPushButton::clicked, this, core::Guarded(QStringLiteral("frmEdits.cmdEdits_Click"), [this] { cmdEdits_Click(); }));
    // Cancel goes straight to the batch. The buttons are reset only in batchEnded, when finished
    // arrives.
    connect(cmdCancel, &QPushButton::clicked, this, core::Guarded(QStringLiteral("frmEdits.cmdCancel_Click"), [this] { m_batch->cancel(); }));
    connect(cmdPrint, &QPushButton::clicked, this, core::Guarded(QStringLiteral("frmEdits.cmdPrint_Click"), [this] { cmdPrint_Click(); }));
    connect(cmdView, &QPushButton::clicked, this, core::Guarded(QStringLiteral("frmEdits.cmdView_Click"), [this] { cmdView_Click(); }));
    // reject ends in done, so closing by this button also cancels a running batch.
    connect(cmdClose, &QPushButton::clicked, this, &frmEdits::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [] { ui::HelpService::open(kHelpContext); });
    // The end of a run is handled here, not in cmdEdits_Click, which returns as soon as the runner
    // starts.
    connect(m_batch, &EditsBatch::finished, this, [this](EditsBatch::Outcome outcome, const QString& detail) {
        core::RunGuarded(m_prompter, QStringLiteral("frmEdits.RunEditsBatch"), [&] { batchEnded(outcome, detail); });
    });
}

frmEdits::~frmEdits() = default;

QString frmEdits::editsFolder() const
{
    return QDir(m_appPath).filePath(QStringLiteral("EDITS"));
}

// Clears only the input side. The report path and m_total are kept.
void frmEdits::clearFileInfo()
{
    lblFileName->clear();
    lblTotal->clear();
    lblType->clear();
    m_inputPath.clear();
    pnlPrtStatus->setValue(0);
    pnlPrtStatus->setVisible(false);
}

void frmEdits::cmdSelect_Click()
{
    // Cleared before the dialog opens, so a cancelled or failed choice leaves the file label
    // empty, and Run then refuses.
    clearFileInfo();
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Kind::Open;
    request.title = QStringLiteral("Open NAACCR File As");
    request.folder = QDir(m_appPath).filePath(QString::fromUtf16(core::kExportsFolder));
    request.filter = QStringLiteral("All (*.*)");
    // An empty result after trimming is taken as a cancelled dialog.
    const QString chosen = m_prompter.openFileName(request).trimmed();
    if (chosen.isEmpty())
        return;
    m_inputPath = chosen;
    const NaaccrFileCheck check = CheckNaaccrFile(chosen, *m_layout);
    // On a failed check the labels stay empty, even though m_inputPath already holds the choice.
    if (!check.ok) {
        m_prompter.msgBox(check.message, ui::Buttons::OK, ui::Icon::Critical, kTitle);
        return;
    }
    m_total = check.total;
    // Each value gets the leading blank that shown() removes.
    lblFileName->setText(u' ' + chosen);
    lblTotal->setText(u' ' + QString::number(check.total));
    lblType->setText(u' ' + check.type);
}

void frmEdits::cmdRptFileName_Click()
{
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Kind::Save;
    request.title = QStringLiteral("Save Ulv EDITS Report As");
    request.folder = editsFolder();
    request.filter = QStringLiteral("All (*.*)");
    const QString chosen = m_prompter.saveFileName(request).trimmed();
    if (chosen.isEmpty())
        return;
    // Run reads the report path from the label, while print and view use m_reportPath.
    m_reportPath = chosen;
    lblRptFileName->setText(u' ' + chosen);
    // A new report name hides any progress left from printing an earlier report.
    pnlPrtStatus->setValue(0);
    pnlPrtStatus->setVisible(false);
}

void frmEdits::setWaiting(bool waiting)
{
    cmdEdits->setEnabled(!waiting);
    cmdCancel->setEnabled(waiting);
}

void frmEdits::cmdEdits_Click()
{
    // A click while a run is still waited on is ignored.
    if (m_batch->running())
        return;
    // Checks the shown labels, so a file that failed its check counts as not specified.
    if (shown(lblFileName).isEmpty() || shown(lblRptFileName).isEmpty()) {
        m_prompter.msgBox(QStringLiteral("You must specify both Input File name and Report File name."), ui::Buttons::OK,
                          ui::Icon::Critical, kTitle);
        return;
    }
    const core::CoreState& core = core::coreState();
    const EditState& s = editState();
    // An empty edit set name in the edit state falls back to kDefaultEditSetName.
    EnsureEditsTemplate(editsFolder(), core.gstrEditsMetafile, core.gstrEditsLayout,
                        s.gstrEditSetName.isEmpty() ? QString::fromLatin1(kDefaultEditSetName) : s.gstrEditSetName,
                        s.glngEditFlags);
    // The configuration always takes the record length of type A, whatever the file's type.
    BuildEditsConfig(editsFolder(), shown(lblFileName), shown(lblRptFileName), m_layout->RecordLength(1));
    // timeLimitMs defaults to one hour (60 × 60 × 1000 ms).
    m_batch->setTimeLimit(timeLimitMs);
    QString error;
    // On a failed start the error text is shown and the buttons stay as they were.
    if (!m_batch->start(runnerCommand(editsFolder()), m_appPath,
                        QDir(editsFolder()).filePath(QString::fromLatin1(kBatchFlag)), &error)) {
        m_prompter.msgBox(error, ui::Buttons::OK, ui::Icon::Critical, kTitle);
        return;
    }
    // Buttons switch only after a successful start, so a failed start leaves Run available.
    setWaiting(true);
}

void frmEdits::batchEnded(EditsBatch::Outcome outcome, const QString& detail)
{
    setWaiting(false);
    // Done ends silently. Any other outcome shows BatchFailureText's wording built from the
    // outcome and detail.
    if (outcome != EditsBatch::Outcome::Done)
        m_prompter.msgBox(BatchFailureText(outcome, detail), ui::Buttons::OK, ui::Icon::Critical, kTitle);
}

void frmEdits::cmdPrint_Click()
{
    pnlPrtStatus->setValue(0);
    pnlPrtStatus->setVisible(true);
    // A fresh surface for each print. HourglassGuard keeps the busy pointer for the rest of this
    // method.
    std::unique_ptr<print::PrintSurface> surface = printer();
    ui::HourglassGuard busy;
    // The callback's percent drives the bar, whose range is 0 to 100.
    const bool printed = PrintReportFile(m_prompter, *surface, m_reportPath, [this](int percent) {
        pnlPrtStatus->setValue(percent);
    });
    // After a failure the bar is reset and hidden. After success it stays visible at its last
    // value.
    if (!printed) {
        pnlPrtStatus->setValue(0);
        pnlPrtStatus->setVisible(false);
    }
}

void frmEdits::cmdView_Click()
{
    core::RunNotepad(m_reportPath);
}

// Close, Escape and the title bar's close button all reach done through reject, so none of them
// leaves a runner going.
void frmEdits::done(int result)
{
    if (m_batch->running())
        m_batch->cancel();
    QDialog::done(result);
}

void frmEdits::ShowModal(QWidget* owner)
{
    core::CommandEntry entry;
    entry.control = QStringLiteral("mnuNAACCREdits");
    entry.levels = {core::kEditor};
    entry.refusal = QStringLiteral("You do not have authorization to run the Ulv EDITS. [EDITOR]");
    core::MainCommands commands(ui::prompter());
    // Without the EDITOR right, the window is not opened.
    if (!commands.checkRights(entry))
        return;
    const core::CoreState& core = core::coreState();
    // The window needs the loaded record layout for its file checks and record length.
    if (!core.gobjLayout)
        throw AppError(errnum::ObjectNotSet, kTitle, QStringLiteral("Object variable or With block variable not set"));
    // The window lives on the stack and is destroyed, with its batch, when the modal run returns.
    frmEdits window(ui::prompter(), core.gstrAppPath, core.gobjLayout, owner);
    core::CenterForm(&window);
    ui::execQuestion(window);
}

} // namespace quendle::edits

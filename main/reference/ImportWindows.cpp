/*
 * Two modal import dialogs built on one base. CodeFileImport lays out the select, import and close
 * buttons, the framed status labels and a 0–100 progress bar; each subclass puts its warning at
 * the top and hands its own body to addBody, which finishes the layout. Select measures the chosen
 * file into m_shape and shows its name, record count and carriage-return flag. Import reads the
 * path back from the file-name label and passes it, with m_shape, to the subclass's importFile.
 * Each static Open checks the ADMIN right, opens the connections it needs and runs the dialog
 * modally while it is registered under its object name.
 */
#include "main/reference/ImportWindows.h"

#include "main/admin/AdminAccess.h"
#include "main/core/ActionGuard.h"
#include "main/core/Configuration.h"
#include "main/core/Connections.h"
#include "main/core/CoreState.h"
#include "main/core/ErrorReporter.h"
#include "main/core/FieldHelpers.h"
#include "main/core/Rights.h"
#include "main/reference/DoctorImport.h"
#include "main/reference/HospitalImport.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendle::reference {

namespace {
// Ends in two spaces because each window's own warning text follows it directly.
const char kWarning[] = "In order to assure data integrity, it is highly recommended that you check the import data "
                        "for its validity.  ";

// Every status value is shown in one of these: a sunken panel with bold text, at least 80 pixels
// wide, owned by the dialog.
QLabel* framed(QWidget* owner)
{
    auto* l = new QLabel(owner);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setMinimumWidth(80);
    return l;
}

// Lets queued paint events run during the long import loop so the labels and the bar update. User
// input is excluded, so clicks cannot reach the dialog while an import is running.
void repaintNow()
{
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The imports change reference tables for everyone: the right is asked again whoever opened them.
bool adminRight(ui::Prompter& prompter, const QString& refusal)
{
    if (core::ValidateAccess(core::coreState().gstrUserID, core::kAdmin, core::PrompterShow(prompter)))
        return true;
    // Reached only when ValidateAccess refused the right; callers return without building the
    // window.
    prompter.msgBox(refusal, ui::Buttons::OK, ui::Icon::Critical, "Access Denied");
    return false;
}
} // namespace

// kind fixes the record length, the line-end rule, the dialog and message titles, and the suffix
// added to every error message.
CodeFileImport::CodeFileImport(db::Connection& catvals, ui::Prompter& prompter, FileKind kind, QWidget* owner)
    : QDialog(owner), m_catvals(catvals), m_prompter(prompter), m_kind(std::move(kind))
{
    // With CustomizeWindowHint, only the title bar and the close button are shown.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    cmdSelect = new QPushButton("&Select Import File", this);
    lblFileName = framed(this);
    lblTotal = framed(this);
    lblCrLf = framed(this);
    lblCurrent = framed(this);
    cmdImport = new QPushButton("&Import", this);
    cmdClose = new QPushButton("&Close", this);
    pnlStatus = new QProgressBar(this);
    // The import callbacks report a percentage, so their value goes straight into setValue.
    pnlStatus->setRange(0, 100);
    // Subclasses later insert their warning at index 0, and addBody appends the rest, giving the
    // order: warning, form, body, buttons, bar.
    m_layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(cmdSelect);
    form->addRow("Import File:", lblFileName);
    form->addRow("Total Records", lblTotal);
    form->addRow("File contains CrLf:", lblCrLf);
    form->addRow("Importing Record No.", lblCurrent);
    m_layout->addLayout(form);
    connect(cmdSelect, &QPushButton::clicked, this, core::Guarded("cmdSelect_Click", [this] { cmdSelect_Click(); }));
    connect(cmdImport, &QPushButton::clicked, this, core::Guarded("cmdImport_Click", [this] { cmdImport_Click(); }));
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Subclass constructors call this once, as their last step. The clearStatus call dispatches to the
// subclass's override, so any label that override touches must already exist.
void CodeFileImport::addBody(QLayout* body)
{
    m_layout->addLayout(body);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdImport);
    buttons->addWidget(cmdClose);
    m_layout->addLayout(buttons);
    m_layout->addWidget(pnlStatus);
    clearStatus();
    core::CenterForm(this);
}

void CodeFileImport::clearStatus()
{
    // Puts back the percent format, because the doctor import replaces it with a completion text.
    pnlStatus->setFormat("%p%");
    for (QLabel* l : {lblFileName, lblTotal, lblCrLf, lblCurrent})
        l->clear();
    // The bar's text stays hidden until an import starts.
    pnlStatus->setTextVisible(false);
    pnlStatus->setValue(0);
}

void CodeFileImport::showCurrent(std::int64_t record)
{
    lblCurrent->setText(QString::number(record));
    repaintNow();
}

void CodeFileImport::cmdSelect_Click()
{
    // Clearing first means that a cancelled or failed choice leaves the file-name label empty, and
    // Import then does nothing.
    clearStatus();
    const QString chosen = m_prompter
                               .openFileName({ui::FileDialogRequest::Kind::Open, m_kind.dialogTitle,
                                              core::AppSubfolderPath(core::kImportsFolder), {}, "All (*.*)"})
                               .trimmed();
    // An empty or blank answer means the file dialog was cancelled.
    if (chosen.isEmpty())
        return;
    // MeasureFixedRecords fills m_shape. On either failure the labels stay cleared, so Import
    // cannot run on a shape left over from an earlier file.
    switch (MeasureFixedRecords(chosen, m_kind.recordLength, m_kind.rule, m_shape)) {
    case MeasureResult::CannotOpen:
        m_prompter.msgBox("Unable to open " + chosen + m_kind.terminated, ui::Buttons::OK, ui::Icon::Critical,
                          m_kind.messageTitle);
        return;
    case MeasureResult::WrongLength:
        m_prompter.msgBox(chosen + " has wrong length for record size" + m_kind.terminated, ui::Buttons::OK,
                          ui::Icon::Critical, m_kind.messageTitle);
        return;
    case MeasureResult::Ok:
        break;
    }
    // The leading space is only padding. cmdImport_Click trims it off, because this label is where
    // the import takes its path from.
    lblFileName->setText(" " + chosen);
    lblTotal->setText(" " + QString::number(m_shape.count));
    lblCrLf->setText(m_shape.carriageReturn ? " Yes" : " No");
}

void CodeFileImport::cmdImport_Click()
{
    // Empty unless the last Select measured a file successfully.
    const QString path = lblFileName->text().trimmed();
    if (path.isEmpty())
        return;
    // Both guards stay in scope until the function returns, covering the whole importFile call.
    core::LongJobGuard job;
    ui::HourglassGuard hourglass;
    pnlStatus->setValue(0);
    pnlStatus->setTextVisible(true);
    importFile(path, m_shape);
}

// --- hospitals ---------------------------------------------------------------------------------

frmHPImport::frmHPImport(db::Connection& catvals, ui::Prompter& prompter, QWidget* owner)
    : CodeFileImport(catvals, prompter,
                     {kHospitalRecordLength, LineEndRule::AnyLineEnd, "Open hosp Data File As", "Hospital Import",
                      ".  Hospital file import terminated."},
                     owner)
{
    setObjectName("frmHPImport");
    setWindowTitle("Import Hospital Codes");
    auto* warning = new QLabel(QString(" Warning: ") + kWarning +
                                   "HOSPITAL IMPORT program will only assure the specified data types for individual "
                                   "fields in the data being imported.  Records with missing or incorrect data types "
                                   "will be omitted from the import.  See help for details.",
                               this);
    warning->setWordWrap(true);
    // Index 0 places the warning above the form the base constructor built.
    m_layout->insertWidget(0, warning);
    // Both must be created before addBody, because addBody's clearStatus call reaches this class's
    // override, which clears lblOmit.
    lblOmit = framed(this);
    lstOmit = new QListWidget(this);
    auto* body = new QFormLayout;
    body->addRow("Total Records Omitted", lblOmit);
    body->addRow("Omit List:", lstOmit);
    addBody(body);
}

void frmHPImport::Open(QWidget* owner)
{
    ui::Prompter& p = ui::prompter();
    if (!adminRight(p, "You do not have authorization to use the Import Hospital Codes facility. [ADMIN]"))
        return;
    // The dialog lives on the stack, so its registration under "frmHPImport" ends when
    // execQuestion returns and w is destroyed.
    frmHPImport w(admin::OpenConnection(core::coreState().gconCatvals), p, owner);
    ui::ScopedWindow registered(&w, "frmHPImport");
    ui::execQuestion(w);
}

void frmHPImport::clearStatus()
{
    // The omit list is not cleared here. Selecting a new file leaves the previous import's list in
    // place until the next import starts.
    CodeFileImport::clearStatus();
    lblOmit->clear();
}

void frmHPImport::importFile(const QString& path, const FixedRecordShape& shape)
{
    lstOmit->clear();
    const HospitalImportResult r =
        ImportHospitalFile(m_catvals, path, shape, [this](std::int64_t record, std::int64_t omitted, int percent) {
            lblOmit->setText(QString::number(omitted));
            pnlStatus->setValue(percent);
            showCurrent(record);
        });
    // The final counts replace the last progress values, and lblCurrent ends on the total records
    // read.
    lblOmit->setText(QString::number(r.omitted));
    lblCurrent->setText(QString::number(r.records));
    lstOmit->addItems(r.omitList);
}

// --- doctors -----------------------------------------------------------------------------------

frmDQImport::frmDQImport(db::Connection& catvals, db::Connection& control, ui::Prompter& prompter, QWidget* owner)
    : CodeFileImport(catvals, prompter,
                     {kDoctorRecordLength, LineEndRule::CarriageReturnPair, "Open DQS Data File As", "DQS Import",
                      ".  DQS file import terminated."},
                     owner),
      m_control(control)
{
    setObjectName("frmDQImport");
    setWindowTitle("Import Data into Zorazi Dezav Urudoz");
    auto* warning = new QLabel(QString(" Warning: ") + kWarning +
                                   "Zorazi Dezav Urudoz IMPORT program will only assure the specified data types for "
                                   "individual fields in the data being imported.  Fields with incorrect data type will "
                                   "be initialized.  See help for initialization value of each data type.",
                               this);
    warning->setWordWrap(true);
    m_layout->insertWidget(0, warning);
    // An empty body, so this window has no omit section.
    addBody(new QVBoxLayout);
}

void frmDQImport::Open(QWidget* owner)
{
    ui::Prompter& p = ui::prompter();
    if (!adminRight(p, "You do not have authorization to use the Import Doctor Codes facility. [ADMIN]"))
        return;
    auto& s = core::coreState();
    // The control connection is opened first if it is missing or closed, because the doctor layout
    // is read through it.
    if (!s.gconControl || !s.gconControl->isOpen())
        core::OpenControlConnection();
    frmDQImport w(admin::OpenConnection(s.gconCatvals), admin::OpenConnection(s.gconControl), p, owner);
    ui::ScopedWindow registered(&w, "frmDQImport");
    ui::execQuestion(w);
}

void frmDQImport::importFile(const QString& path, const FixedRecordShape& shape)
{
    // The layout is read again at every import, from the control and catvals connections.
    const auto layout = LoadDoctorLayout(m_control, m_catvals);
    // Holds the last record number the callback reported, because that is the only count kept
    // here.
    std::int64_t shown = 0;
    ImportDoctorFile(m_catvals, layout, path, shape, [&](std::int64_t record, int percent) {
        pnlStatus->setValue(percent);
        shown = record;
        showCurrent(record);
    });
    // After the import, the bar drops to 0 and shows "Import completed." instead of a percentage.
    // The next clearStatus restores the percent format.
    pnlStatus->setValue(0);
    pnlStatus->setFormat("Import completed.");
    pnlStatus->setTextVisible(true);
    // Shows 0 if the callback never ran.
    lblCurrent->setText(QString::number(shown));
}

} // namespace quendle::reference

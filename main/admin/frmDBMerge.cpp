/*
 * Builds the Database Merge window and the Select Source Database picker it opens. Open requires
 * the administrator right and exclusive use of the database, holds that use until the window is
 * gone, and closes the other windows first. The merge window gathers the source, title, cut-off
 * and match options into MergeEntries. frmSrcDB browses folders and drives through SourcePicker.
 * On a chosen file it writes the path into the merge window's lblSourceDB and enables Merge. Both
 * windows share that label, and the picker clears it to withdraw an earlier choice when the folder
 * or drive changes.
 */
#include "main/admin/frmDBMerge.h"

#include "main/admin/AdminAccess.h"
#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/LogonState.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStorageInfo>
#include <QStyle>
#include <QVBoxLayout>

namespace quendle::admin {

namespace {
// A sunken, word-wrapping label, bold unless asked otherwise. The source and registry labels later
// raise its 160 minimum width to 300.
QLabel* framed(QWidget* parent, bool bold = true)
{
    auto* l = new QLabel(parent);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setMinimumWidth(160);
    l->setWordWrap(true);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// The root of the volume a path lies on: the drive list's entry for it.
QString driveOf(const QString& path)
{
    // refresh selects the drive entry whose text equals this root exactly.
    return QStorageInfo(path).rootPath();
}
} // namespace

// --- frmDBMerge --------------------------------------------------------------------------------

std::function<void(frmSrcDB&)>& frmDBMerge::runPicker()
{
    // One function object shared by every later Source click; the default runs the picker modally.
    // Assigning through the returned reference replaces it for all later clicks.
    static std::function<void(frmSrcDB&)> run = [](frmSrcDB& picker) { ui::execQuestion(picker); };
    return run;
}

frmDBMerge::frmDBMerge(ui::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_prompter(prompter)
{
    setObjectName("frmDBMerge");
    setWindowTitle("Database Merge");
    cmdSource = new QPushButton("&Select Source", this);
    cmdMerge = new QPushButton("&Merge", this);
    cmdHelp = new QPushButton(this);
    cmdHelp->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    cmdHelp->setToolTip("Help");
    cmdClose = new QPushButton("&Close", this);
    lblSourceDB = framed(this);
    lblSourceDB->setStyleSheet("background: white");
    lblRegistryDB = framed(this);
    // The connection string may hold a password: show it redacted.
    const QString mainConnect = core::coreState().gstrMainConnect;
    lblRegistryDB->setText(
        db::ConnectionString::withoutCredentials(mainConnect, db::ConnectionString::Credentials::Hide));
    // The registry file comes from the full connection string, not from the redacted text shown.
    m_registryFile = RegistryDatabaseFile(mainConnect);
    lblSourceDB->setMinimumWidth(300);
    lblRegistryDB->setMinimumWidth(300);
    txtTitle = new QLineEdit(this);
    txtTitle->setMaxLength(kMergeTitleLength);
    lblTotal = framed(this);
    // The cut-off starts at 85. The validator allows up to three digits, and kCutOffLength also
    // limits the length.
    txtCutOff = new QLineEdit("85", this);
    txtCutOff->setMaxLength(kCutOffLength);
    // Digits only, typed or pasted; Backspace edits as usual.
    txtCutOff->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), txtCutOff));
    txtCutOff->setStyleSheet("color: white; background: red; font-weight: bold");
    txtCutOff->setMaximumWidth(60);

    auto* fields = new QFormLayout;
    fields->addRow("Source Database:", lblSourceDB);
    fields->addRow("Registry Database:", lblRegistryDB);
    fields->addRow("Merge Title:", txtTitle);
    fields->addRow("Total Cases to Merge:", lblTotal);
    fields->addRow("Cut-Off Score:", txtCutOff);

    auto* SSFrame1 = new QGroupBox("Advanced Parameters", this);
    auto* advanced = new QVBoxLayout(SSFrame1);
    const char* types[] = {"Move Source Cases to Pending", "Replace Cases by Source", "Update Missing Data by Source"};
    // A radio button's index is the match type passed to BoxesForMatchType, and entries() reads it
    // back the same way.
    for (int i = 0; i < 3; ++i) {
        optMatchType[i] = new QRadioButton(types[i], SSFrame1);
        advanced->addWidget(optMatchType[i]);
    }
    chkBestMatch = new QCheckBox("Take the Best Match", SSFrame1);
    chkMissing = new QCheckBox("Missing Data Replaced by Registry Database", SSFrame1);
    chkCreate = new QCheckBox("Create New Structures for Un-Matched Patients", SSFrame1);
    chkNA = new QCheckBox("Move Non-Analytical Abstracts", SSFrame1);
    chkNA->setChecked(true);
    for (QCheckBox* box : {chkBestMatch, chkMissing, chkCreate, chkNA})
        advanced->addWidget(box);
    auto* SSFrame3 = new QGroupBox("Tumor Match Options", SSFrame1);
    auto* tumour = new QVBoxLayout(SSFrame3);
    optTumor[0] = new QRadioButton("Exact Match", SSFrame3);
    optTumor[1] = new QRadioButton("Inexact Match", SSFrame3);
    // Exact match is the default; entries() reports any other state as inexact.
    optTumor[0]->setChecked(true);
    chkTumor = new QCheckBox("Move Matched Tumors to Pending", SSFrame3);
    chkTumor->setChecked(true);
    tumour->addWidget(optTumor[0]);
    tumour->addWidget(optTumor[1]);
    tumour->addWidget(chkTumor);
    advanced->addWidget(SSFrame3);

    auto* SSFrame2 = new QGroupBox("Merge Statistics", this);
    auto* stats = new QVBoxLayout(SSFrame2);
    lblNewCases = framed(SSFrame2);
    lblPatMerged = framed(SSFrame2);
    lblMedMerged = framed(SSFrame2);
    lblMedPend = framed(SSFrame2);
    lblAbsPend = framed(SSFrame2);
    const std::pair<const char*, QLabel*> statLabels[] = {
        {"Total New Cases Created:", lblNewCases},
        {"Total Demographic Summaries Merged:", lblPatMerged},
        {"Total Medical Summaries Merged:", lblMedMerged},
        {"Total New Medical Summaries Moved to Pending:", lblMedPend},
        {"Total Pending Abstracts Created:", lblAbsPend}};
    for (const auto& [caption, label] : statLabels) {
        stats->addWidget(new QLabel(caption, SSFrame2));
        stats->addWidget(label);
    }
    stats->addStretch();

    pnlStatus = new QLabel(this);
    pnlStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {cmdSource, cmdMerge, cmdHelp, cmdClose})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* centre = new QVBoxLayout;
    centre->addLayout(fields);
    centre->addWidget(SSFrame1);
    auto* top = new QHBoxLayout;
    top->addLayout(buttons);
    top->addLayout(centre, 1);
    top->addWidget(SSFrame2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pnlStatus);
    setStyleSheet("QDialog { background: lightgray; }");

    // Merge stays disabled until a source is chosen.
    cmdMerge->setEnabled(false);
    // setChecked does not emit clicked, so the first type's box states are applied directly here.
    optMatchType[0]->setChecked(true);
    applyMatchType(0);

    for (int i = 0; i < 3; ++i)
        connect(optMatchType[i], &QRadioButton::clicked, this, [this, i] { applyMatchType(i); });
    connect(cmdSource, &QPushButton::clicked, this, core::Guarded("cmdSource_Click", [this] {
                // The earlier source is cleared before the picker opens. Merge is enabled
                // afterwards only when the picker left a path in the label.
                lblSourceDB->clear();
                frmSrcDB picker(*this);
                ui::ScopedWindow registered(&picker, "frmSrcDB");
                runPicker()(picker);
                QApplication::processEvents();
                if (!lblSourceDB->text().isEmpty())
                    cmdMerge->setEnabled(true);
            }));
    connect(cmdHelp, &QPushButton::clicked, this, [] { ui::HelpService::open(5032); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

void frmDBMerge::applyMatchType(int index)
{
    const MatchTypeBoxes b = BoxesForMatchType(index);
    chkBestMatch->setChecked(b.bestMatchChecked);
    chkBestMatch->setEnabled(b.bestMatchEnabled);
    chkMissing->setChecked(b.missingChecked);
    chkMissing->setEnabled(b.missingEnabled);
    chkCreate->setChecked(b.createChecked);
    chkCreate->setEnabled(b.createEnabled);
}

MergeEntries frmDBMerge::entries() const
{
    MergeEntries e;
    e.source = lblSourceDB->text();
    e.title = txtTitle->text();
    e.cutOff = txtCutOff->text();
    // The first checked of the first two buttons gives 0 or 1; otherwise the type is 2.
    e.matchType = optMatchType[0]->isChecked() ? 0 : optMatchType[1]->isChecked() ? 1 : 2;
    e.takeBestMatch = chkBestMatch->isChecked();
    e.missingFromRegistry = chkMissing->isChecked();
    e.createNewStructures = chkCreate->isChecked();
    e.tumorsToPending = chkTumor->isChecked();
    e.inexactTumorMatch = !optTumor[0]->isChecked();
    return e;
}

// The title and cut-off entries are left as typed.
void frmDBMerge::ClearMergeStatistics()
{
    for (QLabel* l : {lblPatMerged, lblAbsPend, lblTotal, lblNewCases, lblMedPend, lblMedMerged})
        l->clear();
}

void frmDBMerge::Open(QWidget* owner)
{
    ui::Prompter& prompter = ui::prompter();
    if (!RequireAdminRight(prompter, "You do not have authorization to use the Database Merge facility. [ADMIN]"))
        return;
    const QString user = core::coreState().gstrLogonUserID;
    // The database stays held for exclusive use while the window is open.
    if (!core::TakeExclusiveUse(user)) {
        // Refused: nothing has been taken, so the window is not built and nothing needs releasing.
        prompter.msgBox(QString("Database is not opened for exclusive use.  Merge Database is not allowed ") +
                            "until the database is opened for exclusive use." + "\n\n" +
                            "Please select Database Location from the File menu to open the database for exclusive use.",
                        ui::Buttons::OK, ui::Icon::Critical, "Merge Database");
        return;
    }
    // The window and its picker wait for the administrator as a question does: the idle log-out
    // waits until it is closed, and the database is given back here or by the program's closing.
    struct Release {
        ui::Prompter& prompter;
        QString user;
        // A release that fails is reported (the administration can clear the mark), never thrown
        // out of the window's closing.
        ~Release()
        {
            const auto& s = core::coreState();
            // The release is skipped only when the program is closing and the main connection is
            // absent or closed. A closing program whose main connection is still open still
            // releases here.
            if (s.gblnClosing && !(s.gconMain && s.gconMain->isOpen()))
                return; // the program's closing has given it back with the user's other marks
            core::RunGuarded(prompter, "Form_Unload", [this] { core::ReleaseExclusiveUse(user); });
        }
    } release{prompter, user};
    // Declared after release, the window and its registration are destroyed first, so exclusive
    // use is given back only after the window is gone.
    frmDBMerge w(prompter, owner);
    ui::ScopedWindow registered(&w, "frmDBMerge");
    // A log-out while the question waited has closed the program's windows: none opens now.
    if (!CloseOtherWindows(ui::WindowRegistry::instance(), prompter) || core::coreState().gblnClosing)
        return;
    // Each return after release was built, including this one, ends with release giving back
    // exclusive use as described above.
    ui::execQuestion(w);
}

// --- frmSrcDB ----------------------------------------------------------------------------------

frmSrcDB::frmSrcDB(frmDBMerge& merge, const QString& folder)
    : QDialog(&merge), m_merge(merge), m_picker(folder)
{
    // The picker starts in the folder the constructor received.
    setObjectName("frmSrcDB");
    setWindowTitle("Select Source Database");
    fileDB = new QListWidget(this);
    cmbFileType = new QComboBox(this);
    cmbFileType->addItems(SourcePicker::FileTypes());
    cmbFileType->setCurrentIndex(0);
    lblDir = new QLabel(this);
    lblDir->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblDir->setStyleSheet("background: white");
    lblDir->setWordWrap(true);
    dirDB = new QListWidget(this);
    drvDB = new QComboBox(this);
    drvDB->addItems(SourcePicker::drives());
    cmdClose = new QPushButton("&Cancel", this);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Source Database File Name:", this));
    left->addWidget(fileDB, 1);
    left->addWidget(cmbFileType);
    auto* right = new QVBoxLayout;
    right->addWidget(lblDir);
    right->addWidget(dirDB, 1);
    right->addWidget(drvDB);
    auto* close = new QHBoxLayout;
    close->addStretch();
    close->addWidget(cmdClose);
    right->addLayout(close);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);
    resize(560, 360);

    // Only a choice by the user fires this; the file list is rebuilt for the new type.
    connect(cmbFileType, &QComboBox::activated, this, [this](int index) {
        m_picker.setFileType(index);
        refresh();
    });
    connect(dirDB, &QListWidget::itemActivated, this, core::Guarded("dirDB_Change", [this] {
                // The entry's text, ".." included, is joined onto the current folder; for example,
                // "/data/reg" with ".." gives "/data/reg/..".
                if (const QListWidgetItem* item = dirDB->currentItem())
                    changeFolder(QDir(m_picker.folder()).absoluteFilePath(item->text()));
            }));
    connect(drvDB, &QComboBox::activated, this,
            core::Guarded("drvDB_Change", [this] { changeDrive(drvDB->currentText()); }));
    connect(fileDB, &QListWidget::itemDoubleClicked, this, core::Guarded("fileDB_DblClick", [this] {
                chooseFile(fileDB->currentItem());
            }));
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    refresh();
}

// Rebuilds the folder label, the file list and the subfolder list from the picker. ".." is offered
// only when the current folder is not a volume root.
void frmSrcDB::refresh()
{
    lblDir->setText(QDir::toNativeSeparators(m_picker.folder()));
    fileDB->clear();
    fileDB->addItems(m_picker.files());
    dirDB->clear();
    if (!QDir(m_picker.folder()).isRoot())
        dirDB->addItem("..");
    dirDB->addItems(m_picker.subfolders());
    // When no drive entry matches the folder's root, findText gives -1, and no drive is shown as
    // selected.
    drvDB->setCurrentIndex(drvDB->findText(driveOf(m_picker.folder())));
}

void frmSrcDB::changeFolder(const QString& folder)
{
    // If the picker refuses the folder, the folder, the lists and any chosen source all stay as
    // they were.
    if (m_picker.setFolder(folder)) {
        m_merge.lblSourceDB->clear();
        refresh();
    }
}

void frmSrcDB::changeDrive(const QString& root)
{
    // The chosen source is withdrawn even when the new drive turns out to be unreadable.
    m_merge.lblSourceDB->clear();
    if (!m_picker.setFolder(root)) {
        m_merge.prompter().msgBox("Cannot read drive " + root, ui::Buttons::OK, ui::Icon::Critical, "Database Drive");
        // Falls back to the root of the volume that holds the process's current directory. The
        // lists are refreshed either way.
        m_picker.setFolder(driveOf(QDir::currentPath()));
    }
    refresh();
}

void frmSrcDB::chooseFile(QListWidgetItem* item)
{
    if (!item)
        return;
    // The registry database file and the prompter go to the picker's choice. When it returns no
    // path, this window stays open for another pick.
    if (const auto path = m_picker.choose(item->text(), m_merge.registryFile(), m_merge.prompter())) {
        m_merge.lblSourceDB->setText(QDir::toNativeSeparators(*path));
        m_merge.cmdMerge->setEnabled(true);
        // Closing with accept lets the Source handler find a non-empty label once the picker
        // returns.
        accept();
    }
}

} // namespace quendle::admin

/*
 * Builds the non-modal Export Data dialog and, on Ok, writes the registry to a file the user
 * names. The constructor puts three scope radio buttons in one button group. The Include
 * checkboxes sit under Abstracts only and the record type buttons sit under Consolidated cases
 * only, and clicking either kind of sub-option selects its scope. exportData asks for a path, asks
 * about an existing file itself, then hands the work to DataExport, whose progress callback feeds
 * a wait box. Show reuses the dialog it made while that dialog still exists.
 */
#include "main/extracts/frmDataExport.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/extracts/frmExtractParams.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quendle::extracts {

frmDataExport::frmDataExport(ui::Prompter& prompter, std::shared_ptr<db::Connection> main,
                             std::shared_ptr<const dataobjects::NAACCRInfo> layout, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_prompter(prompter)
    , m_main(std::move(main))
    , m_layout(std::move(layout))
{
    setObjectName(QStringLiteral("frmDataExport"));
    setWindowTitle(QStringLiteral("Export Data"));
    setModal(false);
    // Closing destroys the dialog, which nulls the QPointer in Show so the next Show builds a
    // fresh one; the destructor also takes it out of the window registry.
    setAttribute(Qt::WA_DeleteOnClose);
    // Returns the button so that making it and bolding it fit one expression; only the three scope
    // buttons are bolded, which sets them apart from their sub-options.
    auto bold = [](QRadioButton* b) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        return b;
    };
    auto* frame1 = new QGroupBox(this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    optAbstractsOnly = bold(new QRadioButton(QStringLiteral("Abstracts only"), frame1));
    optAbstractsOnly->setObjectName(QStringLiteral("optAbstractsOnly"));
    auto* frame2 = new QGroupBox(QStringLiteral("Include"), frame1);
    frame2->setObjectName(QStringLiteral("Frame2"));
    chkPending = new QCheckBox(QStringLiteral("Pending abstracts"), frame2);
    chkPending->setObjectName(QStringLiteral("chkPending"));
    chkVoids = new QCheckBox(QStringLiteral("Void abstracts"), frame2);
    chkVoids->setObjectName(QStringLiteral("chkVoids"));
    optConsolidatedOnly = bold(new QRadioButton(QStringLiteral("Consolidated cases only"), frame1));
    optConsolidatedOnly->setObjectName(QStringLiteral("optConsolidatedOnly"));
    auto* frame3 = new QGroupBox(QStringLiteral("Output record type"), frame1);
    frame3->setObjectName(QStringLiteral("Frame3"));
    optTypeA = new QRadioButton(QStringLiteral("Record Type A"), frame3);
    optTypeA->setObjectName(QStringLiteral("optTypeA"));
    optTypeC = new QRadioButton(QStringLiteral("Record Type C"), frame3);
    optTypeC->setObjectName(QStringLiteral("optTypeC"));
    // exportData maps an unchecked Type C to 1 as well, so with neither button checked the
    // consolidated export would still write type 1.
    optTypeA->setChecked(true);
    optAbstractsAndConsolidated = bold(new QRadioButton(QStringLiteral("Consolidated cases and abstracts"), frame1));
    optAbstractsAndConsolidated->setObjectName(QStringLiteral("optAbstractsAndConsolidated"));
    optAbstractsAndConsolidated->setEnabled(false);
    // None of the three scopes is checked at start, so Ok before a choice still asks for the file,
    // but neither export branch in exportData runs.
    auto* scope = new QButtonGroup(this);
    scope->addButton(optAbstractsOnly);
    scope->addButton(optConsolidatedOnly);
    scope->addButton(optAbstractsAndConsolidated);
    cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* include = new QVBoxLayout(frame2);
    include->addWidget(chkPending);
    include->addWidget(chkVoids);
    auto* types = new QVBoxLayout(frame3);
    types->addWidget(optTypeA);
    types->addWidget(optTypeC);
    auto* scopes = new QVBoxLayout(frame1);
    scopes->addWidget(optAbstractsOnly);
    scopes->addWidget(frame2);
    scopes->addWidget(optConsolidatedOnly);
    scopes->addWidget(frame3);
    scopes->addWidget(optAbstractsAndConsolidated);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->addWidget(frame1);
    layoutBox->addLayout(buttons);

    // The checkboxes only matter for Abstracts only, so touching one selects that scope for the
    // user.
    for (QCheckBox* c : {chkPending, chkVoids})
        connect(c, &QCheckBox::clicked, this, [this] { optAbstractsOnly->setChecked(true); });
    // Likewise the record type only matters for Consolidated cases only.
    for (QRadioButton* o : {optTypeA, optTypeC})
        connect(o, &QRadioButton::clicked, this, [this] { optConsolidatedOnly->setChecked(true); });
    connect(cmdOk, &QPushButton::clicked, this, core::Guarded(QStringLiteral("frmDataExport.cmdOk"), [this] { exportData(); }));
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::close);
    // Registered under the same name as its object name; the destructor removes it.
    ui::WindowRegistry::instance().add(this, QStringLiteral("frmDataExport"));
}

frmDataExport::~frmDataExport()
{
    ui::WindowRegistry::instance().remove(this);
}

frmDataExport* frmDataExport::Show()
{
    // A QPointer turns null once the dialog is deleted, which WA_DeleteOnClose does on close, so a
    // closed dialog is never reused.
    static QPointer<frmDataExport> open;
    if (!open) {
        const core::CoreState& state = core::coreState();
        // A new dialog takes the core state's current main connection and layout, and the window
        // active at this moment as its owner.
        open = new frmDataExport(ui::prompter(), state.gconMain, state.gobjLayout, QApplication::activeWindow());
    }
    open->show();
    open->raise();
    return open;
}

void frmDataExport::exportData()
{
    // The guard lives for the whole call, so the file prompt, the overwrite question and the
    // export all count as one long job.
    core::LongJobGuard job;
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Kind::Save;
    request.confirmOverwrite = false; // asked below, in the program's words
    const QString path = m_prompter.saveFileName(request);
    if (path.isEmpty())
        return;
    // Yes only agrees to the replacing: the old file stays until the new one is written whole.
    if (QFile::exists(path) &&
        m_prompter.msgBox(path + QStringLiteral(" already exists. Do you want to overwrite it?"), ui::Buttons::YesNo,
                          ui::Icon::None, QStringLiteral("Quendle")) != ui::Answer::Yes)
        return;
    // Declared before exporter, so it is destroyed after exporter and outlives the callback that
    // holds a reference to it.
    frmWaitMsg wait(this);
    DataExport exporter(m_prompter, *m_main, *m_layout,
                        [&wait](const QString& label, int percent) { wait.showProgress(label, percent); });
    // The chosen scope picks the export; for consolidated cases Type C passes 2 and Type A passes
    // 1.
    if (optAbstractsOnly->isChecked())
        exporter.ExportAbstractsEx(path, ExportStatusCondition(chkPending->isChecked(), chkVoids->isChecked()));
    else if (optConsolidatedOnly->isChecked())
        exporter.ExportCasesEx(path, optTypeC->isChecked() ? 2 : 1);
}

} // namespace quendle::extracts

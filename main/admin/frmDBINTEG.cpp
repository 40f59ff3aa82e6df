/*
 * Builds the integrity-check dialog and runs one check from it. Open checks the administrator
 * right, opens the main connection and shows the dialog modally while it is registered.
 * cmdRunCheck_Click runs IntegrityCheck, whose status and progress callbacks update the status
 * panel and the count boxes and repaint them during the run. A finished run writes the report to
 * the application folder and enables View/Print Reports. A failure while running or writing
 * arrives as an IntegrityFailure, and its partial results stay on screen.
 */
#include "main/admin/frmDBINTEG.h"

#include "main/admin/AdminAccess.h"
#include "main/core/ActionGuard.h"
#include "main/core/Configuration.h"
#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "main/core/TerminationSignals.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace quendle::admin {

namespace {
// The boxes only display counts, so they are read-only and right-aligned like numbers.
QLineEdit* countBox(QWidget* owner)
{
    auto* b = new QLineEdit(owner);
    b->setReadOnly(true);
    b->setAlignment(Qt::AlignRight);
    return b;
}

// A group box whose first row is the underlined heading, followed by one label and box row per
// pair, in the given order.
QGroupBox* frame(QWidget* owner, const QString& caption, const QString& heading,
                 std::initializer_list<std::pair<const char*, QLineEdit*>> rows)
{
    auto* box = new QGroupBox(caption, owner);
    auto* form = new QFormLayout(box);
    auto* head = new QLabel("<u>" + heading + "</u>", box);
    form->addRow(head);
    for (const auto& [label, edit] : rows)
        form->addRow(label, edit);
    return box;
}

// Repaints the panels during the long run without handling clicks or typing, because user input
// events are excluded.
void repaintNow()
{
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
} // namespace

frmDBINTEG::frmDBINTEG(db::Connection& main, ui::Prompter& prompter, QWidget* owner)
    : QDialog(owner), m_main(main), m_prompter(prompter)
{
    setObjectName("frmDBINTEG");
    setWindowTitle("Quendle    Database Integrity Check");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // All ten count boxes must exist before the layout below, because frame() places them by
    // pointer.
    for (QLineEdit** b : {&txtPatients, &txtCancers, &txtAbstracts, &txtPatCan, &txtCanPat, &txtCanAbs, &txtAbsCan,
                          &txtPatOrphs, &txtCanOrphs, &txtAbsOrphs})
        *b = countBox(this);
    // The orphan boxes start at 0, while the other count boxes start empty.
    for (QLineEdit* b : {txtPatOrphs, txtCanOrphs, txtAbsOrphs})
        b->setText("0");
    auto* top = new QHBoxLayout;
    top->addWidget(frame(this, "Data", "Records", {{"Patients", txtPatients}, {"Cancers", txtCancers}, {"Abstracts", txtAbstracts}}));
    top->addWidget(frame(this, "Process", "Links",
                         {{"Patient -> Cancer", txtPatCan}, {"Cancer -> Patient", txtCanPat},
                          {"Cancer -> Abstract", txtCanAbs}, {"Abstract -> Cancer", txtAbsCan}}));
    top->addWidget(frame(this, "Results", "Orphans", {{"Patients", txtPatOrphs}, {"Cancers", txtCanOrphs}, {"Abstracts", txtAbsOrphs}}));
    auto* orphansFrame = new QGroupBox("Orphans", this);
    orphans = new QStringListModel(this);
    lstOrphans = new QListView(orphansFrame);
    lstOrphans->setModel(orphans);
    lstOrphans->setUniformItemSizes(true); // long lists stay quick
    (new QVBoxLayout(orphansFrame))->addWidget(lstOrphans);
    cmdRunCheck = new QPushButton("&Run Check", this);
    cmdViewReport = new QPushButton("&View/Print Reports", this);
    cmdExit = new QPushButton("&Close", this);
    SSPanel1 = new QLabel("Ready", this);
    SSPanel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {cmdRunCheck, cmdViewReport, cmdExit})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(orphansFrame, 1);
    layout->addLayout(buttons);
    layout->addWidget(SSPanel1);
    resize(720, 480);

    connect(cmdRunCheck, &QPushButton::clicked, this, core::Guarded("cmdRunCheck_Click", [this] { cmdRunCheck_Click(); }));
    // Opens the report file at the application path in the text editor. A run disables this button
    // and enables it again only after it writes the report.
    connect(cmdViewReport, &QPushButton::clicked, this, core::Guarded("cmdViewReport_Click", [] {
                core::RunNotepad(IntegrityReportPath(core::coreState().gstrAppPath));
            }));
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);
    core::CenterForm(this);
}

void frmDBINTEG::Open(QWidget* owner)
{
    // A refusal ends here, before any connection is opened or the window is built.
    if (!RequireAdminRight(ui::prompter(), "You do not have authorization to use the Relational Integrity Check. [ADMIN]"))
        return;
    db::Connection& c = OpenConnection(core::coreState().gconMain);
    frmDBINTEG w(c, ui::prompter(), owner);
    ui::ScopedWindow registered(&w, "frmDBINTEG");
    ui::execQuestion(w);
}

void frmDBINTEG::showResult(const IntegrityResult& r)
{
    txtPatients->setText(QString::number(r.patients));
    txtCancers->setText(QString::number(r.cancers));
    txtAbstracts->setText(QString::number(r.abstracts));
    txtPatCan->setText(QString::number(r.patientToCancer));
    txtCanPat->setText(QString::number(r.cancerToPatient));
    txtCanAbs->setText(QString::number(r.cancerToAbstract));
    txtAbsCan->setText(QString::number(r.abstractToCancer));
    txtPatOrphs->setText(QString::number(r.patientOrphans));
    txtCanOrphs->setText(QString::number(r.cancerOrphans));
    txtAbsOrphs->setText(QString::number(r.abstractOrphans));
}

bool frmDBINTEG::cmdRunCheck_Click()
{
    // The guard covers the whole click, including the refusal below.
    core::LongJobGuard job;
    // The right is checked again on each run, not only when the window opened.
    if (!HasAdminRight()) {
        m_prompter.msgBox("You do not have authorization to use the Relational Integrity Check. [ADMIN]", ui::Buttons::OK,
                          ui::Icon::Critical, "Access Denied");
        return false;
    }
    // The previous run's orphans are cleared and the report button is disabled before starting, so
    // a stopped or failed run leaves the button off.
    orphans->setStringList({});
    cmdViewReport->setEnabled(false);
    ui::HourglassGuard hourglass;
    const QString folder = core::coreState().gstrAppPath;
    IntegrityCheck check(m_main, folder);
    check.setStatus([this](const QString& text) {
        SSPanel1->setText(text);
        repaintNow();
    });
    check.setProgress([this](const IntegrityResult& r) {
        showResult(r);
        repaintNow();
    });
    // The program is ending: the check stops, its report unwritten.
    check.setStopRequested(core::StopRequested);
    try {
        const IntegrityResult r = check.run();
        showResult(r);
        orphans->setStringList(r.orphans);
        // A stopped run keeps its counts and orphans on screen but writes no report and returns
        // false.
        if (r.stopped) {
            SSPanel1->setText("Integrity check was stopped.");
            return false;
        }
        try {
            // The report carries the results, the database name and the time of writing.
            WriteIntegrityReport(folder, r, m_main.databaseName(), QDateTime::currentDateTime());
        } catch (const AppError& e) {
            // A write error is rethrown as an IntegrityFailure that carries the full result. The
            // handler below then shows it like a run failure, with the error's description
            // followed by its number in parentheses.
            throw IntegrityFailure{"Error occurred while running integrity check.\n" + e.description() + "(" +
                                       QString::number(e.number()) + ")",
                                   r};
        }
    } catch (const IntegrityFailure& f) {
        // What the run found until it failed stays on screen.
        showResult(f.sofar);
        orphans->setStringList(f.sofar.orphans);
        // The hourglass ends before the message box, so the pointer is normal while the message
        // waits.
        hourglass.end();
        m_prompter.msgBox(f.message, ui::Buttons::OK, ui::Icon::Critical, "Quendle");
        return false;
    }
    // Only a run that finished and wrote its report reaches this point and enables viewing.
    cmdViewReport->setEnabled(true);
    hourglass.end();
    SSPanel1->setText("Integrity check is finished.");
    return true;
}

} // namespace quendle::admin

#include "main/reports/frmFrequency.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/TerminationSignals.h"
#include "main/core/Today.h"
#include "main/reports/FrequencyReport.h"
#include "main/reports/ReportDatabase.h"
#include "main/reports/ReportViewer.h"
#include "main/reports/WindowParts.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenConnection.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendle::reports {

frmWaitMsg::frmWaitMsg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName("frmWaitMsg");
    auto* layout = new QVBoxLayout(this);
    lblMsg = new QLabel(this);
    lblMsg->setObjectName("lblMsg");
    QFont f = lblMsg->font();
    f.setBold(true);
    lblMsg->setFont(f);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    layout->addWidget(lblMsg);
    layout->addWidget(ProgressBar1);
    setFixedSize(254, 99);
    // Its steps let window events run: a run that shows it holds the idle log-out off.
    core::LongJobWhileShown(this);
}

void frmWaitMsg::setProgress(const QString& message, int percent)
{
    lblMsg->setText(message);
    ProgressBar1->setValue(percent);
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

frmFrequency::frmFrequency(ui::Prompter& prompter, QWidget* parent) : QDialog(parent), m_prompter(prompter)
{
    setUpReportDialog(this, "frmFrequency", "Frequency Report");
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel("Please select a state for computing the county frequency", this);
    prompt->setObjectName("Label1");
    prompt->setWordWrap(true);
    layout->addWidget(prompt);
    lstStates = new QListWidget(this);
    lstStates->setObjectName("lstStates");
    lstStates->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(lstStates);
    chkZeroSuppress = new QCheckBox("Suppress counties with no cases", this);
    chkZeroSuppress->setObjectName("chkZeroSuppress");
    layout->addWidget(chkZeroSuppress);
    cmdOk = namedButton(this, "cmdOk", "&Ok");
    cmdCancel = namedButton(this, "cmdCancel", "&Cancel");
    layout->addLayout(buttonRow(cmdOk, cmdCancel));
    resize(288, 280);
    connect(cmdOk, &QPushButton::clicked, this, core::Guarded("cmdOk_Click", [this] { cmdOk_Click(); }));
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmFrequency::Form_Load()
{
    lstStates->clear();
    lstStates->addItems(readStateLines(db::openConnection(core::coreState().gconCatvals, "Quendle")));
}

void frmFrequency::cmdOk_Click()
{
    QListWidgetItem* item = lstStates->currentItem();
    if (!item || !item->isSelected()) {
        m_prompter.msgBox("Please select a state for computing county frequency", ui::Buttons::OK, ui::Icon::None,
                          "Quendle");
        return;
    }
    ComputeFrequencies(item->text().section(u'\t', 0, 0));
}

void frmFrequency::ComputeFrequencies(const QString& state)
{
    // The run paints its wait box inside its transaction on the report database and tells its
    // failure: the idle log-out waits for its end.
    core::LongJobGuard job;
    ui::HourglassGuard hourglass;
    const auto& s = core::coreState();
    if (!m_wait)
        m_wait = new frmWaitMsg(this);
    // The wait box goes on every way out, after a failure's box.
    struct HideWait {
        frmWaitMsg* box;
        ~HideWait() { box->hide(); }
    } hideWait{m_wait};
    try {
        // The run's own hold on the connections: nothing can free them under it.
        const std::shared_ptr<db::Connection> main = s.gconMain;
        const std::shared_ptr<db::Connection> catvals = s.gconCatvals;
        if (!main || !main->isOpen() || !catvals || !catvals->isOpen())
            throw AppError(errnum::ObjectClosed, "Quendle", "Operation is not allowed when the object is closed.");
        const std::shared_ptr<db::Connection> reports = reportConnection();
        m_wait->show();
        FrequencyOptions o;
        o.state = state;
        o.currentYear = core::Today().year();
        o.zeroSuppress = chkZeroSuppress->isChecked();
        reports::ComputeFrequencies(*main, *catvals, *reports, o, [this](const QString& message, int percent) {
            m_wait->setProgress(message, percent);
            // A termination stops the run at its next step; its writes are undone.
            core::StopPoint();
        });
        const report::ReportDefinition r = bindFrequencyReport(readFrequencyRows(*reports), o.currentYear, s.gstrRegistryName);
        m_wait->hide();
        hourglass.end();
        // Nobody is left to read it: the program is ending.
        if (core::StopRequested())
            return;
        // One preview at a time: the last run's goes.
        if (m_preview)
            m_preview->close();
        m_preview = reportViewer()(r, this, report::PreviewMode::Modeless);
    } catch (const AppError& e) {
        m_prompter.msgBox("Error occurred while computing frequencies. \n Error Description: " + e.description() +
                              "\nError code: " + QString::number(e.number()),
                          ui::Buttons::OK, ui::Icon::Critical, "Quendle");
    }
}

} // namespace quendle::reports

/*
 * Provides the case search's short-lived notice dialog and the case-history pop-up menu. The
 * notice is a fixed-size dialog with one bold, centred line and a single-shot half-second timer
 * wired to accept. Once shown modally, it closes itself. flash reuses it for any text. The menu's
 * two actions run the handlers passed in, each wrapped by core::Guarded under its own name.
 * prepare hides the linkage entry before a patient grid's pop-up.
 */
#include "main/case_editor/CaseNotices.h"

#include "main/core/ActionGuard.h"
#include "platform/ui/Prompter.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace quendle::case_editor {

frmInstantMsgBox::frmInstantMsgBox(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName("frmInstantMsgBox");
    setWindowTitle("Quendle");
    lblMsg = new QLabel("Update Analytic cases only!");
    lblMsg->setObjectName("lblMsg");
    QFont bold = lblMsg->font();
    bold.setBold(true);
    lblMsg->setFont(bold);
    lblMsg->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMsg);
    setFixedSize(256, 80);
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    Timer1->setSingleShot(true);
    // Accepting ends a modal run, so the timer alone closes the notice.
    connect(Timer1, &QTimer::timeout, this, &QDialog::accept);
    Timer1->start();
}

void frmInstantMsgBox::flash(const QString& text, QWidget* owner)
{
    frmInstantMsgBox box(owner);
    box.lblMsg->setText(text);
    // start on a running timer restarts it, so the half second counts from here rather than from
    // construction.
    box.Timer1->start();
    ui::execQuestion(box, QDialog::Accepted);
}

CaseHistoryMenu::CaseHistoryMenu(std::function<void()> updates, std::function<void()> linkages, QWidget* parent)
    : QMenu("Case History", parent)
{
    setObjectName("mnuLogs");
    mnuUpdatesLog = addAction("Updates History");
    mnuLinkagesLog = addAction("Linkage History");
    connect(mnuUpdatesLog, &QAction::triggered, this, core::Guarded("mnuUpdatesLog_Click", std::move(updates)));
    connect(mnuLinkagesLog, &QAction::triggered, this, core::Guarded("mnuLinkagesLog_Click", std::move(linkages)));
}

void CaseHistoryMenu::prepare(const QString& slotKind)
{
    // Any kind other than "P" keeps the entry visible, not only "M" and "A".
    mnuLinkagesLog->setVisible(slotKind != "P");
}

} // namespace quendle::case_editor

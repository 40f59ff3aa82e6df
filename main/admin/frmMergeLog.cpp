/*
 * Shows what recorded merges did. The constructor lists each merge run with its id stored on the
 * item. Picking a run and a disposition type fills the results with case ids from
 * CasesByDisposition. Clicking a result, or pressing Enter in the PatientID box, asks
 * DescribeMergedCase for that case's text and shows it in the disposition panel. Each of these
 * actions needs a selected run first, and search also needs a type. Open checks the ADMIN right
 * before it builds the window on the main connection.
 */
#include "main/admin/frmMergeLog.h"

#include "main/admin/AdminAccess.h"
#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "main/core/Rights.h"
#include "main/shell/MdiChild.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/ListClick.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace quendle::admin {

frmMergeLog::frmMergeLog(db::Connection& main, ui::Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_main(main), m_prompter(prompter)
{
    setObjectName("frmMergeLog");
    setWindowTitle("Database Merge Log");
    lstMerge = new QListWidget(this);
    txtID = new QLineEdit(this);
    // Only digits and dots can be typed, but the box may still be empty, and the Enter handler
    // skips that case.
    txtID->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), txtID));
    optOld = new QRadioButton("Old PatientID", this);
    optNew = new QRadioButton("New PatientID", this);
    optOld->setChecked(true);
    lblDesc = new QLabel(this);
    lblDesc->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblDesc->setWordWrap(true);
    cboType = new QComboBox(this);
    lstResults = new QListWidget(this);
    cmdClose = new QPushButton("&Close", this);
    auto* idRow = new QHBoxLayout;
    idRow->addWidget(txtID);
    idRow->addWidget(optOld);
    idRow->addWidget(optNew);
    auto* form = new QFormLayout;
    form->addRow("Merge Titles:", lstMerge);
    form->addRow("PatientID:", idRow);
    form->addRow("Disposition:", lblDesc);
    form->addRow("Search Type:", cboType);
    form->addRow("Search Results:", lstResults);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto* close = new QHBoxLayout;
    close->addStretch();
    close->addWidget(cmdClose);
    layout->addLayout(close);
    // Key presses in the ID box pass through eventFilter first, which is where Enter is handled.
    txtID->installEventFilter(this);

    core::TickActivity();
    for (const MergeRun& run : MergeRuns(m_main)) {
        auto* item = new QListWidgetItem(run.title, lstMerge);
        // The run's id is stored under Qt::UserRole, and selectedRun reads it back from there.
        item->setData(Qt::UserRole, qint64(run.id));
    }
    const char* types[] = {"Cases Replaced", "Cases Updated", "New Cases", "Pending Cases"};
    // Each type's data is its position plus one, so "Cases Replaced" is 1 and "Pending Cases" is
    // 4; search passes this number to CasesByDisposition.
    for (int i = 0; i < 4; ++i)
        cboType->addItem(types[i], i + 1);
    // No type is chosen at the start, so search does nothing until the user picks one.
    cboType->setCurrentIndex(-1);

    ui::onListClick(lstMerge, core::Guarded("lstMerge_Click", [this] { search(); }));
    // activated fires on a user's choice, even when the same type is picked again, so picking
    // again reruns the search.
    connect(cboType, &QComboBox::activated, this, core::Guarded("cboType_Click", [this] { search(); }));
    ui::onListClick(lstResults, core::Guarded("lstResults_Click", [this] {
                        const auto run = selectedRun();
                        const QListWidgetItem* item = lstResults->currentItem();
                        if (!run || !item)
                            return;
                        // An absent or empty description leaves the panel's previous text in
                        // place.
                        if (const auto text = DescribeMergedCase(m_main, m_prompter, *run, item->text());
                            text && !text->isEmpty())
                            lblDesc->setText(*text);
                    }));
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
}

void frmMergeLog::Open(QWidget* owner)
{
    if (!RequireAdminRight(ui::prompter(), "You do not have authorization to use the Database Merge Log facility. [ADMIN]"))
        return;
    db::Connection& c = OpenConnection(core::coreState().gconMain);
    auto* w = new frmMergeLog(c, ui::prompter());
    w->setAttribute(Qt::WA_DeleteOnClose);
    ui::WindowRegistry::instance().add(w, "frmMergeLog");
    // With a QMdiArea under the owner, the window becomes its MDI child; with no owner or no area,
    // it is shown on its own.
    if (auto* area = owner ? owner->findChild<QMdiArea*>() : nullptr)
        core::AddMdiChild(area, w)->show();
    else
        w->show();
}

std::optional<std::int64_t> frmMergeLog::selectedRun() const
{
    const QListWidgetItem* item = lstMerge->currentItem();
    // A current item that is not selected gives no run, so clearing the selection stops search and
    // the lookups.
    if (!item || !item->isSelected())
        return std::nullopt;
    return item->data(Qt::UserRole).toLongLong();
}

void frmMergeLog::search()
{
    const auto run = selectedRun();
    // The old results stay shown until both a run and a type are set.
    if (!run || cboType->currentIndex() < 0)
        return;
    lstResults->clear();
    // When the query returns no value, the list stays cleared.
    if (const auto ids = CasesByDisposition(m_main, m_prompter, *run, cboType->currentData().toInt()))
        for (std::int64_t id : *ids)
            lstResults->addItem(QString::number(id));
}

bool frmMergeLog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the ID box is always consumed, even when the box is empty or no run is selected, so
    // the key goes no further.
    if (watched == txtID && IsEnterKey(event)) {
        const auto run = selectedRun();
        if (!txtID->text().trimmed().isEmpty() && run) {
            core::RunGuarded(m_prompter, "txtID_KeyPress", [&] {
                // optNew decides whether the typed number is looked up as the new or the old
                // PatientID.
                const auto text = DescribeMergedCase(m_main, m_prompter, *run, txtID->text(), optNew->isChecked());
                if (text) {
                    // The results selection is cleared whenever the lookup returns a value, even
                    // an empty text that is not shown.
                    lstResults->clearSelection();
                    if (!text->isEmpty())
                        lblDesc->setText(*text);
                }
            });
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quendle::admin

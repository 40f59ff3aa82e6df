/*
 * Lists the critical fields an abstract leaves empty, one line for each entry that
 * MissingFieldLines gives, and reports whether the user chose Ignore. ShowMissingFields builds the
 * dialog from records::MissingField() and the loaded layout, runs it, and returns the flag, which
 * only the Ignore button changes.
 */
#include "main/projects/frmMissing.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/FieldHelpers.h"
#include "main/projects/CriticalFieldSelection.h"
#include "platform/error/AppError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendle::projects {

frmMissing::frmMissing(const std::vector<records::MissingFieldEntry>& entries, const dataobjects::NAACCRInfo& layout,
                       bool ignoreMissing, QWidget* owner)
    : QDialog(owner), m_ignore(ignoreMissing)
{
    setObjectName("frmMissing");
    setWindowTitle("Fields Missing");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    pnlAbstract = new QLabel("Critical Fields Missing for Current Abstract", this);
    pnlAbstract->setFrameShape(QFrame::Panel);
    pnlAbstract->setAlignment(Qt::AlignCenter);
    lstFields = new QListWidget(this);
    lstFields->setMinimumSize(360, 260);
    cmdClose = new QPushButton("&Close", this);
    cmdIgnore = new QPushButton("&Ignore", this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(pnlAbstract);
    v->addWidget(lstFields);
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(cmdClose);
    h->addWidget(cmdIgnore);
    h->addStretch();
    v->addLayout(h);
    core::SetListTabStops(lstFields, {60});
    connect(cmdClose, &QPushButton::clicked, this, core::Guarded("cmdClose_Click", [this] { close(); }));
    connect(cmdIgnore, &QPushButton::clicked, this, core::Guarded("cmdIgnore_Click", [this] {
                m_ignore = true;
                close();
            }));
    core::CenterForm(this);
    cmdClose->setFocus();

    // Lines are added one at a time, so a failure part-way leaves the earlier lines on show; after
    // the message the constructor returns before the pointer reset and the Ignore button's state
    // below.
    try {
        for (const auto& line : MissingFieldLines(entries, layout))
            (new QListWidgetItem(line.text, lstFields))->setData(Qt::UserRole, qint64(line.itemData));
    } catch (const AppError& e) {
        ui::prompter().msgBox("Error occurred while loading missing values form\r\nError: " + e.description() + "(" +
                                  QString::number(e.number()) + ")",
                              ui::Buttons::OK, ui::Icon::Critical, "Quendle");
        return;
    }
    ui::ShowDefaultPointer();
    // When the flag comes in true the list is only a display, and Ignore is disabled because
    // pressing it could change nothing.
    cmdIgnore->setEnabled(!m_ignore);
}

bool ShowMissingFields(bool ignoreMissing)
{
    const auto& layout = core::coreState().gobjLayout;
    // Raised before any window is built when no layout is loaded.
    if (!layout)
        throw AppError(errnum::ObjectNotSet, "frmMissing", "The record layout is not loaded.");
    frmMissing w(records::MissingField(), *layout, ignoreMissing, QApplication::activeWindow());
    // Its close box ignores nothing.
    ui::execQuestion(w);
    return w.ignoreMissing();
}

} // namespace quendle::projects

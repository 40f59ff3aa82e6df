/*
 * A modal dialog for editing hospitals. It has four boxes, a row of buttons and a sorted list
 * whose entries come from HospitalTable. Clicking an entry loads that row into the boxes through
 * HospitalTable::show. Add, Change and Delete pass the boxes' text to the table, then refill the
 * list and can select the code again. Find searches the list's current texts. An event filter on
 * the ID and name boxes trims them when focus leaves and allows only numbers in the ID box.
 */
#include "main/reference/frmHospital.h"

#include "main/admin/AdminAccess.h"
#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/DataServices.h"
#include "main/core/ErrorReporter.h"
#include "main/core/FieldHelpers.h"
#include "main/core/Rights.h"
#include "main/reference/FixedRecordFile.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/HelpService.h"
#include "platform/ui/ListClick.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendle::reference {

namespace {
// Where the code column starts at the least, in dialog units.
constexpr std::int32_t kCodeColumnStop = 160;
} // namespace

frmHospital::frmHospital(db::Connection& catvals, db::Connection& main, ui::Prompter& prompter, QWidget* owner)
    : QDialog(owner), m_table(catvals, main, core::DataServices(), prompter), m_prompter(prompter)
{
    setObjectName("frmHospital");
    setWindowTitle("Hospitals");
    txtID = new QLineEdit(this);
    // 15 matches the width of a stored, padded hospital code.
    txtID->setMaxLength(15);
    txtName = new QLineEdit(this);
    txtName->setMaxLength(40);
    txtContactName = new QLineEdit(this);
    txtContactName->setMaxLength(40);
    txtContactPhone = new QLineEdit(this);
    txtContactPhone->setMaxLength(13);
    auto* info = new QGroupBox("Hospital Information", this);
    auto* form = new QFormLayout(info);
    const auto row = [&](const char* label, QLineEdit* box, const char* note) {
        auto* line = new QHBoxLayout;
        line->addWidget(box);
        line->addWidget(new QLabel(note, info));
        form->addRow(label, line);
    };
    row("Hospital ID", txtID, "[15 digits or less]");
    row("Hospital Name", txtName, "[40 char or less]");
    row("Contact Name", txtContactName, "[35 char or less]");
    row("Contact Phone", txtContactPhone, "[13 digits or less]");
    cmdAdd = new QPushButton("&Add", this);
    cmdEdit = new QPushButton("C&hange Info.", this);
    cmdDelete = new QPushButton("&Delete", this);
    cmdFind = new QPushButton("&Find", this);
    cmdClear = new QPushButton("Clea&r", this);
    auto* cmdHelp = new QPushButton("Help", this);
    cmdCancel = new QPushButton("&Close", this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdAdd, cmdEdit, cmdDelete, cmdFind, cmdClear, cmdHelp, cmdCancel})
        buttons->addWidget(b);
    lstHosp = new QListWidget(this);
    // Each entry begins with the name, so the widget's own text sort also orders entries by name.
    lstHosp->setSortingEnabled(true);
    QFont bold = lstHosp->font();
    bold.setBold(true);
    lstHosp->setFont(bold);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addLayout(buttons);
    layout->addWidget(new QLabel("List of Current Hospitals:", this));
    layout->addWidget(lstHosp);
    resize(620, 480);
    // Only the ID and name boxes go through eventFilter; the contact boxes are neither trimmed nor
    // checked.
    for (QLineEdit* box : {txtID, txtName})
        box->installEventFilter(this);

    ui::onListClick(lstHosp, core::Guarded("lstHosp_Click", [this] { showSelected(); }));
    connect(cmdFind, &QPushButton::clicked, this, core::Guarded("cmdFind_Click", [this] {
                if (!core::AcceptsQueryText(m_prompter, "Hospitals", {txtID->text()}))
                    return;
                // Entries are copied in row order, so the index find returns is also the row in
                // lstHosp.
                QStringList entries;
                for (int i = 0; i < lstHosp->count(); ++i)
                    entries << lstHosp->item(i)->text();
                const int at = m_table.find(entries, txtID->text());
                if (at < 0)
                    return;
                lstHosp->setCurrentRow(at);
                showSelected();
                // Replaces whatever was typed with the code as the list entry shows it.
                txtID->setText(HospitalTable::entryCode(entries[at]));
            }));
    connect(cmdAdd, &QPushButton::clicked, this, core::Guarded("cmdAdd_Click", [this] {
                // Any message for a refused add comes from the table, which holds the same
                // prompter.
                if (!m_table.add(fields()))
                    return;
                offerRefresh("New hospital ID was successfully added.  Do you wish to refresh the hospital list?");
            }));
    connect(cmdEdit, &QPushButton::clicked, this, core::Guarded("cmdEdit_Click", [this] {
                if (!requireSelection())
                    return;
                if (m_prompter.msgBox("Only hospital name, contact person, and contact phone editing will be performed for "
                                      "the selected hospital code.",
                                      ui::Buttons::OKCancel, ui::Icon::Information, "Hospitals") != ui::Answer::OK)
                    return;
                switch (m_table.change(fields())) {
                case HospitalTable::Change::Saved:
                    offerRefresh("Editing was successful.  Do you wish to refresh the hospital list?");
                    return;
                case HospitalTable::Change::Changed:
                    // The list and the boxes show the hospital as stored now.
                    showAgain(txtID->text());
                    return;
                case HospitalTable::Change::Deleted:
                    // The row is gone, so only the list is refilled; the boxes keep their text.
                    fill();
                    return;
                case HospitalTable::Change::NotSaved:
                    return;
                }
            }));
    connect(cmdDelete, &QPushButton::clicked, this, core::Guarded("cmdDelete_Click", [this] {
                if (!requireSelection())
                    return;
                if (m_prompter.msgBox("Deletion is only allowed if there are no existing abstracts using Hospital Code  " +
                                          txtID->text() + ".\n\nPress Ok to begin deletion process.",
                                      ui::Buttons::OKCancel, ui::Icon::Information, "Delete Hospital") != ui::Answer::OK)
                    return;
                // The result is ignored: the list is refilled and the boxes cleared whether or not
                // the row was deleted.
                m_table.remove(txtID->text().trimmed());
                fill();
                clearFields();
            }));
    connect(cmdClear, &QPushButton::clicked, this, [this] {
        clearFields();
        lstHosp->clearSelection();
        // With no current item, hasSelection is false, so Change and Delete ask for a selection
        // again.
        lstHosp->setCurrentItem(nullptr);
        txtName->setFocus();
    });
    connect(cmdHelp, &QPushButton::clicked, this, [] { ui::HelpService::open(5015); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    core::CenterForm(this);
    fill();
}

void frmHospital::Open(QWidget* owner)
{
    ui::Prompter& p = ui::prompter();
    auto& s = core::coreState();
    if (!core::ValidateAccess(s.gstrUserID, core::kEditor, core::PrompterShow(p))) {
        p.msgBox("You do not have authorization to use the Hospital Information Update facility. [EDITOR/NAEDITOR]",
                 ui::Buttons::OK, ui::Icon::Critical, "Access Denied");
        return;
    }
    // The window uses the catvals and main connections; the table counts abstract use through
    // main.
    frmHospital w(admin::OpenConnection(s.gconCatvals), admin::OpenConnection(s.gconMain), p, owner);
    ui::ScopedWindow registered(&w, "frmHospital");
    ui::execQuestion(w);
}

void frmHospital::offerRefresh(const QString& question)
{
    if (m_prompter.msgBox(question, ui::Buttons::YesNo, ui::Icon::Information, "Edit Hospital") != ui::Answer::Yes)
        return;
    // Selects by the ID box's text, so after an add the new code is found once it is in the
    // refilled list.
    showAgain(txtID->text());
}

void frmHospital::showAgain(const QString& code)
{
    fill();
    // A blank code leaves the refilled list with nothing selected.
    if (!code.trimmed().isEmpty())
        selectCode(code);
}

bool frmHospital::requireSelection()
{
    if (hasSelection())
        return true;
    m_prompter.msgBox("Please select a hospital from the list first.", ui::Buttons::OK, ui::Icon::Critical, "Hospitals");
    return false;
}

void frmHospital::fill()
{
    lstHosp->clear();
    lstHosp->addItems(m_table.entries());
    // The codes stand in one column, right of the widest name (names run up to 50 characters).
    core::AlignListColumn(lstHosp, kCodeColumnStop);
}

bool frmHospital::hasSelection() const
{
    // A current item alone is not enough; it must also be selected.
    const QListWidgetItem* item = lstHosp->currentItem();
    return item && item->isSelected();
}

void frmHospital::selectCode(const QString& code)
{
    QStringList entries;
    for (int i = 0; i < lstHosp->count(); ++i)
        entries << lstHosp->item(i)->text();
    // Compares codes as numbers, so an ID typed as "007" finds the entry whose code is "7".
    const int at = HospitalTable::entryOfCode(entries, code);
    if (at < 0)
        return;
    lstHosp->setCurrentRow(at);
    showSelected();
}

void frmHospital::showSelected()
{
    if (!hasSelection())
        return;
    // Clearing first means a code that show cannot read leaves every box empty.
    clearFields();
    if (const auto f = m_table.show(HospitalTable::entryCode(lstHosp->currentItem()->text()))) {
        txtName->setText(f->name);
        txtID->setText(f->id);
        txtContactName->setText(f->contact);
        txtContactPhone->setText(f->phone);
    }
}

void frmHospital::clearFields()
{
    for (QLineEdit* box : {txtID, txtName, txtContactName, txtContactPhone})
        box->clear();
}

HospitalFields frmHospital::fields() const
{
    return {txtID->text(), txtName->text(), txtContactName->text(), txtContactPhone->text()};
}

bool frmHospital::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::FocusIn)
        core::HighlightField(box);
    if (box && event->type() == QEvent::FocusOut) {
        box->setText(box->text().trimmed());
        // The name box accepts any text. The ID box accepts a plain number; an empty ID gets no
        // message and stays highlighted.
        if (box == txtName || IsPlainNumber(box->text())) {
            core::UnhighlightField(box);
        } else if (!box->text().isEmpty()) {
            m_prompter.msgBox("Only numeric values are allowed.", ui::Buttons::OK, ui::Icon::Critical, "Hospital");
            // Sends focus back, so the user cannot leave the ID box while it holds text that is
            // not a number.
            box->setFocus();
        }
    }
    // The event always goes on to the base filter, so the box still handles its own focus change.
    return QDialog::eventFilter(watched, event);
}

} // namespace quendle::reference

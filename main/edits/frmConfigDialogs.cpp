/*
 * Builds three configuration dialogs: the save and open chooser, the removal chooser, and the
 * picker of the active EDITS configuration. The two choosers lay out the same name box, list and
 * button column and mirror m_chooser: activate fills its title, entries, selection and name text,
 * and OK hands the typed name back to it, closing the dialog only when it answers true. The save
 * chooser also calls m_chooser.cancel on any close that is not an accept. The picker fills its
 * list from core::BuildActiveEditsList before it is shown and passes the chosen entry's text to
 * ChooseActiveConfig.
 */
#include "main/edits/frmConfigDialogs.h"

#include "main/core/ActionGuard.h"
#include "main/core/FieldHelpers.h"
#include "main/edits/EditState.h"
#include "main/shell/Commands.h"
#include "platform/ui/ListClick.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowKeys.h"
#include "platform/ui/WindowRegistry.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace quendle::edits {

namespace {

// Every dialog here uses these flags: a dialog with a title bar, with a fixed size asked for.
const Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint;

// The list, name box and buttons that the save and removal dialogs share.
void layOutChooser(QDialog* dialog, QLabel* label, QLineEdit* name, QListWidget* list, QWidget* extra, QLabel* note,
                   QPushButton* ok, QPushButton* cancel)
{
    // The buttons form a column on the right, held at the top by the stretch; the left column gets
    // stretch factor 1, so it takes any extra width. extra is the make-default check box for the
    // save chooser and null for the removal one.
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(name);
    left->addWidget(list);
    if (extra)
        left->addWidget(extra);
    left->addWidget(note);
    auto* top = new QHBoxLayout(dialog);
    top->addLayout(left, 1);
    top->addLayout(buttons);
    // OK takes Enter, Cancel takes Escape.
    ui::setDefaultButton(ok);
    ui::setCancelButton(cancel);
}

// A click on an entry puts its name into the name box; a double-click also presses OK.
void wireChooser(QDialog* dialog, QListWidget* list, QLineEdit* name, QPushButton* ok, QPushButton* cancel,
                 const QString& place, std::function<void()> okAction)
{
    // The name box takes EntryName of the entry's text rather than the raw list text.
    ui::onListClick(list, [name](QListWidgetItem* item) { name->setText(EntryName(item->text())); });
    // A double-click fills the name box first, then clicks OK, so it runs the same guarded OK
    // action with the new name.
    QObject::connect(list, &QListWidget::itemDoubleClicked, dialog, [name, ok](QListWidgetItem* item) {
        name->setText(EntryName(item->text()));
        ok->click();
    });
    // OK's action is wrapped by core::Guarded under the given place name; Cancel only rejects,
    // which in the save chooser reaches done and so its cancel.
    QObject::connect(ok, &QPushButton::clicked, dialog, core::Guarded(place, std::move(okAction)));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

void fillList(QListWidget* list, const QStringList& entries, int selected)
{
    // Clearing first keeps a refill from adding to old entries; a negative selected index leaves
    // no current row.
    list->clear();
    list->addItems(entries);
    if (selected >= 0)
        list->setCurrentRow(selected);
}

} // namespace

frmSaveConfig::frmSaveConfig(ui::Prompter& prompter, db::Connection& main, QWidget* owner)
    : QDialog(owner, kDialogFlags), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmSaveConfig"));
    lblName = new QLabel(QStringLiteral("Configuration name:"), this);
    // This starting text is replaced by m_chooser.nameText once activate has run.
    ConfigName = new QLineEdit(QStringLiteral("Untitled"), this);
    ConfigName->setObjectName(QStringLiteral("ConfigName"));
    Configs = new QListWidget(this);
    Configs->setObjectName(QStringLiteral("Configs"));
    MakeDefault = new QCheckBox(QStringLiteral("Save as Default Configuration"), this);
    MakeDefault->setObjectName(QStringLiteral("MakeDefault"));
    lblNote = new QLabel(QStringLiteral("* Denotes default application configuration."), this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    layOutChooser(this, lblName, ConfigName, Configs, MakeDefault, lblNote, cmdOK, cmdCancel);

    // activate must run before any of m_chooser's fields are read into the controls below.
    m_chooser.activate(main);
    setWindowTitle(m_chooser.title);
    MakeDefault->setVisible(m_chooser.makeDefaultVisible);
    MakeDefault->setChecked(m_chooser.makeDefault);
    fillList(Configs, m_chooser.entries, m_chooser.selected);
    ConfigName->setText(m_chooser.nameText);

    wireChooser(this, Configs, ConfigName, cmdOK, cmdCancel, QStringLiteral("frmSaveConfig.cmdOK_Click"),
                [this] { cmdOK_Click(); });
}

void frmSaveConfig::cmdOK_Click()
{
    // The dialog closes only when the chooser accepts the name and the make-default choice; on
    // false it stays open for another try.
    if (m_chooser.ok(m_prompter, ConfigName->text(), MakeDefault->isChecked()))
        accept();
}

void frmSaveConfig::done(int result)
{
    // Cancel, Escape and closing the window all reach done with a result other than Accepted, so
    // each goes through m_chooser.cancel; an accept from cmdOK_Click skips it.
    if (result != Accepted)
        m_chooser.cancel();
    QDialog::done(result);
}

frmDelConfig::frmDelConfig(ui::Prompter& prompter, db::Connection& main, QWidget* owner)
    : QDialog(owner, kDialogFlags), m_prompter(prompter), m_main(main)
{
    setObjectName(QStringLiteral("frmDelConfig"));
    setWindowTitle(QStringLiteral("Remove Configuration"));
    lblName = new QLabel(QStringLiteral("Configuration name:"), this);
    ConfigName = new QLineEdit(this);
    ConfigName->setObjectName(QStringLiteral("ConfigName"));
    Configs = new QListWidget(this);
    Configs->setObjectName(QStringLiteral("Configs"));
    lblNote = new QLabel(QStringLiteral("* Denotes default application configuration."), this);
    cmdOK = new QPushButton(QStringLiteral("Remove"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // No extra control here, and no done override: closing without removing calls nothing on the
    // chooser.
    layOutChooser(this, lblName, ConfigName, Configs, nullptr, lblNote, cmdOK, cmdCancel);

    m_chooser.activate(main);
    fillList(Configs, m_chooser.entries, m_chooser.selected);
    ConfigName->setText(m_chooser.nameText);

    wireChooser(this, Configs, ConfigName, cmdOK, cmdCancel, QStringLiteral("frmDelConfig.cmdOK_Click"),
                [this] { cmdOK_Click(); });
}

void frmDelConfig::cmdOK_Click()
{
    // m_main is kept for this call, since removal needs the connection again, while the save
    // chooser uses it only in activate.
    if (m_chooser.remove(m_prompter, m_main, ConfigName->text()))
        accept();
}

frmActiveEdits::frmActiveEdits(QString gridKind, QWidget* owner)
    : QDialog(owner, kDialogFlags), m_gridKind(std::move(gridKind))
{
    setObjectName(QStringLiteral("frmActiveEdits"));
    setWindowTitle(QStringLiteral("Active EDITS Configuration"));
    lblChoose = new QLabel(QStringLiteral("Choose an EDITS Configuration to apply to the selected grid"), this);
    lstEditsConfigs = new QListWidget(this);
    lstEditsConfigs->setObjectName(QStringLiteral("lstEditsConfigs"));
    cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    ui::setDefaultButton(cmdOk);
    ui::setCancelButton(cmdCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblChoose);
    layout->addWidget(lstEditsConfigs);
    layout->addLayout(buttons);
    // Unlike the choosers, the list has no click or double-click handlers; OK reads whichever row
    // is current.
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmActiveEdits::fill(ui::Prompter& prompter)
{
    EditState& s = editState();
    // Whether the results window is open is read once, at filling time, and passed to the list
    // builder with the three configuration names.
    const bool resultsOpen = ui::WindowRegistry::instance().IsFormLoaded(QStringLiteral("frmEditResults"));
    const std::optional<core::ActiveEditsList> list = core::BuildActiveEditsList(
        prompter, resultsOpen, m_gridKind, s.gstrConfigName, s.gstrAbstractConfig, s.gstrConsolidatedConfig);
    // With no list, fill answers false and ShowActiveEdits returns without showing the dialog.
    if (!list)
        return false;
    fillList(lstEditsConfigs, list->items, list->selected);
    return true;
}

void frmActiveEdits::cmdOk_Click()
{
    const QListWidgetItem* item = lstEditsConfigs->currentItem();
    // With no current row an empty text is passed, and the dialog accepts either way.
    ChooseActiveConfig(m_gridKind, item ? item->text() : QString());
    accept();
}

void frmActiveEdits::ShowActiveEdits(ui::Prompter& prompter, const QString& gridKind, QWidget* owner)
{
    // The dialog lives on the stack for one modal run through execQuestion and is gone when this
    // returns.
    frmActiveEdits dialog(gridKind, owner);
    if (!dialog.fill(prompter))
        return;
    ui::execQuestion(dialog);
}

} // namespace quendle::edits

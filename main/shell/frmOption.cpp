/*
 * Lets the user set the registry name shown on reports. ShowModal fills the text box from
 * gstrRegistryName and runs the dialog modally. OK passes the typed text to ApplyRegistryName,
 * using the given settings or config::userSettings() when none were given, and then accepts.
 * Cancel rejects and changes nothing.
 */
#include "main/shell/frmOption.h"

#include "main/core/ActionGuard.h"
#include "main/core/Configuration.h"
#include "main/core/CoreState.h"
#include "platform/config/UserSettings.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendle::core {

void ApplyRegistryName(const QString& typed, config::UserSettings& settings)
{
    // Text that is blank after trimming is not saved; the name is reloaded from the settings
    // instead, so clearing the box restores the stored name. Other text is stored untrimmed, so "
    // Reg " keeps its spaces.
    if (!typed.trimmed().isEmpty()) {
        coreState().gstrRegistryName = typed;
        SaveRegistryName(settings, typed);
    } else {
        coreState().gstrRegistryName = ReadRegistryName(settings);
    }
}

frmOption::frmOption(QWidget* owner, config::UserSettings* settings)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_settings(settings)
{
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("Set up the Options for Reports"));

    auto* label = new QLabel(QStringLiteral("Registry Name:"), this);
    txtRegistryName = new QLineEdit(this);
    txtRegistryName->setObjectName(QStringLiteral("txtRegistryName"));
    label->setBuddy(txtRegistryName);
    cmdOk = new QPushButton(QStringLiteral("&OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(txtRegistryName, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // The window takes its size from the layout, with the text box held to a minimum width of 300.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    txtRegistryName->setMinimumWidth(300);

    // OK runs through Guarded under the name cmdOk_Click; Cancel is connected directly.
    connect(cmdOk, &QPushButton::clicked, this, Guarded(QStringLiteral("cmdOk_Click"), [this] { cmdOk_Click(); }));
    connect(cmdCancel, &QPushButton::clicked, this, &frmOption::cmdCancel_Click);
}

int frmOption::ShowModal(QWidget* owner, config::UserSettings* settings)
{
    frmOption dlg(owner, settings);
    ui::ScopedWindow registered(&dlg, QStringLiteral("frmOption"));
    dlg.txtRegistryName->setText(coreState().gstrRegistryName);
    return ui::execQuestion(dlg); // a dialog with an owner is centred on it
}

void frmOption::cmdOk_Click()
{
    // A null settings pointer falls back to config::userSettings().
    ApplyRegistryName(txtRegistryName->text(), m_settings ? *m_settings : config::userSettings());
    accept();
}

void frmOption::cmdCancel_Click()
{
    reject();
}

} // namespace quendle::core

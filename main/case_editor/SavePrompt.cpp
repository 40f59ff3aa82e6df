#include "main/case_editor/SavePrompt.h"

#include "platform/ui/Prompter.h"
#include "platform/ui/WindowKeys.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendle::case_editor {

SavePrompt::SavePrompt(QString& dialogText, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_dialogText(dialogText)
{
    setObjectName(QStringLiteral("frmSave"));
    setWindowTitle(QStringLiteral("Save Options"));
    lblMsg = new QLabel(m_dialogText, this);
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setStyleSheet(QStringLiteral("QLabel { color: red; background: white; font-family: Arial; font-size: 9.75pt; }"));
    cmdSave = new QPushButton(QStringLiteral("&Save Changes"), this);
    cmdCancel = new QPushButton(QStringLiteral("&Don't Save Changes"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMsg);
    layout->addWidget(cmdSave, 0, Qt::AlignHCenter);
    layout->addWidget(cmdCancel, 0, Qt::AlignHCenter);
    setFixedSize(280, 110);
    connect(cmdSave, &QPushButton::clicked, this, [this] {
        m_saveChanges = true;
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        m_saveChanges = false;
        reject();
    });
    // Its close box answers "don't save": a stray Escape is not taken for that answer.
    ui::setEscapeClosing(this, {});
}

void SavePrompt::done(int result)
{
    m_dialogText.clear();
    QDialog::done(result);
}

bool AskSaveChanges(QString& dialogText, QWidget* parent)
{
    SavePrompt prompt(dialogText, parent);
    // Nobody there to answer (a termination signal), before or while it is up: the prompt's close
    // box, which saves nothing.
    ui::execQuestion(prompt);
    return prompt.saveChanges();
}

} // namespace quendle::case_editor

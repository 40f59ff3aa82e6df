/*
 * Carries out the Prompter's questions with Qt's message boxes, input dialogs and file dialogs,
 * parented to the given widget or, when it is absent or destroyed, to the active window. Every
 * dialog is run through execQuestion, so when nobody is left to answer, a message box ends with
 * its cancelling button and the other dialogs end as rejected. showMessage turns the request's
 * button set into Qt standard buttons through buttonSpecs and turns the pressed button back into
 * an Answer. Both file dialog overrides share chooseFiles.
 */
#include "platform/ui/QtPrompter.h"

#include "platform/ui/HelpService.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace quendle::ui {

namespace {

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonSpec {
    Answer answer;
    QMessageBox::StandardButton qt;
};

// Each set's buttons in the order the box adds them, each paired with the Answer it yields; a
// value no case lists gets OK alone.
std::vector<ButtonSpec> buttonSpecs(Buttons buttons)
{
    switch (buttons) {
    case Buttons::OK: return {{Answer::OK, QMessageBox::Ok}};
    case Buttons::OKCancel: return {{Answer::OK, QMessageBox::Ok}, {Answer::Cancel, QMessageBox::Cancel}};
    case Buttons::AbortRetryIgnore:
        return {{Answer::Abort, QMessageBox::Abort}, {Answer::Retry, QMessageBox::Retry},
                {Answer::Ignore, QMessageBox::Ignore}};
    case Buttons::YesNoCancel:
        return {{Answer::Yes, QMessageBox::Yes}, {Answer::No, QMessageBox::No}, {Answer::Cancel, QMessageBox::Cancel}};
    case Buttons::YesNo: return {{Answer::Yes, QMessageBox::Yes}, {Answer::No, QMessageBox::No}};
    case Buttons::RetryCancel: return {{Answer::Retry, QMessageBox::Retry}, {Answer::Cancel, QMessageBox::Cancel}};
    }
    return {{Answer::OK, QMessageBox::Ok}};
}

} // namespace

QtPrompter::QtPrompter(QWidget* parent)
    : m_parent(parent)
{
}

QWidget* QtPrompter::parentWidget() const
{
    // m_parent is a QPointer, so a parent destroyed after construction reads as null and the box
    // falls back to the active window.
    return m_parent ? m_parent.data() : QApplication::activeWindow();
}

Answer QtPrompter::showMessage(const MessageRequest& request)
{
    QMessageBox box(qtIcon(request.icon), request.title, request.text, QMessageBox::NoButton, parentWidget());
    const auto specs = buttonSpecs(request.buttons);
    for (const ButtonSpec& s : specs)
        box.addButton(s.qt);
    const Answer def = DefaultAnswer(request.buttons, request.defaultButton);
    // Closed without a button (Escape or the close box): the set's cancelling answer.
    const ButtonSpec* cancelling = &specs.back();
    // Later matches overwrite earlier ones, so Cancel wins over No and No over OK: YesNoCancel
    // gives Cancel, YesNo gives No, and AbortRetryIgnore matches none and keeps its last button,
    // Ignore.
    for (Answer a : {Answer::OK, Answer::No, Answer::Cancel}) {
        for (const ButtonSpec& s : specs) {
            if (s.answer == a)
                cancelling = &s;
        }
    }
    for (const ButtonSpec& s : specs) {
        if (s.answer == def)
            box.setDefaultButton(s.qt);
    }
    // With Help added, Escape is tied to the cancelling button so that it gives that answer and
    // not Help, which would reopen the box.
    if (request.help) {
        box.addButton(QMessageBox::Help);
        box.setEscapeButton(box.button(cancelling->qt));
    }
    // Nobody left to answer: the box closes as its close box would.
    int pressed = execQuestion(box, cancelling->qt);
    // Help opens its topic and the box comes back for an answer.
    while (request.help && pressed == QMessageBox::Help && !nobodyToAnswer()) {
        // The same box is shown again after each Help press, until another button is pressed or
        // nobody is left to answer.
        HelpService::open(request.help->file, request.help->context);
        pressed = execQuestion(box, cancelling->qt);
    }
    // A result that matches no button, such as Help left when nobody is left to answer, becomes
    // the cancelling answer.
    for (const ButtonSpec& s : specs) {
        if (pressed == s.qt)
            return s.answer;
    }
    return cancelling->answer;
}

std::optional<QString> QtPrompter::showInput(const InputRequest& request)
{
    QInputDialog dialog(parentWidget());
    dialog.setWindowTitle(request.title);
    dialog.setLabelText(request.prompt);
    dialog.setTextValue(request.defaultText);
    dialog.setTextEchoMode(QLineEdit::Normal);
    // Anything but Accepted is a cancel, including the Rejected that execQuestion gives when
    // nobody answers; an accepted empty text is still returned.
    if (execQuestion(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString QtPrompter::startPath(const FileDialogRequest& request)
{
    QString start = request.folder;
    // Folder "/tmp" with name "a.txt" starts at "/tmp/a.txt"; with no folder the bare name is
    // used.
    if (!request.fileName.isEmpty())
        start = start.isEmpty() ? request.fileName : QDir(start).filePath(request.fileName);
    return start;
}

QStringList QtPrompter::chooseFiles(const FileDialogRequest& request, bool several)
{
    QFileDialog dialog(parentWidget(), request.title, startPath(request), request.filter);
    // Qt's own chooser: an ending closes it, and the questions it asks, as their close boxes would.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (request.kind == FileDialogRequest::Kind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    } else {
        dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    // A cancelled dialog gives an empty list, which showFileDialog turns into an empty path
    // through value(0).
    if (execQuestion(dialog) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString QtPrompter::showFileDialog(const FileDialogRequest& request)
{
    return chooseFiles(request, false).value(0);
}

QStringList QtPrompter::showFilesDialog(const FileDialogRequest& request)
{
    return chooseFiles(request, true);
}

} // namespace quendle::ui

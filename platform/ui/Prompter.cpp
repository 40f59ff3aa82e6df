#include "platform/ui/Prompter.h"

#include "platform/ui/ProgressBox.h"
#include "platform/ui/QtPrompter.h"

#include <vector>

namespace quendle::ui {

namespace {

std::vector<Answer> answersOf(Buttons buttons)
{
    switch (buttons) {
    case Buttons::OK: return {Answer::OK};
    case Buttons::OKCancel: return {Answer::OK, Answer::Cancel};
    case Buttons::AbortRetryIgnore: return {Answer::Abort, Answer::Retry, Answer::Ignore};
    case Buttons::YesNoCancel: return {Answer::Yes, Answer::No, Answer::Cancel};
    case Buttons::YesNo: return {Answer::Yes, Answer::No};
    case Buttons::RetryCancel: return {Answer::Retry, Answer::Cancel};
    }
    return {Answer::OK};
}

std::shared_ptr<Prompter>& current()
{
    static std::shared_ptr<Prompter> p;
    return p;
}

QString titleOrApplication(const QString& title)
{
    return title.isEmpty() ? QString::fromUtf16(kApplicationTitle) : title;
}

} // namespace

bool IsAnswerOf(Buttons buttons, Answer answer)
{
    for (Answer a : answersOf(buttons)) {
        if (a == answer)
            return true;
    }
    return false;
}

Answer DefaultAnswer(Buttons buttons, DefaultButton defaultButton)
{
    const auto answers = answersOf(buttons);
    const auto i = static_cast<std::size_t>(defaultButton);
    return i < answers.size() ? answers[i] : answers.front();
}

Answer Prompter::msgBox(MessageRequest request)
{
    ProgressBox::takeDownAll();
    request.title = titleOrApplication(request.title);
    return showMessage(request);
}

Answer Prompter::msgBox(const QString& text, Buttons buttons, Icon icon, const QString& title,
                        DefaultButton defaultButton)
{
    return msgBox(MessageRequest{text, title, icon, buttons, defaultButton, std::nullopt});
}

std::optional<QString> Prompter::inputBox(InputRequest request)
{
    ProgressBox::takeDownAll();
    request.title = titleOrApplication(request.title);
    return showInput(request);
}

std::optional<QString> Prompter::inputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    return inputBox(InputRequest{prompt, title, defaultText});
}

QString Prompter::openFileName(FileDialogRequest request)
{
    ProgressBox::takeDownAll();
    request.kind = FileDialogRequest::Kind::Open;
    return showFileDialog(request);
}

QString Prompter::saveFileName(FileDialogRequest request)
{
    ProgressBox::takeDownAll();
    request.kind = FileDialogRequest::Kind::Save;
    return showFileDialog(request);
}

QStringList Prompter::openFileNames(FileDialogRequest request)
{
    ProgressBox::takeDownAll();
    request.kind = FileDialogRequest::Kind::Open;
    return showFilesDialog(request);
}

QStringList Prompter::showFilesDialog(const FileDialogRequest& request)
{
    const QString path = showFileDialog(request);
    return path.isEmpty() ? QStringList{} : QStringList{path};
}

Prompter& prompter()
{
    auto& p = current();
    if (!p)
        p = std::make_shared<QtPrompter>();
    return *p;
}

void setPrompter(std::shared_ptr<Prompter> p)
{
    current() = std::move(p);
}

} // namespace quendle::ui

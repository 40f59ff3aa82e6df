#include "platform/ui/Prompter.h"

#include "platform/ui/ProgressBox.h"
#include "platform/ui/QtPrompter.h"

#include <QDebug>
#include <QDialog>
#include <QPointer>
#include <atomic>
#include <utility>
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

std::atomic<bool> g_nobodyToAnswer{false};
std::uint64_t g_questionsAnswered = 0;

// A question up, waiting in an event loop of its own, and the answer nobody there gives it.
struct ShownQuestion {
    QPointer<QDialog> dialog;
    int nobodysResult = 0;
};

// The questions up, innermost last, and what waits for them all to have returned.
std::vector<ShownQuestion>& questionsShown()
{
    static std::vector<ShownQuestion> shown;
    return shown;
}

struct AfterQuestions {
    QPointer<QObject> context;
    std::function<void()> action;
};

std::vector<AfterQuestions>& waitingForQuestions()
{
    static std::vector<AfterQuestions> waiting;
    return waiting;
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

Answer CancellingAnswer(Buttons buttons)
{
    const auto answers = answersOf(buttons);
    Answer cancelling = answers.back();
    for (Answer a : {Answer::OK, Answer::No, Answer::Cancel})
        if (IsAnswerOf(buttons, a))
            cancelling = a;
    return cancelling;
}

void setNobodyToAnswer(bool on)
{
    g_nobodyToAnswer = on;
    if (!on)
        return;
    // Innermost first; each ends its own loop, which returns once control gets back to it.
    const std::vector<ShownQuestion> shown = questionsShown();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        if (!it->dialog || !it->dialog->isVisible())
            continue;
        it->dialog->done(it->nobodysResult);
        // A dialog the question's own widgets opened (a print dialog's file chooser) is Qt's and
        // waits in a loop of its own above the question's: it closes as its close box would.
        for (QDialog* own : it->dialog->findChildren<QDialog*>())
            if (own->isVisible())
                own->reject();
    }
}

bool nobodyToAnswer()
{
    return g_nobodyToAnswer;
}

int execQuestion(QDialog& dialog, int nobodysResult)
{
    if (nobodyToAnswer()) {
        dialog.done(nobodysResult);
        return nobodysResult;
    }
    questionsShown().push_back({&dialog, nobodysResult});
    struct Returned {
        ~Returned()
        {
            auto& shown = questionsShown();
            shown.pop_back();
            ++g_questionsAnswered;
            if (!shown.empty())
                return;
            // Queued, so that what asked the question takes its answer and goes on first.
            for (AfterQuestions& waiting : std::exchange(waitingForQuestions(), {}))
                if (waiting.context)
                    QMetaObject::invokeMethod(waiting.context, std::move(waiting.action), Qt::QueuedConnection);
        }
    } returned;
    return dialog.exec();
}

bool questionShown()
{
    return !questionsShown().empty();
}

std::uint64_t questionsAnswered()
{
    return g_questionsAnswered;
}

void afterQuestions(QObject* context, std::function<void()> action)
{
    if (questionsShown().empty()) {
        action();
        return;
    }
    waitingForQuestions().push_back({context, std::move(action)});
}

Answer Prompter::msgBox(MessageRequest request)
{
    ProgressBox::takeDownAll();
    request.title = titleOrApplication(request.title);
    if (nobodyToAnswer()) {
        qWarning().noquote() << request.title + ": " + request.text;
        return CancellingAnswer(request.buttons);
    }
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
    if (nobodyToAnswer())
        return std::nullopt;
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
    return nobodyToAnswer() ? QString() : showFileDialog(request);
}

QString Prompter::saveFileName(FileDialogRequest request)
{
    ProgressBox::takeDownAll();
    request.kind = FileDialogRequest::Kind::Save;
    return nobodyToAnswer() ? QString() : showFileDialog(request);
}

QStringList Prompter::openFileNames(FileDialogRequest request)
{
    ProgressBox::takeDownAll();
    request.kind = FileDialogRequest::Kind::Open;
    return nobodyToAnswer() ? QStringList() : showFilesDialog(request);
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

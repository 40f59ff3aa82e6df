#include "platform/ui/Prompter.h"

#include "platform/ui/ProgressBox.h"
#include "platform/ui/QtPrompter.h"

#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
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

std::function<void(const QString&)>& questionWatch()
{
    static std::function<void(const QString&)> watch;
    return watch;
}

// A prompter's question under way: the window it shows through execQuestion is that question, not
// another one.
int g_prompterAsking = 0;

void watchQuestion(const QString& question)
{
    if (questionWatch())
        questionWatch()(question);
}

// Watches the question a prompter asks, once, and what it shows for it not again.
struct PrompterQuestion {
    explicit PrompterQuestion(const QString& question)
    {
        watchQuestion(question);
        ++g_prompterAsking;
    }
    ~PrompterQuestion() { --g_prompterAsking; }
    PrompterQuestion(const PrompterQuestion&) = delete;
    PrompterQuestion& operator=(const PrompterQuestion&) = delete;
};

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

bool isQuestion(const QWidget* window)
{
    const auto& shown = questionsShown();
    return std::any_of(shown.begin(), shown.end(), [window](const ShownQuestion& q) { return q.dialog == window; });
}

// How often what waits for the questions looks again while a window Qt shows still runs its loop.
constexpr int kModalLookMs = 20;

int loopLevel()
{
    return QThread::currentThread()->loopLevel();
}

// A modal window that one of the program's windows did not show through execQuestion, but Qt's
// own code did from inside it (a preview's print dialog or page setup, the print dialog's file
// chooser or properties), and the event loop level at its show: its own loop (QDialog::exec) runs
// one level deeper, and has returned once the level is back at or below the one of its show.
struct QtModal {
    QPointer<QWidget> window;
    int level = 0;
};

// Innermost last.
std::vector<QtModal>& qtModals()
{
    static std::vector<QtModal> up;
    return up;
}

// Forgets the windows closed (or gone) whose loops have returned.
void forgetReturned()
{
    const int level = loopLevel();
    std::erase_if(qtModals(),
                  [level](const QtModal& m) { return (!m.window || !m.window->isVisible()) && level <= m.level; });
}

// A loop runs deeper than the show of a window Qt showed modally: its own, or one inside it.
bool qtModalLoopRunning()
{
    forgetReturned();
    const int level = loopLevel();
    const auto& up = qtModals();
    return std::any_of(up.begin(), up.end(), [level](const QtModal& m) { return level > m.level; });
}

// Closes a menu as its Escape does (a submenu goes back to the menu it belongs to); one that stays
// up is closed.
void closeAsItsEscape(QWidget* menu)
{
    const QPointer<QWidget> up(menu);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &escape);
    if (up && up->isVisible())
        up->close();
}

// Notes the modal windows Qt shows inside the program's windows as they come and go. The sign-on,
// a window of no other, runs the start-up's own loop: it is no question. Closes a menu that comes
// up while nobody is there to answer.
class ModalWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->windowType() == Qt::Popup && event->type() == QEvent::Show && g_nobodyToAnswer) {
                // Queued: closed in its own Show, a menu Qt runs in a loop of its own (QMenu::exec) would
                // be closed before that loop begins, and the loop would wait for ever.
                QMetaObject::invokeMethod(
                    window,
                    [window] {
                        if (window->isVisible())
                            closeAsItsEscape(window);
                    },
                    Qt::QueuedConnection);
            } else if (window->isWindow() && event->type() == QEvent::Show) {
                shown(window);
            } else if (window->isWindow()) {
                hidden(window);
            }
        }
        return false;
    }

private:
    static void shown(QWidget* window)
    {
        if (!window->isModal() || !window->parentWidget() || isQuestion(window))
            return;
        forgetReturned();
        auto& up = qtModals();
        std::erase_if(up, [window](const QtModal& m) { return m.window == window; });
        up.push_back({window, loopLevel()});
    }
    static void hidden(QWidget* window)
    {
        auto& up = qtModals();
        const auto it = std::find_if(up.begin(), up.end(), [window](const QtModal& m) { return m.window == window; });
        if (it == up.end())
            return;
        // Closed inside its own loop: somebody answered it (nobody, at an ending). One hidden where
        // it was shown ran no loop of its own.
        if (loopLevel() > it->level)
            ++g_questionsAnswered;
        else
            up.erase(it);
    }
};

void watchModalWindows()
{
    auto* app = QCoreApplication::instance();
    app->installEventFilter(new ModalWatch(app));
    // Qt's own choosers, never those a desktop's platform theme shows natively: a native one is no
    // widget, so an ending could not close it as its close box would (nor see its questions).
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

// Watching from the application's start, in every program and test that asks questions.
Q_COREAPP_STARTUP_FUNCTION(watchModalWindows)

// Closes a window Qt shows as its close box would. A message box's close box is its Escape button
// (No of Yes/No): Qt's code behind the box (a chooser's delete, a print dialog's overwrite) goes on
// only on another button, and a box ended with no button at all would let it go on. A box without
// an Escape button has no close box and refuses to close: it is ended with no button, the one way
// left to end its loop.
void closeAsItsCloseBox(QWidget* window)
{
    window->close();
    if (!window->isVisible())
        return;
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
}

// Closes a window up as nobody's answer: a question with the answer nobody gives it, a window Qt
// shows in its loop as its close box would. False for any other (the sign-on, a window that runs
// no loop of its own), which the ending closes as it closes the rest.
bool answerAsNobody(QWidget* window)
{
    for (const ShownQuestion& q : questionsShown())
        if (q.dialog == window) {
            q.dialog->done(q.nobodysResult);
            return true;
        }
    const auto& up = qtModals();
    const auto it = std::find_if(up.begin(), up.end(), [window](const QtModal& m) { return m.window == window; });
    if (it == up.end() || loopLevel() <= it->level)
        return false;
    closeAsItsCloseBox(window);
    return true;
}

bool lookingAgain = false;

// Hands what waits for the questions to its context's event loop once no question is up and no
// loop of a window Qt shows runs; looks again a little later while one does.
void runWaiting()
{
    if (waitingForQuestions().empty() || !questionsShown().empty())
        return; // the last question's return looks again
    if (qtModalLoopRunning()) {
        if (!lookingAgain && QCoreApplication::instance()) {
            lookingAgain = true;
            QTimer::singleShot(kModalLookMs, QCoreApplication::instance(), [] {
                lookingAgain = false;
                runWaiting();
            });
        }
        return;
    }
    // Queued, so that what asked the question takes its answer and goes on first.
    for (AfterQuestions& waiting : std::exchange(waitingForQuestions(), {}))
        if (waiting.context)
            QMetaObject::invokeMethod(waiting.context, std::move(waiting.action), Qt::QueuedConnection);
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
    // A menu's loop runs above the window it came from: the window's loop returns only after it.
    closeMenus();
    // Every modal window up, innermost first; each ends its own loop, which returns once control
    // gets back to it. One that stays up (its closing refused) ends the walk.
    std::vector<QPointer<QWidget>> asked;
    while (QWidget* window = QApplication::activeModalWidget()) {
        if (std::find(asked.begin(), asked.end(), window) != asked.end() || !answerAsNobody(window))
            break;
        asked.emplace_back(window);
    }
    // Those the walk did not reach.
    const std::vector<QtModal> qtUp = qtModals();
    for (auto it = qtUp.rbegin(); it != qtUp.rend(); ++it)
        if (it->window && it->window->isVisible())
            answerAsNobody(it->window);
    const std::vector<ShownQuestion> shown = questionsShown();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        if (!it->dialog || !it->dialog->isVisible())
            continue;
        it->dialog->done(it->nobodysResult);
        // A dialog the question's own widgets opened (a print dialog's file chooser) is Qt's and
        // waits in a loop of its own above the question's: it closes as its close box would.
        for (QDialog* own : it->dialog->findChildren<QDialog*>())
            if (own->isVisible())
                closeAsItsCloseBox(own);
    }
}

bool nobodyToAnswer()
{
    return g_nobodyToAnswer;
}

void closeMenus()
{
    QPointer<QWidget> last;
    while (QWidget* menu = QApplication::activePopupWidget()) {
        if (menu == last)
            break; // it refused to close
        last = menu;
        closeAsItsEscape(menu);
    }
}

int execQuestion(QDialog& dialog, int nobodysResult)
{
    if (nobodyToAnswer()) {
        dialog.done(nobodysResult);
        return nobodysResult;
    }
    if (g_prompterAsking == 0)
        watchQuestion(dialog.windowTitle());
    questionsShown().push_back({&dialog, nobodysResult});
    struct Returned {
        ~Returned()
        {
            auto& shown = questionsShown();
            shown.pop_back();
            ++g_questionsAnswered;
            runWaiting();
        }
    } returned;
    return dialog.exec();
}

bool questionShown()
{
    return !questionsShown().empty() || QApplication::activeModalWidget() || qtModalLoopRunning();
}

std::uint64_t questionsAnswered()
{
    return g_questionsAnswered;
}

void afterQuestions(QObject* context, std::function<void()> action)
{
    if (questionsShown().empty() && !qtModalLoopRunning()) {
        action();
        return;
    }
    waitingForQuestions().push_back({context, std::move(action)});
    runWaiting();
}

Answer Prompter::msgBox(MessageRequest request)
{
    ProgressBox::takeDownAll();
    request.title = titleOrApplication(request.title);
    if (nobodyToAnswer()) {
        qWarning().noquote() << request.title + ": " + request.text;
        return CancellingAnswer(request.buttons);
    }
    const PrompterQuestion asking(request.text);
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
    const PrompterQuestion asking(request.prompt);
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
    if (nobodyToAnswer())
        return {};
    const PrompterQuestion asking(request.title);
    return showFileDialog(request);
}

QString Prompter::saveFileName(FileDialogRequest request)
{
    ProgressBox::takeDownAll();
    request.kind = FileDialogRequest::Kind::Save;
    if (nobodyToAnswer())
        return {};
    const PrompterQuestion asking(request.title);
    return showFileDialog(request);
}

QStringList Prompter::openFileNames(FileDialogRequest request)
{
    ProgressBox::takeDownAll();
    request.kind = FileDialogRequest::Kind::Open;
    if (nobodyToAnswer())
        return {};
    const PrompterQuestion asking(request.title);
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

void setQuestionWatch(std::function<void(const QString&)> watch)
{
    questionWatch() = std::move(watch);
}

void setPrompter(std::shared_ptr<Prompter> p)
{
    current() = std::move(p);
}

} // namespace quendle::ui

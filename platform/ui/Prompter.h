#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QObject;

namespace quendle::ui {

enum class Icon { None, Critical, Question, Exclamation, Information };

enum class Buttons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };

enum class DefaultButton { First, Second, Third };

// The button a person pressed; the values are the ones the program's message boxes return.
enum class Answer { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// The application's title, which a message box without a title of its own carries.
inline constexpr char16_t kApplicationTitle[] = u"Quendle";

// A help file and a context number in it.
struct HelpTopic {
    QString file;
    int context = 0;
};

struct MessageRequest {
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::OK;
    DefaultButton defaultButton = DefaultButton::First;
    // A Help button besides the buttons: it opens the topic through the HelpService and leaves
    // the box open, so it is never the answer.
    std::optional<HelpTopic> help;
};

struct InputRequest {
    QString prompt;
    QString title;
    QString defaultText;
};

struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString title;
    QString folder;     // where the dialog starts
    QString fileName;   // proposed file name
    QString filter;     // Qt filter text: "Text files (*.txt);;All files (*)"
    // A save dialog asks before a chosen file that exists is written over; off where the caller
    // asks its own question, so that it is asked once.
    bool confirmOverwrite = true;
};

// Everything that waits on a person: message boxes, input boxes and file dialogs.
// Windows and routines ask through it, so that tests can answer from a script. Before it asks,
// every progress box that is up is taken down (ProgressBox), so none stands over the question.
class Prompter {
public:
    virtual ~Prompter() = default;

    // A message box; an empty title becomes the application's title.
    Answer msgBox(MessageRequest request);
    Answer msgBox(const QString& text, Buttons buttons = Buttons::OK, Icon icon = Icon::None,
                  const QString& title = {}, DefaultButton defaultButton = DefaultButton::First);

    // An input box: the text typed, or nothing when cancelled.
    std::optional<QString> inputBox(InputRequest request);
    std::optional<QString> inputBox(const QString& prompt, const QString& title = {},
                                    const QString& defaultText = {});

    // A file dialog: the chosen path, or an empty text when cancelled.
    QString openFileName(FileDialogRequest request);
    QString saveFileName(FileDialogRequest request);
    // An open-file dialog in which several files can be chosen at once: their paths in the
    // dialog's order, none when cancelled.
    QStringList openFileNames(FileDialogRequest request);

protected:
    virtual Answer showMessage(const MessageRequest& request) = 0;
    virtual std::optional<QString> showInput(const InputRequest& request) = 0;
    virtual QString showFileDialog(const FileDialogRequest& request) = 0;
    // Several files; by default the one-file dialog, for prompters that offer no more.
    virtual QStringList showFilesDialog(const FileDialogRequest& request);
};

// The buttons of a set, in order, and whether an answer is one of them.
bool IsAnswerOf(Buttons buttons, Answer answer);
Answer DefaultAnswer(Buttons buttons, DefaultButton defaultButton);

// The answer of a box closed without a button (Escape or the close box): OK, No or Cancel when
// the set has one (the last of them), otherwise its last button.
Answer CancellingAnswer(Buttons buttons);

// While set, nobody is there to answer (the program is ending on a termination signal): every
// prompter answers a message box with its cancelling answer, an input box and a file dialog as
// cancelled, and writes the message to the error stream instead of waiting. Setting it closes the
// menus up first (closeMenus), then answers so every question up at the time (see execQuestion),
// innermost first, and closes as its close box would every window Qt shows modally in a loop of its
// own from inside one of the program's windows (a preview's print dialog or page setup, the print
// dialog's file chooser). A menu that comes up while it is set closes at once.
void setNobodyToAnswer(bool on);
bool nobodyToAnswer();

// Closes every menu up, innermost first (a submenu before the menu it belongs to), as its Escape
// closes it: nothing it offers is chosen, and one Qt runs in a loop of its own (a chooser's or a
// scroll bar's right-button menu) returns from it with nothing, so that the window below can end
// its own loop. An ending calls it before it closes the windows below.
void closeMenus();

// Shows a question modally (a message box, an input box, a file dialog, a window's own question
// dialog) and returns its result. While nobody is there to answer it is not shown, and one that
// is up when nobody is left ends at once with nobodysResult, so that whatever asked it goes on to
// its end: its close box's answer, QDialog::Rejected unless given.
int execQuestion(QDialog& dialog, int nobodysResult = 0);

// Whether a question is up, waiting for its answer in an event loop of its own (execQuestion), or
// any other modal window: one Qt shows from inside one of the program's windows is a question too,
// until its loop has returned.
bool questionShown();
// How many questions shown by execQuestion have returned their answers, and how many windows Qt
// showed modally were closed in their loops: a person answering one was there, whatever the answer.
std::uint64_t questionsAnswered();

// Runs action once no question waits: at once when none does, otherwise from context's event loop
// after the last question up has returned its answer to what asked it and the loops of the windows
// Qt showed modally have returned (the windows that opened them can go then). Dropped when context
// goes first.
void afterQuestions(QObject* context, std::function<void()> action);

// Called as each question is about to wait on a person (a message box, an input box, a file dialog,
// a window shown through execQuestion), with its text or title; not while nobody is there to answer.
// Tests install one that fails a question shown while the program holds a write transaction open.
void setQuestionWatch(std::function<void(const QString& question)> watch);

// The prompter the program's windows and routines use (a QtPrompter unless replaced).
Prompter& prompter();
// Replaces it (tests install a ScriptedPrompter); nullptr restores the Qt one.
void setPrompter(std::shared_ptr<Prompter> p);

} // namespace quendle::ui

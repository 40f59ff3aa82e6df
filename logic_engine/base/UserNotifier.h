#pragma once

#include <QString>

#include <deque>
#include <vector>

namespace quendle::fennick {

// The message boxes the engine shows (set-up failures, out-of-service and broadcast messages,
// error reports with a Help button) go through this interface, so that the program can show
// them through its prompter and tests can record them.
struct Notice {
    enum class Icon { None, Critical, Question, Exclamation, Information };
    enum class Buttons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };

    QString text;
    QString title = QStringLiteral("Fennick");
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    bool helpButton = false; // a Help button opening helpFile at helpContext
    QString helpFile;
    int helpContext = 0;
};

enum class NoticeAnswer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

class UserNotifier {
public:
    virtual ~UserNotifier() = default;
    // Shows the notice and answers the button chosen.
    virtual NoticeAnswer show(const Notice& notice) = 0;
};

// The answer of a box's first button (OK, Abort, Yes, Retry): what Enter chooses.
NoticeAnswer firstButton(Notice::Buttons buttons);

// Keeps every notice shown, in order, and answers from a script of answers (the first
// button's answer once the script is used up). For tests.
class RecordingNotifier : public UserNotifier {
public:
    NoticeAnswer show(const Notice& notice) override;

    void answerNext(NoticeAnswer a) { m_answers.push_back(a); }
    const std::vector<Notice>& shown() const { return m_shown; }
    std::vector<QString> texts() const;
    void clear() { m_shown.clear(); }

private:
    std::vector<Notice> m_shown;
    std::deque<NoticeAnswer> m_answers;
};

// Writes each notice to the program's log (qWarning) and answers its first button: for runs
// that nobody watches.
class LoggingNotifier : public UserNotifier {
public:
    NoticeAnswer show(const Notice& notice) override;
};

} // namespace quendle::fennick

#pragma once

#include "main/core/CoreState.h"
#include "main/core/TerminationSignals.h"
#include "main/shell/EndOnTermination.h"
#include "main/shell/MainLoad.h"
#include "main/shell/frmQuendle.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <csignal>
#include <functional>
#include <optional>

namespace quendle::core::testkit {

// The termination signals wired to the main window as the start-up wires them, while the object
// lives: a signal raised meanwhile ends the program through the main window.
class TerminationWiring {
public:
    explicit TerminationWiring(frmQuendle& main)
    {
        QObject::connect(&m_termination, &TerminationSignals::received, [&main] { EndOnTermination(nullptr, &main); });
    }

    // Runs events until the main window has gone, twenty seconds at most (a loaded machine takes
    // its time). False when it stayed.
    static bool waitForTheEnd(frmQuendle& main)
    {
        QDeadlineTimer deadline(20000);
        while (main.isVisible() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents(); // what the signal left queued
        return !main.isVisible();
    }

private:
    TerminationSignals m_termination;
};

// A termination signal (log-out, shut-down) ends the program through its main window, as the
// start-up wires it; waits at most twenty seconds for the window to go. False when it stayed.
inline bool EndOnSignal(frmQuendle& main, int number = SIGTERM)
{
    TerminationWiring wiring(main);
    if (std::raise(number) != 0)
        return false;
    return TerminationWiring::waitForTheEnd(main);
}

// Thirty idle minutes pass on the main window's log-out timer, with the time-out on: the
// inactivity log-out closes the window (unless something holds it off meanwhile).
inline void EndOnIdleLogout(frmQuendle& main)
{
    auto& s = coreState();
    s.gblnTimeOutOff = false;
    s.glngLogoutTicks = 0;
    s.glngActivitySnapshot = s.glngActivityCount;
    s.questionsAnsweredSeen = ui::questionsAnswered();
    for (int tick = 0; tick < kLogoutCheckTicks && main.isVisible(); ++tick)
        main.tmrLogout_Timer();
}

// Runs start in the program's own event loop (QApplication::exec) until something quits it, as the
// main window's closing does; ten seconds at most, then every question up is answered as nobody
// being there and the loop is left. False when the deadline ended it. A quit an earlier ending
// left posted is spent first, so that it ends nothing of this run.
inline bool RunInProgramLoop(const std::function<void()>& start, int deadlineMs = 10000)
{
    QCoreApplication::processEvents();
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        ui::setNobodyToAnswer(true);
        QApplication::quit();
    });
    deadline.start(deadlineMs);
    QTimer::singleShot(0, &deadline, start);
    QApplication::exec();
    ui::setNobodyToAnswer(false);
    return !timedOut;
}

// A clerk who walks away from a question: start runs in the program's own event loop
// (QApplication::exec, which the main window's closing quits), the program's questions on screen
// (message boxes, and the windows that wait for an answer). While the first question waits for its
// answer, thirty idle minutes pass on the main window's log-out timer (after what the clerk does in
// it first, when given); then the clerk answers it with firstAnswer (a window that is no message box
// with its close box), and each later question with its close box. Once the first is answered and
// nothing is up, thirty idle minutes pass again. Ten seconds at most (RunInProgramLoop).
class IdleAtTheFirstQuestion {
public:
    // What stood when the idle minutes had passed over the first question.
    struct AtTheQuestion {
        bool mainStayed = false;
        bool windowStayed = false;
        bool questionStayed = false;
    };

    IdleAtTheFirstQuestion(frmQuendle& main, QString windowName, QMessageBox::StandardButton firstAnswer)
        : m_main(main), m_windowName(std::move(windowName)), m_firstAnswer(firstAnswer)
    {
        m_look.setInterval(1);
        QObject::connect(&m_look, &QTimer::timeout, [this] { look(); });
    }

    // What the clerk does in the first question before walking away from it.
    void atTheFirst(std::function<void(QDialog&)> work) { m_atTheFirst = std::move(work); }

    void run(const std::function<void()>& start)
    {
        m_look.start();
        m_timedOut = !RunInProgramLoop(start);
        m_look.stop();
    }

    // Each question shown, as "title: text".
    const QStringList& shown() const { return m_shown; }
    const std::optional<AtTheQuestion>& atTheQuestion() const { return m_at; }
    bool timedOut() const { return m_timedOut; }

private:
    void look()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            if (dialog->property("seenByTheTest").toBool())
                return;
            dialog->setProperty("seenByTheTest", true);
            auto* box = qobject_cast<QMessageBox*>(dialog);
            m_shown << (box ? dialog->windowTitle() + ": " + box->text() : dialog->windowTitle());
            if (m_shown.size() > 1) {
                dialog->reject();
                return;
            }
            const QPointer<QDialog> question(dialog);
            if (m_atTheFirst)
                m_atTheFirst(*dialog);
            // The log-out timer ticks inside the question's own loop.
            if (question)
                EndOnIdleLogout(m_main);
            m_at = AtTheQuestion{m_main.isVisible(), ui::WindowRegistry::instance().IsFormLoaded(m_windowName),
                                 question && question->isVisible()};
            if (!question || !question->isVisible())
                return;
            QAbstractButton* button = box ? box->button(m_firstAnswer) : nullptr;
            if (button)
                button->click();
            else
                question->reject();
            return;
        }
        if (m_shown.isEmpty() || m_idleAgain || QApplication::activeModalWidget() || !m_main.isVisible())
            return;
        // Queued: the questions the log-out's closing asks are taken by this timer meanwhile.
        m_idleAgain = true;
        QTimer::singleShot(0, &m_look, [this] { EndOnIdleLogout(m_main); });
    }

    frmQuendle& m_main;
    QString m_windowName;
    QMessageBox::StandardButton m_firstAnswer;
    std::function<void(QDialog&)> m_atTheFirst;
    QTimer m_look;
    QStringList m_shown;
    std::optional<AtTheQuestion> m_at;
    bool m_idleAgain = false;
    bool m_timedOut = false;
};

} // namespace quendle::core::testkit

#pragma once

#include "testsupport/FocusEvents.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

class QAbstractButton;
class QWidget;

namespace quendle::e2e {

// Drives windows as a person would while their modal loops run: each step waits until a visible
// top-level window of the given name is there, then acts on it. Steps run in the order given,
// each once. Polling goes on inside nested modal loops, so a step may open the next window.
class WindowDriver : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(QWidget*)>;

    WindowDriver();
    ~WindowDriver() override;

    void when(const QString& windowName, Action action);
    // The steps not run yet, by window name (empty when the script was played through).
    QStringList unmet() const;
    void clear();
    // Failures inside steps (a missing widget, a step that threw): reported by the test at its end.
    const QStringList& failures() const { return m_failures; }
    void fail(const QString& why) { m_failures << why; }
    // How long (ms) a modal window may wait with no step run before it is closed as unanswered.
    void setPatience(qint64 ms) { m_patienceMs = ms; }

private:
    void poll();
    // Closes a modal window left waiting for a step that never comes, so that a failing day
    // ends with its failures instead of hanging.
    void closeUnanswered();

    struct Step {
        QString window;
        Action action;
    };
    std::deque<Step> m_steps;
    QStringList m_failures;
    QElapsedTimer m_quiet; // since a step was last added or run
    qint64 m_patienceMs = 120000;
};

// The visible top-level window of that name, or null. A platform dialog without a name (the
// printer dialog, a file dialog) is found by its class name, such as "QPrintDialog".
QWidget* shownWindow(const QString& name);
// A button of the window by its caption (ampersands ignored), or null.
QAbstractButton* buttonOf(QWidget* window, const QString& caption);
// Sends the focus change a person's Tab or click makes.
using testsupport::enterBox;
using testsupport::leaveBox;
// Runs the event loop until done() or the time (ms) is up; true when done.
bool waitUntil(const std::function<bool()>& done, int ms = 20000);

} // namespace quendle::e2e

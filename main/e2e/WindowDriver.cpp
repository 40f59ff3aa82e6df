/*
 * Drives windows for end-to-end tests with a poll that re-arms itself every 15 ms, so it keeps
 * running inside nested modal loops. Each poll runs the front queued step once its window is
 * visible, or else may close a modal window that has waited past the patience limit. Steps run in
 * the order when() queued them, and a step's action may queue further steps. Free helpers find
 * windows by name or class and buttons by caption, and spin the event loop until a condition
 * holds.
 */
#include "main/e2e/WindowDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <exception>

namespace quendle::e2e {

namespace {

} // namespace

WindowDriver::WindowDriver()
{
    // The patience clock starts at construction, before any step is queued.
    m_quiet.start();
    QTimer::singleShot(0, this, &WindowDriver::poll);
}

WindowDriver::~WindowDriver() = default;

void WindowDriver::when(const QString& windowName, Action action)
{
    m_steps.push_back({windowName, std::move(action)});
    // Queuing a step restarts the quiet clock, so a modal window gets the full patience again.
    m_quiet.restart();
}

QStringList WindowDriver::unmet() const
{
    QStringList out;
    for (const Step& s : m_steps)
        out << s.window;
    return out;
}

void WindowDriver::clear()
{
    m_steps.clear();
}

void WindowDriver::poll()
{
    // The next poll is due before the step runs: the step may open a modal loop of its own.
    QTimer::singleShot(15, this, &WindowDriver::poll);
    // A step may wait in a window's loop for the next step's window: steps nest.
    QWidget* w = m_steps.empty() ? nullptr : shownWindow(m_steps.front().window);
    if (!w) {
        closeUnanswered();
        return;
    }
    // The step leaves the queue before its action runs: a poll nested in its modal loop sees the
    // next step, and a step that throws is not retried.
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    m_quiet.restart();
    try {
        step.action(w);
    } catch (const std::exception& e) {
        m_failures << step.window + ": " + QString::fromUtf8(e.what());
    }
}

namespace {

// Our windows go by their names; the platform's dialogs, which have none, by their class.
bool isNamed(const QWidget* w, const QString& name)
{
    if (w->objectName() == name)
        return true;
    return w->objectName().isEmpty() && name.startsWith('Q') && w->inherits(name.toLatin1().constData());
}

} // namespace

void WindowDriver::closeUnanswered()
{
    QWidget* modal = QApplication::activeModalWidget();
    // With the default 120000 ms, a modal is closed only two minutes after a step was last queued
    // or run.
    if (!modal || !modal->isVisible() || m_quiet.elapsed() < m_patienceMs)
        return;
    const QString name = modal->objectName().isEmpty() ? QString::fromLatin1(modal->metaObject()->className())
                                                        : modal->objectName();
    m_failures << name + " waited unanswered and was closed; steps not run: " + unmet().join(", ");
    // Restarting here keeps the next poll from closing the following modal window at once.
    m_quiet.restart();
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

QWidget* shownWindow(const QString& name)
{
    if (QWidget* modal = QApplication::activeModalWidget(); modal && isNamed(modal, name) && modal->isVisible())
        return modal;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && isNamed(w, name))
            return w;
    return nullptr;
}

QAbstractButton* buttonOf(QWidget* window, const QString& caption)
{
    if (!window)
        return nullptr;
    // Captions "&Ok", "O&k" and "Ok" all compare equal.
    const QString wanted = QString(caption).remove('&');
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->text().remove('&') == wanted)
            return b;
    return nullptr;
}

bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        // Events are handled for up to 20 ms per pass, so the time limit is checked about every 20
        // ms.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace quendle::e2e

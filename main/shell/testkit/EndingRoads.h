#pragma once

#include "main/core/CoreState.h"
#include "main/core/TerminationSignals.h"
#include "main/shell/EndOnTermination.h"
#include "main/shell/MainLoad.h"
#include "main/shell/frmQuendle.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <csignal>

namespace quendle::core::testkit {

// The termination signals wired to the main window as the start-up wires them, while the object
// lives: a signal raised meanwhile ends the program through the main window.
class TerminationWiring {
public:
    explicit TerminationWiring(frmQuendle& main)
    {
        QObject::connect(&m_termination, &TerminationSignals::received, [&main] { EndOnTermination(nullptr, &main); });
    }

    // Runs events until the main window has gone, five seconds at most. False when it stayed.
    static bool waitForTheEnd(frmQuendle& main)
    {
        QDeadlineTimer deadline(5000);
        while (main.isVisible() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents(); // what the signal left queued
        return !main.isVisible();
    }

private:
    TerminationSignals m_termination;
};

// A termination signal (log-out, shut-down) ends the program through its main window, as the
// start-up wires it; waits at most five seconds for the window to go. False when it stayed.
inline bool EndOnSignal(frmQuendle& main, int number = SIGTERM)
{
    TerminationWiring wiring(main);
    if (std::raise(number) != 0)
        return false;
    return TerminationWiring::waitForTheEnd(main);
}

// Thirty idle minutes pass on the main window's log-out timer, with the time-out on: the
// inactivity log-out closes the window.
inline void EndOnIdleLogout(frmQuendle& main)
{
    auto& s = coreState();
    s.gblnTimeOutOff = false;
    s.glngLogoutTicks = 0;
    s.glngActivitySnapshot = s.glngActivityCount;
    for (int tick = 0; tick < kLogoutCheckTicks && main.isVisible(); ++tick)
        main.tmrLogout_Timer();
}

} // namespace quendle::core::testkit

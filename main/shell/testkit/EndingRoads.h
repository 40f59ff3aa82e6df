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

// A termination signal (log-out, shut-down) ends the program through its main window, as the
// start-up wires it; waits at most five seconds for the window to go. False when it stayed.
inline bool EndOnSignal(frmQuendle& main, int number = SIGTERM)
{
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, [&] { EndOnTermination(nullptr, &main); });
    if (std::raise(number) != 0)
        return false;
    QDeadlineTimer deadline(5000);
    while (main.isVisible() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !main.isVisible();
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

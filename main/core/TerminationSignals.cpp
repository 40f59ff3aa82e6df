#include "main/core/TerminationSignals.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/LogonState.h"
#include "platform/db/Connection.h"
#include "platform/db/LockWait.h"
#include "platform/db/Transaction.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QDebug>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace quendle::core {

namespace {
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_requested{false};
// Counted by the C handler, taken on the main thread (TerminationSignals::takeArrived).
std::atomic<int> g_arrived{0};
std::atomic<int> g_lastNumber{0};
// When the first signal and the latest one arrived (monotonic clock, nanoseconds; 0: none yet): a
// repeat counts by when it came, however late it is taken.
std::atomic<std::int64_t> g_firstArrivedNs{0};
std::atomic<std::int64_t> g_lastArrivedNs{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::int64_t>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");
TerminationSignals* g_instance = nullptr;
// A repeated signal has come once the ending was held up: no wait for another program's lock holds
// the program up any more.
std::atomic<bool> g_endNow{false};
// Inside a wait for another program's lock: a repeated signal ends the program once the waiting
// statement has given up, never from inside it.
bool g_inLockWait = false;
// How often an ending held up by a long job looks again.
constexpr int kLongJobLookMs = 50;
struct sigaction g_oldTerm {};
struct sigaction g_oldInt {};

// Runs end once no question is up, no window Qt showed modally still runs its loop (the windows
// that opened them go with the ending) and no long job runs: a long job's window events run under
// its work, so the windows its handlers use stay until it ends (its questions answer themselves,
// and it stops at its next safe point).
void endWhenNothingWaits(QObject* context, std::function<void()> end)
{
    ui::afterQuestions(context, [context, end = std::move(end)]() mutable {
        if (!LongJobGuard::running()) {
            end();
            return;
        }
        QTimer::singleShot(kLongJobLookMs, context,
                           [context, end = std::move(end)]() mutable { endWhenNothingWaits(context, std::move(end)); });
    });
}

std::int64_t monotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now); // async-signal-safe
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t sinceFirstArrivedMs()
{
    return (g_lastArrivedNs.load() - g_firstArrivedNs.load()) / 1000000;
}

void forgetArrived()
{
    g_arrived = 0;
    g_firstArrivedNs = 0;
    g_lastArrivedNs = 0;
    g_endNow = false;
}

bool onInstancesThread()
{
    return g_instance && QThread::currentThread() == g_instance->thread();
}

// Ending on a signal, the program waits for another program's lock once at most: one whole wait,
// counted from the first signal's arrival. A wait under way then (the clerk's save) runs to its own
// end, and the ending's writes wait what is left.
bool endingsWaitIsOver()
{
    const std::int64_t first = g_firstArrivedNs.load();
    const auto waitMs = db::currentLockWaitLength().count();
    return g_requested && first != 0 && (monotonicNs() - first) / 1000000 >= waitMs;
}

extern "C" void onTerminationSignal(int number)
{
    // Only async-signal-safe work here: the clock, lock-free atomics and one byte to the pipe. The
    // times are in before the count that makes them read.
    const int saved = errno;
    const std::int64_t now = monotonicNs();
    std::int64_t none = 0;
    g_firstArrivedNs.compare_exchange_strong(none, now);
    g_lastArrivedNs.store(now);
    g_lastNumber.store(number);
    g_arrived.fetch_add(1);
    const char byte = char(number);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}
} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent), m_endAtOnce(EndAtOnce)
{
    forgetArrived();
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        qWarning("Termination signals are not handled: no pipe");
        return;
    }
    g_instance = this;
    db::setLockWaitWatch({&TerminationSignals::lockWaitGivesUp, {}});
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &g_oldTerm);
    ::sigaction(SIGINT, &action, &g_oldInt);
}

TerminationSignals::~TerminationSignals()
{
    g_requested = false;
    ui::setNobodyToAnswer(false);
    if (g_pipe[0] < 0)
        return;
    ::sigaction(SIGTERM, &g_oldTerm, nullptr);
    ::sigaction(SIGINT, &g_oldInt, nullptr);
    db::setLockWaitWatch({});
    g_instance = nullptr;
    forgetArrived();
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

bool TerminationSignals::requested()
{
    return g_requested;
}

void TerminationSignals::setRepeatRoad(int heldUpMs, std::function<void(int)> endAtOnce)
{
    m_heldUpLimitMs = heldUpMs;
    m_endAtOnce = std::move(endAtOnce);
}

bool ProgramEnding()
{
    return coreState().gblnClosing || TerminationSignals::requested();
}

bool ProgramEndingUnattended()
{
    return coreState().closingUnattended || TerminationSignals::requested() || ui::nobodyToAnswer();
}

bool StopRequested()
{
    if (g_instance && g_arrived.load() != 0)
        g_instance->takeArrived();
    return TerminationSignals::requested();
}

const char* JobStopped::what() const noexcept
{
    return "The job was stopped: the program is ending.";
}

void StopPoint()
{
    if (StopRequested())
        throw JobStopped();
}

void TerminationSignals::readPipe()
{
    char byte = 0;
    while (::read(g_pipe[0], &byte, 1) == 1) {
    }
    takeArrived();
}

void TerminationSignals::takeArrived()
{
    const int arrived = g_arrived.load();
    if (arrived == m_taken)
        return;
    const int number = g_lastNumber.load();
    const bool first = m_taken == 0;
    m_taken = arrived;
    if (first)
        takeFirst(number);
    // Signals taken together (a statement's wait took them, or no event ran meanwhile) hold a
    // repeat too.
    if (!first || arrived > 1)
        repeated(number);
}

void TerminationSignals::takeFirst(int number)
{
    g_requested = true;
    // The program ends through its windows' closing: a question they ask waits for no one, and
    // one up now is answered as nobody being there; once the statement has returned when a wait
    // for a lock took the signal (closing windows is no work for the middle of a statement).
    if (g_inLockWait)
        QMetaObject::invokeMethod(
            this, [] { ui::setNobodyToAnswer(true); }, Qt::QueuedConnection);
    else
        ui::setNobodyToAnswer(true);
    // What asked it takes that answer and goes on first (an ending that asked it runs to its
    // end), and a long job stops at its next safe point; then the program ends as at any other
    // time. Queued: a stop point that takes the signal is in the middle of its job.
    QMetaObject::invokeMethod(
        this,
        [this, number] {
            endWhenNothingWaits(this, [this, number] {
                m_ended = true;
                emit received(number);
            });
        },
        Qt::QueuedConnection);
}

void TerminationSignals::repeated(int signalNumber)
{
    // Repeated soon after the first: its ending is on its way and has had little time to begin.
    const std::int64_t heldUpMs = sinceFirstArrivedMs();
    if (heldUpMs < m_heldUpLimitMs)
        return;
    if (!g_endNow.exchange(true))
        qWarning().noquote() << "Quendle: the ending has been held up for" << heldUpMs / 1000
                             << "seconds; ending at once on the repeated signal, waiting for no other program's "
                                "hold on the registry.";
    // The ending runs: with no wait for a lock left, it goes to its end at once.
    if (m_ended)
        return;
    // A statement waiting for a lock gives up first, and the program ends once it has returned.
    if (g_inLockWait) {
        QMetaObject::invokeMethod(this, [this, signalNumber] { m_endAtOnce(signalNumber); }, Qt::QueuedConnection);
        return;
    }
    m_endAtOnce(signalNumber);
}

bool TerminationSignals::lockWaitGivesUp()
{
    // Taken only by a wait of the program's own thread, which takes the signals' events too.
    if (onInstancesThread() && g_arrived.load() != g_instance->m_taken) {
        g_inLockWait = true;
        g_instance->takeArrived();
        g_inLockWait = false;
    }
    return g_endNow || endingsWaitIsOver();
}

bool GiveBackAtOnce()
{
    const auto& main = coreState().gconMain;
    if (!main || !main->isOpen())
        return false;
    // A job that does not stop is usually inside its transaction: the process's end undoes it
    // anyway, and would undo the marks given back inside it too. It is undone first; the job's
    // own scopes never run again. The other connections hold no mark or lock of the registry.
    if (main->inTransaction()) {
        try {
            db::abandonTransaction(*main);
        } catch (const AppError& e) {
            qWarning().noquote() << "Quendle: the running job's changes could not be undone:" << e.description();
            ReportLeftAtEnding({"The running job's changes could not be undone: " +
                                EverythingHeldStays(coreState().gstrUserID)});
            return false;
        }
    }
    const QStringList left = GiveBackMarksAndLocks();
    ReportLeftAtEnding(left);
    return left.isEmpty();
}

void EndAtOnce(int signalNumber)
{
    if (!GiveBackAtOnce() && !(coreState().gconMain && coreState().gconMain->isOpen()))
        qWarning().noquote() << "Quendle: the sign-on and exclusive-use marks and the locks that could not be "
                                "given back stay in the registry until an administrator clears them: "
                                "QuendleSetup --clear-marks --sign-ons"
                             << coreState().gstrUserID.trimmed();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
    std::_Exit(128 + signalNumber);
}

} // namespace quendle::core

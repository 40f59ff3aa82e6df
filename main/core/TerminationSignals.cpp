#include "main/core/TerminationSignals.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "platform/ui/Prompter.h"

#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace quendle::core {

namespace {
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_requested{false};
// How often an ending held up by a long job looks again.
constexpr int kLongJobLookMs = 50;
struct sigaction g_oldTerm {};
struct sigaction g_oldInt {};

// Runs end once no question is up and no long job runs: a long job's window events run under its
// work, so the windows its handlers use stay until it ends (its questions answer themselves).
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

extern "C" void onTerminationSignal(int number)
{
    // Only async-signal-safe work here: one byte to the pipe.
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}
} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        qWarning("Termination signals are not handled: no pipe");
        return;
    }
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
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

bool TerminationSignals::requested()
{
    return g_requested;
}

bool ProgramEnding()
{
    return coreState().gblnClosing || TerminationSignals::requested();
}

void TerminationSignals::readPipe()
{
    char byte = 0;
    int last = 0;
    while (::read(g_pipe[0], &byte, 1) == 1)
        last = byte;
    if (last == 0)
        return;
    g_requested = true;
    // The program ends through its windows' closing: a question they ask waits for no one, and
    // one up now is answered as nobody being there.
    ui::setNobodyToAnswer(true);
    // What asked it takes that answer and goes on first (an ending that asked it runs to its
    // end); then the program ends as at any other time.
    endWhenNothingWaits(this, [this, last] { emit received(last); });
}

} // namespace quendle::core

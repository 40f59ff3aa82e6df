#pragma once

#include <QObject>
#include <exception>
#include <functional>

class QSocketNotifier;

namespace quendle::core {

// SIGTERM and SIGINT (log-out, shut-down, Ctrl+C) as a Qt signal on the event loop. The C
// handler only counts the signal and writes its number to a pipe; a socket notifier reads it
// between events (or a long job's stop point takes it, see StopRequested), so the program ends
// through its normal path, while nobody is there to answer a question (see
// ui::setNobodyToAnswer). One object at a time; the previous handlers come back when it goes.
//
// A signal repeated within a few seconds of the first changes nothing: that ending is on its way.
// One repeated later, while the ending still waits (a job that does not stop, a window that does
// not close), ends the program at once (EndAtOnce); a repeat counts by when it arrived, however
// late it is taken (signals taken together hold one). From then on no statement waits for another
// program's write lock on the registry (SQLite): a wait under way when the repeat arrives (the
// ending's own giving back of the marks, a job's write, the clerk's save) takes the signals itself
// and gives up, so that the program ends at once; what could not be written then stays, and the
// standard error says so. Ending on a signal, the program waits out another program's write lock
// once at most, counted from the signal: a wait under way then (the clerk's save) runs to its own end,
// and the ending's writes wait only what is left of one whole wait after the signal.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // How long the ending may be held up before a repeated signal ends the program at once.
    static constexpr int kHeldUpLimitMs = 5000;

    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // A termination signal has arrived while the object lives (the whole run, in the program).
    static bool requested();

    // What a repeated signal does once the ending has been held up heldUpMs: EndAtOnce unless
    // replaced (tests).
    void setRepeatRoad(int heldUpMs, std::function<void(int signalNumber)> endAtOnce);

    // Takes the signals that arrived and were not yet taken (the socket notifier and the stop
    // points call it).
    void takeArrived();

signals:
    // A question up when the signal arrives (a window Qt shows modally among them) is first
    // answered as nobody being there; this comes once it has returned that answer to what asked it
    // (the window's loop has returned), and once no long job runs (each is asked to stop at its next
    // safe point).
    void received(int signalNumber);

private:
    void readPipe();
    void takeFirst(int signalNumber);
    void repeated(int signalNumber);
    // A wait for another program's write lock takes a repeated signal itself: nothing reads the
    // pipe while it waits.
    static bool lockWaitGivesUp();

    QSocketNotifier* m_notifier = nullptr;
    int m_taken = 0;      // signals taken so far
    bool m_ended = false; // received has been emitted
    int m_heldUpLimitMs = kHeldUpLimitMs;
    std::function<void(int)> m_endAtOnce;
};

// The program is ending: Exit, the inactivity log-out or the main window's closing has begun
// (gblnClosing), or a termination signal arrived. A window that closes then gives back its locks
// whatever the answers to its questions: nothing can be corrected or saved in it afterwards.
bool ProgramEnding();
// The program ends with nobody taken to be there to decide: the inactivity log-out or a termination
// signal began the ending (or the closing's passes are over, CoreState::closingUnattended). At an
// Exit the clerk chose, a window that cannot close as asked (its save refused) lets the clerk decide
// as at its own Close, and one kept open is asked again at the ending's next pass.
bool ProgramEndingUnattended();

// A running long job (an import, an extract, a report, the query tool, the file-level edits, a
// linkage run, the integrity check, the data export) is asked to stop at its next safe point, as
// its own Cancel stops it: a termination signal arrived. Jobs ask it where they ask their Cancel,
// and open no window once it is true. A signal that arrived while the job let no window event run
// is taken here, so that such a job stops too.
bool StopRequested();

// Raised at a job's stop point once a stop is requested: the job's transaction scopes undo its
// writes and its files are left unwritten, as when its Cancel stops it; the action's guard says
// nothing of it (ReportActionError).
class JobStopped : public std::exception {
public:
    const char* what() const noexcept override;
};
// Raises JobStopped when a stop is requested.
void StopPoint();

// Ends the program at once on a signal repeated while its ending is held up: the sign-on and
// exclusive-use marks and the locks are given back where the main connection can take them now
// (GiveBackAtOnce), then the process ends as the signal ends a program that does not take it. What
// could not be given back is named on the standard error with the command that clears it.
[[noreturn]] void EndAtOnce(int signalNumber);
// Gives back the marks and locks (GiveBackMarksAndLocks) when the main connection is open, after
// undoing the transaction a job left open on it (the process's end would undo it anyway, and the
// marks given back inside it with it); true when they were given back.
bool GiveBackAtOnce();

} // namespace quendle::core

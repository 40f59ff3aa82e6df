#pragma once

#include <QObject>

class QSocketNotifier;

namespace quendle::core {

class frmQndAuthorize;
class frmQuendle;

// SIGTERM and SIGINT (log-out, shut-down, Ctrl+C) as a Qt signal on the event loop. The C
// handler only writes the signal's number to a pipe; a socket notifier reads it between events,
// so the program ends through its normal path. One object at a time; the previous handlers come
// back when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // A termination signal has arrived while the object lives (the whole run, in the program).
    static bool requested();

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
};

// Ends the program on a termination signal as its windows would: the main window, when shown,
// closes as Exit closes it (other windows closed, the user's sign-on and exclusive-use marks
// cleared, the main connection closed); else the logon window, when shown, cancels. Either may
// be null. With neither on screen the event loops are left; the start-up checks requested().
void EndOnTermination(frmQndAuthorize* logon, frmQuendle* mainWindow);

} // namespace quendle::core

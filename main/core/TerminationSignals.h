#pragma once

#include <QObject>

class QSocketNotifier;

namespace quendle::core {

// SIGTERM and SIGINT (log-out, shut-down, Ctrl+C) as a Qt signal on the event loop. The C
// handler only writes the signal's number to a pipe; a socket notifier reads it between events,
// so the program ends through its normal path, while nobody is there to answer a question (see
// ui::setNobodyToAnswer). One object at a time; the previous handlers come back when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // A termination signal has arrived while the object lives (the whole run, in the program).
    static bool requested();

signals:
    // A question up when the signal arrives is first answered as nobody being there; this comes
    // once it has returned that answer to what asked it.
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
};

// The program is ending: Exit, the inactivity log-out or the main window's closing has begun
// (gblnClosing), or a termination signal arrived. A window that closes then gives back its locks
// whatever the answers to its questions: nothing can be corrected or saved in it afterwards.
bool ProgramEnding();

} // namespace quendle::core

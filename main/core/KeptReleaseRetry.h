#pragma once

namespace quendle::core {

// Gives back what the program's connections keep for a later try (the locks and the exclusive use
// a window could not give back while the server was out of reach, or that the server refused for
// another's write at the same moment) without waiting for the user's next action: an idle
// workstation would keep the others out until the idle log-out. The main window's timer runs a try
// every kKeptReleaseRetryMs; a try is no activity of the user's. A try waits for rows another
// workstation's open transaction holds as briefly as every run of the kept work does
// (db::Connection::kWorkWhenBackLockWait), in all over the program's connections.
class KeptReleaseRetry {
public:
    enum class Outcome {
        NothingKept, // no connection keeps work
        Deferred,    // a transaction is open on the connection, or a long job runs: the next try
        OutOfReach,  // the server still does not answer; nothing said, the work stays
        GivenBack,   // the kept work ran; a release the server refused was said in a box of its own,
                     // one whose row another workstation's open transaction holds stays for the next try
    };
    // One try on each program connection that keeps work.
    Outcome tick();

private:
    bool m_trying = false;
};

inline constexpr int kKeptReleaseRetryMs = 30000;

} // namespace quendle::core

#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace quendle::ui {
class Prompter;
}
namespace quendle::db {
enum class HeldUp : int;
}

namespace quendle::core {

// The one guard of every user action: a command, a button, a window's handler, a timer tick.
// An error the action raises (an AppError or any other exception) is reported through the error
// reporter and the program goes on: the action's transaction scopes have undone its writes as the
// error left them (a transaction still open belongs to a job further out and stays its own), the
// pointer is the default again, and a critical box titled "Quendle" says "Error occurred in
// PLACE" with the description and number. True when the action ran to its end. Callers undo
// their own marks when it returns false.
bool RunGuarded(ui::Prompter& prompter, const QString& place, const std::function<void()>& action);
// The same for an action whose registry busy with another program's write holds up what heldUp
// names (the sign-on, say), told in words that fit it.
bool RunGuarded(ui::Prompter& prompter, const QString& place, db::HeldUp heldUp, const std::function<void()>& action);
// The same with the program's prompter.
bool RunGuarded(const QString& place, const std::function<void()>& action);

// A slot that runs action under the guard (signal arguments are dropped).
template <typename F>
auto Guarded(QString place, F action)
{
    return [place = std::move(place), action = std::move(action)] { RunGuarded(place, action); };
}

// Reports an error that reached a guard. While the program is ending on a signal nothing waits
// on a person: the report goes to the standard error stream. A job stopped at its stop point
// (JobStopped) is no error: nothing is said. A ShownError is only rolled back:
// the user has seen it. A lost connection to the database and a database busy with another
// program's write are shown in plain words (db::connectionLostText, db::databaseBusyText for what
// heldUp names), without the place and number, which go to the log.
void ReportActionError(ui::Prompter& prompter, const QString& place, const std::exception_ptr& error);
void ReportActionError(ui::Prompter& prompter, const QString& place, const std::exception_ptr& error,
                       db::HeldUp heldUp);

// Says in a box titled "Quendle", plainly, that the connection to the registry database was lost
// (db::connectionLostText), and counts it told, as the guard's report of the loss counts.
// What the loss cut short, when given, follows in the same box.
void TellConnectionLost(ui::Prompter& prompter, const QString& cutShort = {});

// A span of work that may meet the lost connection in several of its actions (a command around
// its window, an import and its report): the loss is told once over the span.
class ConnectionLossSpan {
public:
    ConnectionLossSpan();
    // The loss was told (by the guard or by TellConnectionLost) since the span began.
    bool told() const;
    // Tells the loss unless it was told since the span began.
    void tell(ui::Prompter& prompter, const QString& cutShort = {});

private:
    unsigned long long m_toldBefore;
};

// Marks a long job for its lifetime: a run whose window events go on while it works or waits for
// an answer, holding windows and the main connection (imports, the integrity check, data export,
// interactive linkage, file-level edits, the reports, the case search). The idle log-out waits
// until no such job runs.
class LongJobGuard {
public:
    LongJobGuard();
    ~LongJobGuard();
    LongJobGuard(const LongJobGuard&) = delete;
    LongJobGuard& operator=(const LongJobGuard&) = delete;
    static bool running();
};

// Makes a progress bar or wait box mark a long job for as long as it is shown (its own showing
// and hiding, whatever its parents do, until it is destroyed): work that shows it to paint its
// steps holds the idle log-out off with it, its questions included.
void LongJobWhileShown(QWidget* widget);

// The program's application object: an error that escapes an event handler the guard does not
// cover is reported here instead of ending the program. The guard stays the rule.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace quendle::core

#pragma once

#include <QString>
#include <functional>

namespace quendle::core {

// How the core's routines show a message and ask a question. The windows hand in the
// Prompter; tests hand in recorders.
enum class MessageIcon { None, Critical, Information, Question };
using ShowMessage = std::function<void(const QString& text, const QString& title, MessageIcon icon)>;
using AskYesNo = std::function<bool(const QString& text, const QString& title)>;

enum class OpenOutcome {
    Opened,
    Failed,       // "Error trying to open databases." (or the busy registry, plainly) was shown; the program ends
    ExclusiveUse, // another user holds the database; the refusal was shown; the program ends
};

// Opens the main, control, validation-code and linkage-rules connections from the
// configuration in coreState(). The caller ends the program unless the result is Opened.
OpenOutcome OpenDatabases(const ShowMessage& show);

// Each throws AppError on failure. OpenMainConnection returns false after refusing the start
// because another user holds exclusive use (message shown, connection closed).
bool OpenMainConnection(const ShowMessage& show);
bool OpenControlConnection();
bool OpenCatvalsConnection();
bool OpenLinkageRulesConnection();

// True when a user other than gstrLogonUserID holds exclusive use; sets gstrExclusiveUser.
bool FindExclusiveUser();

void CloseMainConnection();
// True while a transaction is open on the main connection, whoever began it.
bool MainTransactionOpen();
// Shows a report (an error box) at once, or once the transaction open on the main connection has
// ended: the failure of work joined to a caller's transaction is told after the caller has undone
// it, never while the transaction holds the registry. Inside a transaction the clerk decides (the
// import holding the registry for itself) it comes at once, before the clerk's decision.
void AfterMainTransaction(std::function<void()> report);
void CloseControlConnection();

// Appends "Text ( time ) " to this run's trace file (TraceFile: QndProfile.txt or the one named
// as the run's own report database is) in the program folder. The file stays open for
// the run (an import writes tens of thousands of lines); CloseProfileTrace ends it.
void WriteProfileTrace(const QString& text);
void CloseProfileTrace();

// The refusal text for a database held for exclusive use by userId.
QString exclusiveUseMessage(const QString& userId);

} // namespace quendle::core

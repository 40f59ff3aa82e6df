/*
 * Builds the notices shown for a failure caught in the engine. A lost database connection gets one
 * plain notice. Any other error gets a general notice and then a low-level notice that opens the
 * error's own help. Both of those reuse the text made by errorLine. showAll passes any list of
 * notices to a UserNotifier in turn.
 */
#include "logic_engine/interface/ErrorReports.h"

#include "logic_engine/base/EngineError.h"
#include "platform/db/Connection.h"

namespace quendle::fennick {

QString errorLine(const AppError& e, const QString& procedure)
{
    return procedure + QStringLiteral("\r\n") + e.description() + QLatin1Char('(')
        + QString::number(displayNumber(e.number())) + QLatin1Char(')');
}

std::vector<Notice> engineErrorReport(const AppError& e, const QString& procedure)
{
    // A lost connection to the database is no fault of the engine: named once, in plain words.
    if (db::isConnectionLost(e)) {
        Notice lost;
        lost.text = db::connectionLostText();
        lost.title = QStringLiteral("Quendle");
        lost.icon = Notice::Icon::Critical;
        return {lost};
    }
    Notice general;
    general.text = QStringLiteral("Source: ") + e.source() + QStringLiteral("\r\n") + errorLine(e, procedure);
    general.title = QStringLiteral("FennickHelp - help button is general");
    general.icon = Notice::Icon::Critical;
    general.helpButton = true;
    general.helpFile = kHelpFile;
    general.helpContext = 3;

    // The low-level notice has the same text as the general one but without the "Source:" line;
    // its title carries the source instead.
    Notice lowLevel;
    lowLevel.text = errorLine(e, procedure);
    lowLevel.title = QStringLiteral("Help button shows low level help.  Source:") + e.source();
    lowLevel.icon = Notice::Icon::Information;
    lowLevel.helpButton = true;
    lowLevel.helpFile = e.helpFile();
    lowLevel.helpContext = e.helpContext();
    return {general, lowLevel};
}

Notice simpleErrorReport(const AppError& e)
{
    // Only the text is set; title, icon and help fields keep the defaults of a new Notice.
    Notice n;
    n.text = e.description();
    return n;
}

void showAll(UserNotifier& notifier, const std::vector<Notice>& notices)
{
    for (const Notice& n : notices)
        notifier.show(n);
}

} // namespace quendle::fennick

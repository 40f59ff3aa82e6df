#include "main/core/ErrorReporter.h"

#include "main/core/CoreState.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"
#include "platform/ui/Prompter.h"

#include <QDebug>
#include <QGuiApplication>
#include <QThread>

namespace quendle::core {

namespace {
ui::Icon toIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Critical: return ui::Icon::Critical;
    case MessageIcon::Information: return ui::Icon::Information;
    case MessageIcon::Question: return ui::Icon::Question;
    case MessageIcon::None: break;
    }
    return ui::Icon::None;
}

std::function<void(int)>& busySleeper()
{
    static std::function<void(int)> sleeper;
    return sleeper;
}

void showDefaultPointer()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
}
} // namespace

ShowMessage PrompterShow(ui::Prompter& prompter)
{
    return [&prompter](const QString& text, const QString& title, MessageIcon icon) {
        prompter.msgBox(text, ui::Buttons::OK, toIcon(icon), title);
    };
}

QString ErrorOccurredText(const QString& place, const QString& description, long number)
{
    return "Error occurred in " + place + "\n" + description + " (" + QString::number(number) + ")";
}

QString PlainOr(const AppError& error, const QString& detailed)
{
    return db::isPlainFailure(error) ? error.description() : detailed;
}

QString BusyRegistryText(db::HeldUp heldUp, const QString& place, long number)
{
    qWarning().noquote() << QStringLiteral("%1: the registry database stayed locked by another program (%2)")
                                .arg(place)
                                .arg(number);
    return db::databaseBusyText(heldUp);
}

void ReportError(bool raise, const QString& message, int& number, const QString& source, const ShowMessage& show)
{
    showDefaultPointer();
    if (raise) {
        number = 100;
        throw AppError(number + 9, source, message);
    }
    show(message, source, MessageIcon::Critical);
}

QString FormatAdoErrors()
{
    QString text;
    const auto& conn = coreState().gconMain;
    if (!conn)
        return text;
    for (const db::DriverError& e : conn->errors()) {
        text += "Error #" + QString::number(e.number) + "\r";
        text += "   " + e.description + "\r";
        text += "   (Source: " + e.source + ")\r";
        text += "   (SQL State: " + e.sqlState + ")\r";
        text += "   (NativeError: " + QString::number(e.nativeError) + ")\r";
    }
    return text;
}

void BusyWait(int& count)
{
    const int ms = std::clamp(count, 0, 500);
    if (busySleeper())
        busySleeper()(ms);
    else if (ms > 0)
        QThread::msleep(ms);
}

void SetBusyWaitSleeper(std::function<void(int ms)> sleeper)
{
    busySleeper() = std::move(sleeper);
}

} // namespace quendle::core

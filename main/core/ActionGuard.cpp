#include "main/core/ActionGuard.h"

#include "main/core/Connections.h"
#include "main/core/CoreState.h"
#include "main/core/ErrorReporter.h"
#include "main/core/TerminationSignals.h"
#include "platform/db/Connection.h"
#include "platform/error/ShownError.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/Prompter.h"

#include <QDebug>
#include <QEvent>
#include <QWidget>
#include <optional>

namespace quendle::core {

namespace {
int& longJobs()
{
    static int running = 0;
    return running;
}

unsigned long long& lossesTold()
{
    static unsigned long long told = 0;
    return told;
}
} // namespace

void TellConnectionLost(ui::Prompter& prompter, const QString& cutShort)
{
    ++lossesTold();
    prompter.msgBox(cutShort.isEmpty() ? db::connectionLostText() : db::connectionLostText() + "\r\n\r\n" + cutShort,
                    ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
}

ConnectionLossSpan::ConnectionLossSpan() : m_toldBefore(lossesTold()) {}

bool ConnectionLossSpan::told() const
{
    return lossesTold() != m_toldBefore;
}

void ConnectionLossSpan::tell(ui::Prompter& prompter, const QString& cutShort)
{
    if (!told())
        TellConnectionLost(prompter, cutShort);
}

LongJobGuard::LongJobGuard()
{
    ++longJobs();
}

LongJobGuard::~LongJobGuard()
{
    --longJobs();
}

bool LongJobGuard::running()
{
    return longJobs() > 0;
}

namespace {
// Lives as the widget's child: the job ends with the hiding or with the widget.
class ShownJob : public QObject {
public:
    explicit ShownJob(QWidget* widget) : QObject(widget)
    {
        if (!widget->isHidden())
            m_job.emplace();
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The widget's own visibility: a minimised or hidden parent does not end the job.
        if (event->type() == QEvent::ShowToParent && !m_job)
            m_job.emplace();
        else if (event->type() == QEvent::HideToParent)
            m_job.reset();
        return QObject::eventFilter(watched, event);
    }

private:
    std::optional<LongJobGuard> m_job;
};
} // namespace

void LongJobWhileShown(QWidget* widget)
{
    new ShownJob(widget);
}

bool RunGuarded(ui::Prompter& prompter, const QString& place, const std::function<void()>& action)
{
    return RunGuarded(prompter, place, db::HeldUp::Save, action);
}

bool RunGuarded(ui::Prompter& prompter, const QString& place, db::HeldUp heldUp, const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (...) {
        ReportActionError(prompter, place, std::current_exception(), heldUp);
        return false;
    }
}

bool RunGuarded(const QString& place, const std::function<void()>& action)
{
    return RunGuarded(ui::prompter(), place, action);
}

void ReportActionError(ui::Prompter& prompter, const QString& place, const std::exception_ptr& error)
{
    ReportActionError(prompter, place, error, db::HeldUp::Save);
}

void ReportActionError(ui::Prompter& prompter, const QString& place, const std::exception_ptr& error, db::HeldUp heldUp)
{
    int number = int(db::kGenericError);
    QString description;
    bool shown = false;
    try {
        std::rethrow_exception(error);
    } catch (const JobStopped&) {
        // The job stopped as it was asked to: the program is ending, and nothing went wrong.
        return;
    } catch (const AppError& e) {
        number = e.number();
        description = e.description();
        shown = dynamic_cast<const ShownError*>(&e) != nullptr;
    } catch (const std::exception& e) {
        description = QString::fromLocal8Bit(e.what());
    } catch (...) {
        description = QStringLiteral("Unexpected error.");
    }
    // A lost connection, a registry busy with another's write or another's write to the same records
    // at the same moment is no fault of the action: each is named plainly, without place or number.
    QString text = ErrorOccurredText(place, description, number);
    if (number == errnum::ConnectionLost)
        text = db::connectionLostText();
    else if (number == errnum::DatabaseBusy)
        text = BusyRegistryText(heldUp, place, number);
    else if (number == errnum::WriteConflict)
        text = db::writeConflictText();

    try {
        if (shown || TerminationSignals::requested()) {
            ReportError(false, text, number, QStringLiteral("Quendle"), [](const QString&, const QString&, MessageIcon) {});
            if (!shown)
                qWarning().noquote() << text;
            return;
        }
        if (number == errnum::ConnectionLost)
            ++lossesTold();
        // A transaction still open is a running job's, which the guard leaves alone: its box waits
        // for the job's transaction to end, unless the clerk decides that transaction.
        AfterMainTransaction([&prompter, text, number]() mutable {
            ReportError(false, text, number, QStringLiteral("Quendle"), PrompterShow(prompter));
        });
    } catch (...) {
        // The report itself failed: say what happened on the error stream at least.
        ui::ShowDefaultPointer();
        qWarning().noquote() << text;
        try {
            if (!shown && !TerminationSignals::requested())
                prompter.msgBox(text, ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Quendle"));
        } catch (...) {
        }
    }
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportActionError(ui::prompter(), QStringLiteral("the event handler"), std::current_exception());
        return false;
    }
}

} // namespace quendle::core

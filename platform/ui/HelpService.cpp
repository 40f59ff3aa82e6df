#include "platform/ui/HelpService.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

namespace quendle::ui {

namespace {
struct State {
    QString helpFile;
    std::vector<HelpService::Request> requests;
};
State& state()
{
    static State s;
    return s;
}

constexpr const char* kContextProperty = "quendleHelpContext";

// Answers F1 anywhere in the program.
class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || !watched->isWidgetType())
            return false;
        for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
            const int context = HelpService::helpContext(w);
            if (context != 0) {
                HelpService::open(context);
                return true;
            }
        }
        HelpService::openContents();
        return true;
    }
};
} // namespace

void HelpService::setHelpFile(const QString& path)
{
    state().helpFile = path;
}

QString HelpService::helpFile()
{
    return state().helpFile;
}

void HelpService::open(int context)
{
    state().requests.push_back(Request{Kind::Context, context, state().helpFile});
}

void HelpService::open(const QString& helpFile, int context)
{
    state().requests.push_back(Request{Kind::Context, context, helpFile});
}

void HelpService::openContents()
{
    state().requests.push_back(Request{Kind::Contents, 0, state().helpFile});
}

void HelpService::openSearch()
{
    state().requests.push_back(Request{Kind::Search, 0, state().helpFile});
}

void HelpService::setHelpContext(QWidget* widget, int context)
{
    widget->setProperty(kContextProperty, context);
}

int HelpService::helpContext(const QWidget* widget)
{
    return widget->property(kContextProperty).toInt();
}

void HelpService::installHelpKey()
{
    static HelpKeyFilter* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new HelpKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

const std::vector<HelpService::Request>& HelpService::requests()
{
    return state().requests;
}

void HelpService::clearRequests()
{
    state().requests.clear();
}

} // namespace quendle::ui

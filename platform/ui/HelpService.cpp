#include "platform/ui/HelpService.h"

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

void HelpService::openContents()
{
    state().requests.push_back(Request{Kind::Contents, 0, state().helpFile});
}

void HelpService::openSearch()
{
    state().requests.push_back(Request{Kind::Search, 0, state().helpFile});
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

#pragma once

#include "main/core/CoreState.h"
#include "main/shell/MainLoad.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/ScriptedPrompter.h"

#include <optional>
#include <vector>

namespace quendle::core::testkit {

// Lets thirty idle minutes pass on the main window's log-out timer, with the time-out on: true
// when the timer would log the user out now. The timer's own counts are left as they were.
inline bool IdleLogoutDue()
{
    auto& s = core::coreState();
    const bool timeOutOff = s.gblnTimeOutOff;
    const auto ticks = s.glngLogoutTicks;
    const auto snapshot = s.glngActivitySnapshot;
    const auto answeredSeen = s.questionsAnsweredSeen;
    s.gblnTimeOutOff = false;
    s.glngLogoutTicks = 0;
    s.glngActivitySnapshot = s.glngActivityCount;
    s.questionsAnsweredSeen = ui::questionsAnswered();
    bool due = false;
    for (int i = 0; i < core::kLogoutCheckTicks && !due; ++i)
        due = core::LogoutTimerTick();
    s.gblnTimeOutOff = timeOutOff;
    s.glngLogoutTicks = ticks;
    s.glngActivitySnapshot = snapshot;
    s.questionsAnsweredSeen = answeredSeen;
    return due;
}

// A scripted prompter before whose every message a person walks away for thirty minutes: for
// each message shown, in order, whether the idle log-out would have struck while it waited.
class IdleWhileAskedPrompter : public ui::ScriptedPrompter {
public:
    struct Wait {
        QString text;
        bool logoutDue;
    };
    const std::vector<Wait>& waits() const { return m_waits; }
    // Whether the log-out was due at the first message whose text starts with start; nothing
    // when no such message was shown.
    std::optional<bool> logoutDueAt(const QString& start) const
    {
        for (const Wait& w : m_waits)
            if (w.text.startsWith(start))
                return w.logoutDue;
        return std::nullopt;
    }

protected:
    ui::Answer showMessage(const ui::MessageRequest& request) override
    {
        m_waits.push_back({request.text, IdleLogoutDue()});
        return ScriptedPrompter::showMessage(request);
    }

private:
    std::vector<Wait> m_waits;
};

} // namespace quendle::core::testkit

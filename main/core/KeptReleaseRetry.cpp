#include "main/core/KeptReleaseRetry.h"

#include "main/core/ActionGuard.h"
#include "main/core/CoreState.h"
#include "main/core/LogonState.h"
#include "platform/db/Connection.h"
#include "platform/error/AppError.h"

#include <QScopeGuard>
#include <algorithm>
#include <iterator>

namespace quendle::core {

KeptReleaseRetry::Outcome KeptReleaseRetry::tick()
{
    auto& s = coreState();
    const std::shared_ptr<db::Connection> connections[] = {s.gconMain, s.gconControl, s.gconCatvals,
                                                           s.gconLinkageRules};
    const auto keeps = [](const std::shared_ptr<db::Connection>& c) {
        return c && c->isOpen() && c->workWaitsForServer();
    };
    if (std::none_of(std::begin(connections), std::end(connections), keeps))
        return Outcome::NothingKept;
    // A refusal's box runs window events: a try meanwhile waits. Neither is a long job's
    // connection opened again between its statements (rows it still reads, a question it asks).
    if (m_trying || LongJobGuard::running())
        return Outcome::Deferred;
    m_trying = true;
    const auto tried = qScopeGuard([this] { m_trying = false; });
    const BriefLockWaits brief({s.gconMain, s.gconControl, s.gconCatvals, s.gconLinkageRules},
                               db::Connection::kWorkWhenBackLockWait);
    Outcome outcome = Outcome::GivenBack;
    for (const auto& c : connections) {
        if (!keeps(c))
            continue;
        try {
            // False inside a transaction, which the work would join.
            if (!c->retryWorkWhenBack())
                outcome = Outcome::Deferred;
        } catch (const AppError& e) {
            if (!db::isConnectionLost(e))
                throw;
            if (outcome == Outcome::GivenBack)
                outcome = Outcome::OutOfReach;
        }
    }
    return outcome;
}

} // namespace quendle::core

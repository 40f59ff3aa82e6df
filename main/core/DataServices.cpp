#include "main/core/DataServices.h"

#include "main/core/CoreState.h"
#include "main/core/LogonState.h"
#include "main/core/TerminationSignals.h"
#include "platform/ui/Prompter.h"

namespace quendle::core {

dataservices::DataServices& DataServices()
{
    auto& s = coreState();
    if (!s.gobjDataServices) {
        using Services = dataservices::DataServices;
        s.gobjDataServices = std::make_shared<Services>();
        s.gobjDataServices->setReleaseFailureReport(
            [](Services::LockKind kind, const QString& what, const QString& why, Services::KeptFor keptFor) {
                ReportReleaseFailed(kind == Services::LockKind::TableGroup ? KeptMark::TableGroup : KeptMark::Record,
                                    what, why,
                                    keptFor == Services::KeptFor::Refusal ? KeptFor::Refusal : KeptFor::LostConnection);
            });
        // A group still held after the wait: the one box of the refused action (its window adds none).
        s.gobjDataServices->setRefusalReport([](const Services::TableGroupRefusal& refusal) {
            ui::prompter().msgBox(refusal.text() +
                                      "\nIf it stays in use, an administrator can release it in Administration > "
                                      "Unlock Tables.",
                                  ui::Buttons::OK, ui::Icon::Exclamation, QStringLiteral("Quendle"));
        });
        // A termination signal ends the wait at once, as it ends a wait for the registry's write lock.
        s.gobjDataServices->setWaitWatch([] { return StopRequested(); });
    }
    return *s.gobjDataServices;
}

} // namespace quendle::core

#include "main/core/NobodysAnswer.h"

#include "main/core/TerminationSignals.h"
#include "platform/ui/Prompter.h"

namespace quendle::core {

bool AnsweredByNobody()
{
    return ui::nobodyToAnswer();
}

void StopIfAnsweredByNobody()
{
    if (AnsweredByNobody())
        throw JobStopped();
}

} // namespace quendle::core

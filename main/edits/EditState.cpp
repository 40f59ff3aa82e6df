#include "main/edits/EditState.h"

namespace quendle::edits {

EditState& editState()
{
    static EditState state;
    return state;
}

void resetEditState()
{
    editState() = EditState{};
}

} // namespace quendle::edits

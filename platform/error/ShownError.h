#pragma once

#include "platform/error/AppError.h"

namespace quendle {

// An error the user has been shown already. It still ends the action it interrupts: whatever
// reports errors at the action's end rolls back as usual and shows nothing more (one message per
// fault).
class ShownError : public AppError {
public:
    explicit ShownError(const AppError& shown) : AppError(shown) {}
};

} // namespace quendle

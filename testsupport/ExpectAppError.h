#pragma once

#include "platform/error/AppError.h"

#include <gtest/gtest.h>
#include <utility>

namespace quendle::testsupport {

// Runs call, which must raise an AppError; returns it for further checks. Records a failure when
// nothing or something else is raised (the result is then an AppError numbered 0).
template <typename Call>
AppError caughtAppError(Call&& call)
{
    try {
        std::forward<Call>(call)();
    } catch (const AppError& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "raised another error: " << e.what();
        return AppError(0, {}, {});
    }
    ADD_FAILURE() << "no AppError raised";
    return AppError(0, {}, {});
}

// The number of the AppError call raises, or 0 when it returns (for tables of cases where some
// calls succeed).
template <typename Call>
int appErrorNumber(Call&& call)
{
    try {
        std::forward<Call>(call)();
    } catch (const AppError& e) {
        return e.number();
    }
    return 0;
}

// Runs call, which must raise an AppError numbered number; returns it for further checks.
template <typename Call>
AppError expectAppError(int number, Call&& call)
{
    AppError e = caughtAppError(std::forward<Call>(call));
    EXPECT_EQ(e.number(), number) << e.description().toStdString();
    return e;
}

} // namespace quendle::testsupport

#include "platform/error/AppError.h"
#include <gtest/gtest.h>

TEST(AppError, KeepsNumberSourceAndDescription)
{
    quendle::AppError e(109, "SaveDisposition", "No Abstract selected.");
    EXPECT_EQ(e.number(), 109);
    EXPECT_EQ(e.source(), "SaveDisposition");
    EXPECT_EQ(e.description(), "No Abstract selected.");
    EXPECT_STREQ(e.what(), "No Abstract selected.");
}

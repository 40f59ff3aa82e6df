#include "logic_engine/interface/LinkageDates.h"

#include "platform/error/AppError.h"
#include "testsupport/ExpectAppError.h"

#include <gtest/gtest.h>

using namespace quendle::fennick;
using quendle::testsupport::expectAppError;

TEST(MonthsBetween, MonthsOfYearAndMonthOnly)
{
    struct Case {
        const char* a;
        const char* b;
        int months;
    };
    for (const Case& c : {Case{"20040115", "20031228", 1}, {"20031228", "20040115", 1}, {"20040299", "20031220", 2},
                          {"20049901", "20031220", 99999999}, {"99990101", "20031220", 99999999},
                          {"20040101", "20040131", 0}, {"19991231", "20040101", 49}}) {
        QString a = c.a, b = c.b;
        EXPECT_EQ(MonthsBetween("m", a, b), c.months) << c.a << " " << c.b;
    }
    QString a = "20040299", b = "20040101";
    MonthsBetween("m", a, b);
    EXPECT_EQ(a, "20040215"); // the caller's text changes

    QString bad = "20040231", good = "20040101";
    EXPECT_THROW(MonthsBetween("m", bad, good), quendle::AppError);
    QString blank, other = "20040101";
    expectAppError(13, [&] { MonthsBetween("m", blank, other); });
}

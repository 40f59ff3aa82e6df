/*
 * Checks nameKey against a table of cases. Each part is trimmed and the middle name is cut to its
 * first letter; the parts are joined with commas, and a null last, first or middle part makes the
 * whole key null.
 */
#include "main/records/NameKey.h"

#include <gtest/gtest.h>

namespace quendle::records {
namespace {

using dataobjects::FieldValue;

TEST(NameKey, BlanksTrimmedMiddleInitialNullPartGivesNull)
{
    struct Case {
        FieldValue last, first, middle, expected;
    };
    const Case cases[] = {
        {"DOE ", " JANE", "ANN", "DOE,JANE,A"},
        {"DOE", "JANE", "", "DOE,JANE,"},
        {"DOE", "JANE", "  B ", "DOE,JANE,B"},
        {"", "", "", ",,"},
        {"O'NEIL", "MARY JO", "X", "O'NEIL,MARY JO,X"},
        {"DOE", "JANE", std::nullopt, std::nullopt},
        {std::nullopt, "JANE", "A", std::nullopt},
        {"DOE", std::nullopt, "A", std::nullopt},
    };
    // The streamed last name, or "(null)" when it is null, shows which case failed.
    for (const Case& c : cases)
        EXPECT_EQ(nameKey(c.last, c.first, c.middle), c.expected) << c.last.value_or("(null)").toStdString();
}

} // namespace
} // namespace quendle::records

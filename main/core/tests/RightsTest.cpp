#include "main/core/Rights.h"
#include "main/core/testkit/CoreDbFixture.h"
#include "platform/error/ShownError.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::core;

class RightsDb : public core::testing::CoreDb {};

TEST_P(RightsDb, EachCodeReadsItsOwnColumn)
{
    addUser("EDT", "Editor", {0, -1, 0, 0, 0});
    addUser("ALL", "All", {-1, -1, -1, -1, -1});
    addUser("NUL", "Nulls", {QVariant(), QVariant(), 1, QVariant(), 0});
    struct Case { const char* user; long level; bool granted; };
    const Case cases[] = {
        {"EDT", 2, true}, {"EDT", 1, false}, {"EDT", 4, false}, {"EDT", 6, false}, {"EDT", 8, false},
        {"ALL", 1, true}, {"ALL", 2, true}, {"ALL", 4, true}, {"ALL", 6, true}, {"ALL", 8, true},
        {"ALL", 0, false}, {"ALL", 3, false}, {"ALL", 5, false}, {"ALL", 7, false}, {"ALL", 16, false},
        {"NUL", 1, false}, {"NUL", 4, true}, {"NUL", 2, false},
        {" EDT ", 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidateAccess(c.user, c.level, recorder()), c.granted) << c.user << " " << c.level;
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(coreState().glngActivityCount, qint64(std::size(cases)));
}

TEST_P(RightsDb, UnknownUserGetsOneMessagePerCall)
{
    addUser("EDT", "Editor", {0, -1, 0, 0, 0});
    EXPECT_FALSE(ValidateAccess("QX9", 1, recorder()));
    EXPECT_FALSE(ValidateAccess("QX9", 2, recorder()));
    EXPECT_FALSE(ValidateAccess("QX9", 3, recorder()));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(std::get<0>(shown[0]), "Unable to find user ID QX9 to validate access authorization.");
    EXPECT_EQ(std::get<1>(shown[0]), "Validate Access Authorization");
    EXPECT_EQ(std::get<2>(shown[0]), MessageIcon::Critical);
}

TEST_P(RightsDb, RightsChangedElsewhereApplyAtTheNextCheck)
{
    addUser("EDT", "Editor", {0, -1, 0, 0, 0});
    EXPECT_FALSE(ValidateAccess("EDT", 1, recorder()));
    db().connect()->execute("UPDATE USERS SET ADMIN = -1 WHERE USERID = 'EDT'");
    EXPECT_TRUE(ValidateAccess("EDT", 1, recorder()));
}

TEST_P(RightsDb, EmptyUserTableShowsTheErrorAndRefuses)
{
    EXPECT_FALSE(ValidateAccess("ABC", 1, recorder()));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(std::get<0>(shown[0]).startsWith("3021Either BOF or EOF"));
    EXPECT_EQ(std::get<2>(shown[0]), MessageIcon::None);
}

TEST_P(RightsDb, NoConnectionRefusesSilently)
{
    coreState().gconMain.reset();
    EXPECT_FALSE(ValidateAccess("ABC", 1, recorder()));
    EXPECT_FALSE(HoldsRight("ABC", 1));
    EXPECT_TRUE(shown.empty());
}

// A failing database is not a refusal: the check shows the error once and ends the caller's
// action, so that no "You do not have authorization" follows it.
TEST_P(RightsDb, ADatabaseFailureIsShownOnceAndEndsTheCheck)
{
    addUser("EDT", "Editor", {0, -1, 0, 0, 0});
    conn().execute("ALTER TABLE USERS RENAME TO USERS_AWAY");
    try {
        ValidateAccess("EDT", 2, recorder());
        ADD_FAILURE() << "no error";
    } catch (const ShownError& e) {
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(std::get<0>(shown[0]), QString::number(e.number()) + e.description());
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(std::get<1>(shown[0]), "Quendle");
    EXPECT_EQ(std::get<2>(shown[0]), MessageIcon::None);

    // The silent check shows nothing and leaves the report to the action's guard.
    shown.clear();
    try {
        HoldsRight("EDT", 2);
        ADD_FAILURE() << "no error";
    } catch (const AppError& failure) {
        EXPECT_EQ(dynamic_cast<const ShownError*>(&failure), nullptr);
    }
    EXPECT_TRUE(shown.empty());

    conn().execute("ALTER TABLE USERS_AWAY RENAME TO USERS");
    EXPECT_TRUE(ValidateAccess("EDT", 2, recorder()));
    EXPECT_TRUE(HoldsRight("EDT", 2));
    EXPECT_FALSE(HoldsRight("EDT", 1));
    EXPECT_FALSE(HoldsRight("QX9", 1)); // no row: no right, and nothing said
    EXPECT_TRUE(shown.empty());
}

QUENDLE_DB_TEST(RightsDb);

// A user signing on while an administrator saves or deletes that user, on two workstations at the
// same moment: the sign-on takes the users' table before the user's row, and so do the
// administrator's writes, so neither waits on the other in a circle; both land.
#include "main/admin/UserMaintenance.h"
#include "main/admin/UserRights.h"

#include "AdminFixture.h"
#include "main/core/LogonState.h"
#include "main/core/testkit/Workstation.h"

using namespace quendle;
using namespace quendle::admin;
using core::testing::Workstation;

namespace {

constexpr int kRounds = 8;

class SignOnAtOnce : public admin::testing::AdminDb {
protected:
    void SetUp() override
    {
        AdminDb::SetUp();
        addUser("USR", "PLAIN USER", {0, -1, -1, 0, 0});
    }
    // The administrator's workstation: 0 grants or withdraws the user's Consolidator right, as
    // User Authorization Level saves it; 1 deletes the user from the user window's list.
    std::unique_ptr<Workstation> administrator()
    {
        const auto save = [](ui::ScriptedPrompter& prompter) -> QString {
            UserRights rights(*core::coreState().gconMain, core::DataServices(), prompter);
            const auto shown = rights.load("USR");
            if (!shown)
                return "not shown";
            const RightBoxes boxes = ApplyRightClick(*shown, RightBox::Consolidator, !shown->consolidator);
            return rights.save("USR", "PLAIN USER", boxes) == UserRights::Saved::Written ? "saved" : "not saved";
        };
        const auto remove = [](ui::ScriptedPrompter& prompter) -> QString {
            UserMaintenance users(*core::coreState().gconMain, core::DataServices(), prompter);
            prompter.answer(ui::Answer::Yes); // "Are you sure you want to delete user ..."
            return users.cmdDelete("PLAIN USER\tUSR").removeEntry.isEmpty() ? "not deleted" : "deleted";
        };
        return std::make_unique<Workstation>(db().connectionString(), "ADM", std::vector<Workstation::Action>{save, remove});
    }
    // The user's workstation: 0 signs on.
    std::unique_ptr<Workstation> user()
    {
        const auto signOn = [](ui::ScriptedPrompter&) -> QString {
            QStringList said;
            const bool on = core::LogOnUserOn(*core::coreState().gconMain, "USR",
                                              [&](const QString& text, const QString&, core::MessageIcon) { said << text; });
            return (on ? QStringLiteral("signed on") : QStringLiteral("not signed on")) +
                (said.isEmpty() ? QString() : "\n" + said.join("\n"));
        };
        return std::make_unique<Workstation>(db().connectionString(), "USR", std::vector<Workstation::Action>{signOn});
    }
    // The two actions at the same moment, in the order given, with the user's row held meanwhile.
    void atOnce(Workstation& first, int firstAction, Workstation& second, int secondAction)
    {
        core::testing::runAtOnce(engine(), db().connectionString(),
                                 "SELECT USERID FROM USERS WHERE USERID = 'USR' FOR UPDATE", {first, firstAction},
                                 {second, secondAction});
    }
};

TEST_P(SignOnAtOnce, ASignOnAndARightsSaveOfTheSameUserBothLand)
{
    auto admin = administrator();
    auto signingOn = user();
    ASSERT_TRUE(admin->started() && signingOn->started());
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const int before = column("USR", "LINKER").toInt();
        // Either one first, in turn.
        if (round % 2 == 0)
            atOnce(*admin, 0, *signingOn, 0);
        else
            atOnce(*signingOn, 0, *admin, 0);
        EXPECT_EQ(admin->outcome().toStdString(), "saved\nAuthorization level(s) for PLAIN USER are set.");
        EXPECT_EQ(signingOn->outcome().toStdString(), "signed on");
        EXPECT_NE(column("USR", "LINKER").toInt(), before);
        EXPECT_EQ(column("USR", "LogonStatus").toInt(), -1);
        conn().execute("UPDATE USERS SET LogonStatus = 0 WHERE USERID = 'USR'");
    }
}

TEST_P(SignOnAtOnce, ASignOnAndADeleteOfTheSameUserBothLand)
{
    auto admin = administrator();
    auto signingOn = user();
    ASSERT_TRUE(admin->started() && signingOn->started());
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        if (round % 2 == 0)
            atOnce(*admin, 1, *signingOn, 0);
        else
            atOnce(*signingOn, 0, *admin, 1);
        EXPECT_EQ(admin->outcome().toStdString(), "deleted\nAre you sure you want to delete user PLAIN USER");
        // A user deleted first is let in with no mark, as the sign-on lets in an ID it does not find.
        EXPECT_EQ(signingOn->outcome().toStdString(), "signed on");
        EXPECT_EQ(conn().count("SELECT USERID FROM USERS WHERE USERID = 'USR'"), 0);
        addUser("USR", "PLAIN USER", {0, -1, -1, 0, 0});
    }
}

QUENDLE_DB_TEST(SignOnAtOnce);

} // namespace

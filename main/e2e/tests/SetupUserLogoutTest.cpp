#include "main/admin/AdminWindows.h"
#include "main/e2e/tests/RegistryDayFixture.h"
#include "main/shell/testkit/IdleLogout.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>

namespace quendle::e2e::testing {
namespace {

class SetupUserSignOn : public RegistryDay {};

// The set-up user signs on to a new registry. The main window's load holds the idle log-out off
// while it runs (here at its administrator's password window); the user window that follows waits
// for the user as a question does and holds it off too.
TEST_P(SetupUserSignOn, TheLoadAndTheUserWindowHoldOffTheIdleLogOut)
{
    std::optional<bool> dueInTheLoad;
    std::optional<bool> dueInTheUserWindow;
    prompter->answer(ui::Answer::Yes); // "Do you have the Administrator's Password?"
    driver->when("frmAdmin", [&](QWidget* w) {
        dueInTheLoad = core::testkit::IdleLogoutDue();
        auto* box = w->findChild<QLineEdit*>("txtPassword");
        QTest::keyClicks(box, kAdminPassword);
        QTest::keyClick(box, Qt::Key_Return);
    });
    driver->when("frmQndUserID", [&](QWidget* w) {
        dueInTheUserWindow = core::testkit::IdleLogoutDue();
        prompter->answer(ui::Answer::Yes); // the set-up user ends the program on leaving
        static_cast<admin::frmQndUserID*>(w)->cmdCancel->click();
    });
    EXPECT_EQ(startProgram("QX9", {}), nullptr) << shownTexts().join(" | ").toStdString();
    expectScriptPlayed();
    EXPECT_EQ(dueInTheLoad, false);
    EXPECT_EQ(dueInTheUserWindow, false);
}

INSTANTIATE_TEST_SUITE_P(Engines, SetupUserSignOn, ::testing::ValuesIn(db::testkit::testEngines()),
                         [](const ::testing::TestParamInfo<db::Engine>& info) {
                             return std::string(info.param == db::Engine::SQLite ? "SQLite" : "PostgreSQL");
                         });

} // namespace
} // namespace quendle::e2e::testing

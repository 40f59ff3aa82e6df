/*
 * Tests of WindowDriver: a step registered with when() runs on the shown modal window whose object
 * name, or whose class for an unnamed dialog, matches it. A modal window that no step answers is
 * rejected once the driver's patience runs out, and the driver reports it in failures() along with
 * the steps still waiting.
 */
#include "main/e2e/WindowDriver.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace quendle::e2e {
namespace {

TEST(WindowDriver, StepsRunInOrderOnTheWindowsTheyNameAndNest)
{
    WindowDriver driver;
    QDialog outer;
    outer.setObjectName("frmOuter");
    QStringList seen;
    driver.when("frmOuter", [&](QWidget*) {
        seen << "outer";
        // The inner dialog runs its own exec() inside the outer step, so the inner step runs and
        // closes it before this step goes on; that is why "inner" comes before "inner closed".
        QDialog inner(&outer);
        inner.setObjectName("frmInner");
        inner.exec();
        seen << "inner closed";
        outer.accept();
    });
    driver.when("frmInner", [&](QWidget* w) {
        seen << "inner";
        static_cast<QDialog*>(w)->accept();
    });
    EXPECT_EQ(outer.exec(), QDialog::Accepted);
    EXPECT_EQ(seen, QStringList({"outer", "inner", "inner closed"}));
    EXPECT_TRUE(driver.unmet().isEmpty());
    EXPECT_TRUE(driver.failures().isEmpty());
}

TEST(WindowDriver, APlatformDialogWithoutANameIsFoundByItsClass)
{
    WindowDriver driver;
    QMessageBox box(QMessageBox::Information, "Title", "Text", QMessageBox::Ok);
    bool found = false;
    driver.when("QMessageBox", [&](QWidget* w) {
        found = w == &box;
        buttonOf(w, "OK")->click();
    });
    box.exec();
    EXPECT_TRUE(found);
    // A named window of ours is not taken for the class it is made of.
    QDialog named;
    named.setObjectName("frmNamed");
    named.show();
    // A widget with an object name is found only by that name, so asking for its class "QDialog"
    // finds nothing.
    EXPECT_EQ(shownWindow("QDialog"), nullptr);
    EXPECT_EQ(shownWindow("frmNamed"), &named);
}

TEST(WindowDriver, AModalWindowNoStepAnswersIsClosedAndReported)
{
    WindowDriver driver;
    // A short patience closes the unanswered frmStuck quickly instead of leaving exec() blocked.
    driver.setPatience(100);
    // This step never runs; it stays unmet, and the failure for frmStuck names it as a step that
    // was still waiting.
    driver.when("frmNeverShown", [](QWidget*) {});
    QDialog stuck;
    stuck.setObjectName("frmStuck");
    EXPECT_EQ(stuck.exec(), QDialog::Rejected);
    ASSERT_EQ(driver.failures().size(), 1);
    EXPECT_TRUE(driver.failures().front().startsWith("frmStuck waited unanswered"));
    EXPECT_TRUE(driver.failures().front().contains("frmNeverShown"));
}

} // namespace
} // namespace quendle::e2e

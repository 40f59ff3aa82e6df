/*
 * Tests the notice box frmInstantMsgBox and the menu CaseHistoryMenu. The self-closing flash is
 * timed, and the box's default title and text are checked. prepare() sets whether the linkages
 * action is visible, and each menu action is checked to run its own callback.
 */
#include "main/case_editor/CaseNotices.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quendle::case_editor;

namespace {

TEST(CaseNotices, SelfClosingNoticeEndsItsModalShow)
{
    QElapsedTimer clock;
    clock.start();
    // flash returns only once the notice has closed itself, so the elapsed time bounds how long it
    // was shown.
    frmInstantMsgBox::flash("Update Analytic cases only!");
    EXPECT_GE(clock.elapsed(), 400);
}

TEST(CaseNotices, WaitNoticeStaysWhileItsTimerIsOff)
{
    frmInstantMsgBox box;
    EXPECT_EQ(box.windowTitle(), "Quendle");
    EXPECT_EQ(box.lblMsg->text(), "Update Analytic cases only!");
    // With Timer1 stopped, the box cannot close itself and stays visible after show().
    box.Timer1->stop();
    box.lblMsg->setText("Loading the tree structure. Please wait ...");
    box.show();
    EXPECT_TRUE(box.isVisible());
    box.close();
}

TEST(CaseNotices, HistoryMenuOffersLinkagesForTumoursAndAbstracts)
{
    int updates = 0;
    int linkages = 0;
    // The first callback counts the updates action; the second counts the linkages action.
    CaseHistoryMenu menu([&] { ++updates; }, [&] { ++linkages; });
    menu.prepare("P");
    EXPECT_FALSE(menu.mnuLinkagesLog->isVisible());
    menu.prepare("A");
    EXPECT_TRUE(menu.mnuLinkagesLog->isVisible());
    menu.mnuUpdatesLog->trigger();
    menu.mnuLinkagesLog->trigger();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(linkages, 1);
    EXPECT_EQ(menu.mnuUpdatesLog->text(), "Updates History");
}

} // namespace

/*
 * Checks three things. RecordingNotifier answers from its script first and then with the first
 * button. It records every notice with its help fields. A default Notice is titled "Fennick".
 */
#include "logic_engine/base/UserNotifier.h"

#include <gtest/gtest.h>

using namespace quendle::fennick;

TEST(RecordingNotifier, RecordsNoticesAndAnswersFromItsScript)
{
    RecordingNotifier n;
    n.answerNext(NoticeAnswer::No);
    Notice q;
    q.text = "Continue?";
    q.buttons = Notice::Buttons::YesNo;
    EXPECT_EQ(n.show(q), NoticeAnswer::No);
    EXPECT_EQ(n.show(q), NoticeAnswer::Yes); // script used up: the first button

    Notice help;
    help.text = "Source: X";
    help.title = "FennickHelp - help button is general";
    help.icon = Notice::Icon::Critical;
    help.helpButton = true;
    help.helpFile = "FennickHelp.hlp";
    help.helpContext = 3;
    // A default Ok box answers Ok with the script empty, whatever its help settings.
    EXPECT_EQ(n.show(help), NoticeAnswer::Ok);

    ASSERT_EQ(n.shown().size(), 3u);
    EXPECT_EQ(n.shown()[2].helpContext, 3);
    EXPECT_EQ(n.texts(), std::vector<QString>({"Continue?", "Continue?", "Source: X"}));
    EXPECT_EQ(Notice().title, "Fennick");
}

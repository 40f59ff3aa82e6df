/*
 * Tests that PrompterNotifier shows a Notice through the installed prompter, passing on its text,
 * title, icon and optional help topic and returning the prompter's answer as a NoticeAnswer. A
 * ScriptedPrompter is installed globally, and the test removes it at the end.
 */
#include "main/linkage/PrompterNotifier.h"

#include "platform/ui/ScriptedPrompter.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::fennick;

TEST(PrompterNotifier, ShowsNoticesThroughThePrompter)
{
    auto scripted = std::make_shared<ui::ScriptedPrompter>();
    // The scripted OK is expected back as NoticeAnswer::Ok.
    scripted->answer(ui::Answer::OK);
    ui::setPrompter(scripted);
    PrompterNotifier notifier;
    Notice n;
    n.text = "Linkage is being maintained";
    n.title = "Out of Service Message";
    n.icon = Notice::Icon::Critical;
    EXPECT_EQ(notifier.show(n), NoticeAnswer::Ok);
    ASSERT_EQ(scripted->messages().size(), 1u);
    EXPECT_EQ(scripted->messages()[0].text(), n.text);
    EXPECT_EQ(scripted->messages()[0].title(), n.title);
    EXPECT_EQ(scripted->messages()[0].icon(), ui::Icon::Critical);
    // Without helpButton no help request is sent.
    EXPECT_FALSE(scripted->messages()[0].request.help);
    // An error report's Help button goes along with its topic.
    n.helpButton = true;
    n.helpFile = "FennickHelp.hlp";
    n.helpContext = 3;
    notifier.show(n);
    // With helpButton set, the request carries the notice's file and context.
    ASSERT_TRUE(scripted->lastMessage().request.help);
    EXPECT_EQ(scripted->lastMessage().request.help->file, "FennickHelp.hlp");
    EXPECT_EQ(scripted->lastMessage().request.help->context, 3);
    // Clears the global prompter so later tests do not reach this scripted one.
    ui::setPrompter(nullptr);
}

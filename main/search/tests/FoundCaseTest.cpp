/*
 * Tests openFoundCase, which decides from a result row, the update flag and the services passed to
 * it whether to open a case for view or for update, or to refuse, report a lock or give a notice.
 * Recorder supplies those services: it grants rights from a set, gives a fixed lock answer and
 * records every notice and every open. The last test walks ColumnChoiceList through a series of
 * moves to check where entries land and how the Up and Down buttons enable.
 */
#include "main/core/Rights.h"
#include "main/search/FoundCase.h"
#include "main/search/SearchColumns.h"
#include "platform/ui/ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <set>

using namespace quendle;
using namespace quendle::search;

namespace {

// Fake case-open services: each open is recorded as 'V' or 'U' with its id, so a test can tell
// whether view or update was called.
struct Recorder {
    std::set<long> rights{core::kViewer, core::kEditor};
    bool locked = false;
    QStringList notices;
    QStringList asked; // rights asked, as "level"
    std::vector<std::pair<char, std::int64_t>> opened;

    CaseOpenServices services()
    {
        CaseOpenServices s;
        s.hasRight = [this](long level) {
            asked << QString::number(level);
            return rights.count(level) > 0;
        };
        s.isCaseLocked = [this](const QString&) { return locked; };
        s.notice = [this](const QString& t) { notices << t; };
        s.openView = [this](std::int64_t id) { opened.emplace_back('V', id); };
        s.openUpdate = [this](std::int64_t id) { opened.emplace_back('U', id); };
        return s;
    }
};

// IDs are padded as the search lists them; the tests expect openFoundCase to read 1007 from this
// text.
const ResultRow kCase{"      1007", "Analytic Case", {}};
const ResultRow kPending{"    500001", "Pending", {}};

TEST(FoundCase, OpensACaseForViewOrUpdate)
{
    for (bool update : {false, true}) {
        Recorder r;
        ui::ScriptedPrompter prompter;
        // The default rights, viewer and editor, with no lock, are enough for both view and
        // update.
        EXPECT_EQ(openFoundCase(prompter, &kCase, update, r.services()), OpenOutcome::Opened);
        ASSERT_EQ(r.opened.size(), 1u);
        EXPECT_EQ(r.opened[0], std::make_pair(update ? 'U' : 'V', std::int64_t(1007)));
        EXPECT_TRUE(prompter.messages().empty());
    }
}

TEST(FoundCase, RefusalsNoticesAndLocksOpenNothing)
{
    struct Case {
        const char* what;
        const ResultRow* row;
        bool update;
        std::set<long> rights;
        bool locked;
        OpenOutcome outcome;
        QString message;
        QString notice;
    };
    const QString editor = "You do not have authorization to use the Case Update facility. [EDITOR]";
    const QString viewer = "You do not have authorization to use this facility. [VIEWER]";
    // Pending with update but no EDITOR right gives Refused rather than NotACase, which shows the
    // right is checked before the row. A linker may view, so the lock is the next thing to stop
    // it.
    const std::vector<Case> cases = {
        {"no row", nullptr, true, {core::kEditor}, false, OpenOutcome::NoRow, {}, {}},
        {"update without EDITOR", &kCase, true, {core::kViewer, core::kLinker}, false, OpenOutcome::Refused, editor, {}},
        {"the right is asked before the row is looked at", &kPending, true, {core::kViewer}, false,
         OpenOutcome::Refused, editor, {}},
        {"view without any search right", &kCase, false, {core::kAdmin}, false, OpenOutcome::Refused, viewer, {}},
        {"view by a linker", &kCase, false, {core::kLinker}, true, OpenOutcome::Locked, {}, {}},
        {"an abstract, view", &kPending, false, {core::kViewer}, false, OpenOutcome::NotACase, {},
         "Update Analytic cases only!"},
        {"an abstract, update", &kPending, true, {core::kEditor}, false, OpenOutcome::NotACase, {},
         "Update Analytic cases only!"},
        {"a case held by another user", &kCase, true, {core::kEditor}, true, OpenOutcome::Locked, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder r;
        r.rights = c.rights;
        r.locked = c.locked;
        ui::ScriptedPrompter prompter;
        EXPECT_EQ(openFoundCase(prompter, c.row, c.update, r.services()), c.outcome);
        // No outcome other than Opened may call either open service.
        EXPECT_TRUE(r.opened.empty());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompter.messages().empty());
        } else {
            ASSERT_EQ(prompter.messages().size(), 1u);
            EXPECT_EQ(prompter.messages()[0].text(), c.message);
            EXPECT_EQ(prompter.messages()[0].title(), "Access Denied");
            EXPECT_EQ(prompter.messages()[0].icon(), ui::Icon::Critical);
        }
        // The abstract notice goes through services.notice, not through the prompter.
        EXPECT_EQ(r.notices, c.notice.isEmpty() ? QStringList{} : QStringList{c.notice});
    }
}

TEST(ColumnChoiceList, MovesCarryTheCheckMarkAndStopAtTheEnds)
{
    // Traced: A,B,C; highlight 0, then Down gives B,A,C; Down gives B,C,A; a third Down at the end
    // moves nothing. Highlighting row 1 (C) and pressing Up gives C,B,A.
    ColumnChoiceList list({{"A", true}, {"B", false}, {"C", true}});
    list.moveDown(); // nothing highlighted: nothing moves
    EXPECT_EQ(list.choices()[0].fieldName, "A");
    EXPECT_TRUE(list.downEnabled());

    list.highlight(0);
    list.moveUp(); // first entry: Up disables itself
    EXPECT_FALSE(list.upEnabled());
    EXPECT_EQ(list.choices()[0].fieldName, "A");

    list.moveDown();
    EXPECT_EQ(list.highlighted(), 1);
    EXPECT_EQ(list.choices()[1], (ColumnChoice{"A", true}));
    EXPECT_EQ(list.choices()[0], (ColumnChoice{"B", false}));
    EXPECT_FALSE(list.upEnabled()) << "moving down from the first entry leaves Up as it was";

    list.moveDown();
    EXPECT_EQ(list.highlighted(), 2);
    EXPECT_TRUE(list.upEnabled()) << "moving down from a middle entry enables Up";
    list.moveDown(); // last entry: Down disables itself and moves nothing
    EXPECT_FALSE(list.downEnabled());
    EXPECT_EQ(list.choices()[2], (ColumnChoice{"A", true}));

    list.highlight(1); // a click changes neither button
    EXPECT_FALSE(list.downEnabled());
    list.moveUp();
    EXPECT_TRUE(list.downEnabled());
    EXPECT_EQ(list.choices()[0], (ColumnChoice{"C", true}));
}

} // namespace

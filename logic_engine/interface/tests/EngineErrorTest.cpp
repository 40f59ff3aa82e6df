#include "logic_engine/base/EngineError.h"

#include "platform/db/Connection.h"
#include "platform/script/Variant.h"
#include "platform/script/VbError.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quendle::fennick;
using quendle::AppError;
using quendle::Variant;

namespace {

EngineError caught(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EngineError& e) {
        return e;
    }
    ADD_FAILURE() << "nothing raised";
    return EngineError(0, {}, {});
}

} // namespace

TEST(EngineError, NumbersAreTheErrorBasePlusTheirOwnNumber)
{
    EXPECT_EQ(engineErrorNumber(0x63E), static_cast<std::int32_t>(0x8004063Eu));
    EXPECT_EQ(engineErrorNumber(941), -2147220563);
    EXPECT_EQ(displayNumber(engineErrorNumber(941)), 941);
    EXPECT_EQ(displayNumber(13), 13);

    const EngineError e = EngineError::raised(0x26F, "RunDirective", "Invalid Directive: Foo", 6);
    EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x8004026Fu));
    EXPECT_EQ(e.helpFile(), "FennickHelp.hlp");
    EXPECT_EQ(e.helpContext(), 6);
}

TEST(EngineError, EachProcedureAddsItsNameOutermostFirst)
{
    auto countUniques = [] {
        throw EngineError::raised(0x63E, "CountUniques",
                                  "Expected to be passed an ExistingValueGroupDictionary when accumulating counts by Group.",
                                  10049);
    };
    auto directive = [&] { guarded("MostFrequent", HelpRule::IfNoContext, 7, countUniques); };
    auto dispatch = [&] { guarded({}, HelpRule::IfNoContext, 6, directive); };
    auto fieldRun = [&] { guarded("RunFieldRules", HelpRule::IfNoContext, 6, dispatch); };

    const EngineError e = caught(fieldRun);
    EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x8004063Eu));
    EXPECT_EQ(e.source(), "CountUniques");
    EXPECT_EQ(e.description(), "RunFieldRules\r\nMostFrequent\r\nExpected to be passed an ExistingValueGroupDictionary "
                               "when accumulating counts by Group.");
    EXPECT_EQ(e.helpFile(), "FennickHelp.hlp");
    EXPECT_EQ(e.helpContext(), 10049); // kept: the error carried one
}

// A lost connection leaves the engine as the connection named it, however deep it was found: no
// procedure puts its name or help on it.
TEST(EngineError, ALostConnectionPassesOnUnchanged)
{
    const AppError lost(quendle::errnum::ConnectionLost, "Quendle", quendle::db::connectionLostText());
    auto write = [&] { guarded("WriteAudit", HelpRule::Replace, 9, [&] { throw lost; }); };
    auto post = [&] { guarded("PostProcess", HelpRule::IfNoHelpFile, 3, write); };
    const EngineError e = caught(post);
    EXPECT_EQ(e.number(), quendle::errnum::ConnectionLost);
    EXPECT_EQ(e.source(), "Quendle");
    EXPECT_EQ(e.description(), quendle::db::connectionLostText());
    EXPECT_EQ(e.helpFile(), "");
    EXPECT_EQ(e.helpContext(), 0);
}

TEST(EngineError, HelpRulesDecideTheContext)
{
    const AppError runtime = quendle::vb::error(quendle::vb::TypeMismatch);
    const AppError withContext(5, "X", "d", "Other.hlp", 42);
    struct Case {
        const AppError& in;
        HelpRule rule;
        const char* file;
        int context;
    };
    const Case cases[] = {
        {runtime, HelpRule::Keep, "", 0},
        {runtime, HelpRule::IfNoContext, "", 10047},
        {runtime, HelpRule::IfNoContextWithFile, "FennickHelp.hlp", 10047},
        {runtime, HelpRule::IfNoHelpFile, "FennickHelp.hlp", 10047},
        {runtime, HelpRule::Replace, "", 10047},
        {withContext, HelpRule::IfNoContext, "Other.hlp", 42},
        {withContext, HelpRule::IfNoContextWithFile, "Other.hlp", 42},
        {withContext, HelpRule::IfNoHelpFile, "Other.hlp", 42},
        {withContext, HelpRule::Replace, "Other.hlp", 10047},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rule));
        const EngineError e = passOn(c.in, "AddLog", c.rule, 10047);
        EXPECT_EQ(e.helpFile(), c.file);
        EXPECT_EQ(e.helpContext(), c.context);
        EXPECT_EQ(e.number(), c.in.number());
    }
}

TEST(EngineError, RunTimeErrorsGetTheEngineAsSource)
{
    const EngineError e = caught([] {
        guarded("IsUnknown", HelpRule::IfNoContext, 10049, [] { quendle::vb::cstr(Variant::null()); });
    });
    EXPECT_EQ(e.number(), 94);
    EXPECT_EQ(e.source(), "Fennick1");
    EXPECT_EQ(e.description(), "IsUnknown\r\nInvalid use of Null");

    const EngineError other = caught([] {
        guarded("Preprocess", HelpRule::Keep, 0, [] { throw std::runtime_error("broken"); });
    });
    EXPECT_EQ(other.number(), 51);
    EXPECT_EQ(other.description(), "Preprocess\r\nbroken");
}

TEST(EngineError, GuardedPassesResultsThrough)
{
    EXPECT_EQ(guarded("F", HelpRule::Keep, 0, [] { return 7; }), 7);
}

#include "logic_engine/interface/ErrorReports.h"
#include "platform/db/Connection.h"

TEST(ErrorReports, EngineReportShowsTwoBoxesWithTheSmallNumber)
{
    const EngineError e = passOn(EngineError::raised(941, "GetConnection", "LinkageRules ADO Connection is nothing.", 0),
                                 "GetConnection", HelpRule::IfNoContext, 10021);
    RecordingNotifier n;
    showAll(n, engineErrorReport(e, "fnkInitialize"));
    ASSERT_EQ(n.shown().size(), 2u);
    const Notice& general = n.shown()[0];
    EXPECT_EQ(general.text,
              "Source: GetConnection\r\nfnkInitialize\r\nGetConnection\r\nLinkageRules ADO Connection is nothing.(941)");
    EXPECT_EQ(general.title, "FennickHelp - help button is general");
    EXPECT_EQ(general.icon, Notice::Icon::Critical);
    EXPECT_TRUE(general.helpButton);
    EXPECT_EQ(general.helpFile, "FennickHelp.hlp");
    EXPECT_EQ(general.helpContext, 3);
    const Notice& low = n.shown()[1];
    EXPECT_EQ(low.text, "fnkInitialize\r\nGetConnection\r\nLinkageRules ADO Connection is nothing.(941)");
    EXPECT_EQ(low.title, "Help button shows low level help.  Source:GetConnection");
    EXPECT_EQ(low.icon, Notice::Icon::Information);
    EXPECT_EQ(low.helpContext, 10021);

    const AppError runtime(13, "Fennick1", "Type mismatch");
    EXPECT_EQ(errorLine(runtime, "fnkInitialize"), "fnkInitialize\r\nType mismatch(13)");
    const Notice simple = simpleErrorReport(runtime);
    EXPECT_EQ(simple.text, "Type mismatch");
    EXPECT_EQ(simple.buttons, Notice::Buttons::Ok);
}

// A lost connection to the database reaches the user as one plain box, however deep in the engine
// it was found.
TEST(ErrorReports, ALostConnectionIsOnePlainBox)
{
    const AppError lost(quendle::errnum::ConnectionLost, "Quendle", quendle::db::connectionLostText());
    const EngineError passed = caught([&] { guarded("WriteAudit", HelpRule::Keep, 0, [&] { throw lost; }); });
    for (const AppError& e : {lost, static_cast<const AppError&>(passed)}) {
        RecordingNotifier n;
        showAll(n, engineErrorReport(e, "fnkExec"));
        ASSERT_EQ(n.shown().size(), 1u);
        EXPECT_EQ(n.shown()[0].text, quendle::db::connectionLostText());
        EXPECT_EQ(n.shown()[0].title, "Quendle");
        EXPECT_EQ(n.shown()[0].icon, Notice::Icon::Critical);
    }
}

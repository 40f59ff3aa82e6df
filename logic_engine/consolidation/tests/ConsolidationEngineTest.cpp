// The engine without a database: log grids, dispatch, KnownOverUnknown, the field rule run.
#include "logic_engine/consolidation/ConsolidationEngine.h"
#include "logic_engine/base/EngineError.h"
#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/testkit/LayoutBuilder.h"

#include <gtest/gtest.h>

using namespace quendle;
using namespace quendle::fennick;

namespace {

const QString crlf = QStringLiteral("\r\n");

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        layout = dataobjects::testkit::smallLayout().build();
        engine = std::make_unique<ConsolidationEngine>(table);
        grid(2);
    }

    // A grid with h historical rows; AbsRefID 100 + row; PatientID 7 as the patient's.
    void grid(int h)
    {
        engine->ResetGrid(layout, h);
        const int abs = f("AbsRefID");
        for (int r = 2; r <= h + 2; ++r)
            engine->Value(r, abs) = Variant(QString::number(100 + r));
        engine->Value(kExistingRow, f("PatientID")) = Variant(QStringLiteral("7"));
    }

    // Values of a field: Existing, then the abstract rows; candidates are the abstract rows.
    void values(const QString& field, const Variant& existing, const std::vector<Variant>& rows)
    {
        const int i = f(field);
        engine->Value(kExistingRow, i) = existing;
        engine->Value(kChosenRow, i) = existing;
        std::vector<int> candidates;
        for (size_t k = 0; k < rows.size(); ++k) {
            engine->Value(int(k) + 2, i) = rows[k];
            candidates.push_back(int(k) + 2);
        }
        engine->CandidateRows(i) = candidates;
    }

    int f(const QString& name) const { return layout.IndexOfName(name); }
    const LogGrid& log(const QString& field) { return *engine->Field(f(field)).fieldLog; }
    QString fieldLine(const QString& field) { return vb::textOf(log(field).at(0, log(field).commentColumn)); }

    dataobjects::NAACCRInfo layout;
    DirectiveTable table;
    std::unique_ptr<ConsolidationEngine> engine;
};

template <typename F>
EngineError failure(F&& body)
{
    try {
        body();
    } catch (const EngineError& e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return EngineError(0, {}, {});
}

// A name is looked up in the layout of the current run: another layout next run (even at the
// same address) gives its own index.
TEST_F(EngineTest, FieldNamesFollowTheLayoutOfEachRun)
{
    const int dx = f("DxDate");
    ASSERT_GT(dx, 1);
    EXPECT_EQ(engine->IndexOfName(QStringLiteral("DxDate")), dx);
    EXPECT_EQ(engine->IndexOfName(QStringLiteral("dxdate")), dx);
    EXPECT_EQ(engine->IndexOfName(QStringLiteral("NoSuchField")), 0);

    const dataobjects::NAACCRInfo first = layout;
    layout = dataobjects::testkit::LayoutBuilder()
                 .field(390, QStringLiteral("DxDate"), 8, QStringLiteral("D"))
                 .tumor(1)
                 .field(20, QStringLiteral("PatientID"), 8, QStringLiteral("Y"))
                 .patient(1)
                 .tumor(1)
                 .field(400, QStringLiteral("NoSuchField"), 4)
                 .tumor(1)
                 .build();
    engine->ResetGrid(layout, 1);
    EXPECT_EQ(engine->IndexOfName(QStringLiteral("DxDate")), layout.IndexOfName(QStringLiteral("DxDate")));
    EXPECT_NE(engine->IndexOfName(QStringLiteral("DxDate")), dx);
    EXPECT_GT(engine->IndexOfName(QStringLiteral("NoSuchField")), 0);
    EXPECT_EQ(engine->IndexOfName(QStringLiteral("PSite")), 0);

    layout = first;
    engine->ResetGrid(layout, 1);
    EXPECT_EQ(engine->IndexOfName(QStringLiteral("DxDate")), dx);
    EXPECT_EQ(engine->IndexOfName(QStringLiteral("NoSuchField")), 0);
}

TEST_F(EngineTest, FreshLogGridHasTitlesLabelsAndValues)
{
    values("LastName", Variant("Marsh"), {Variant("Marsh"), Variant::null(), Variant("MARSH")});
    engine->AddLogField(f("LastName"));
    const LogGrid& g = log("LastName");
    ASSERT_EQ(g.rowCount(), 6); // rows 0 to L + 1, L = 4
    ASSERT_EQ(g.columnCount(), 5);
    EXPECT_EQ(vb::textOf(g.at(1, 0)), "Abstract");
    EXPECT_EQ(vb::textOf(g.at(1, 1)), "Chosen");
    EXPECT_EQ(vb::textOf(g.at(1, 2)), "LastName");
    EXPECT_EQ(vb::textOf(g.at(1, 3)), "Comment");
    EXPECT_EQ(vb::textOf(g.at(1, 4)), "Click for Help");
    EXPECT_EQ(vb::textOf(g.at(2, 0)), "Existing" + crlf + "P=7");
    EXPECT_EQ(vb::textOf(g.at(3, 0)), "Incoming" + crlf + "102");
    EXPECT_EQ(vb::textOf(g.at(4, 0)), "1" + crlf + "103");
    EXPECT_EQ(vb::textOf(g.at(5, 0)), "2" + crlf + "104");
    EXPECT_EQ(g.at(4, 2), Variant::null());
    EXPECT_EQ(vb::textOf(g.at(5, 2)), "MARSH");
    EXPECT_TRUE(g.at(0, 0).isEmpty());

    engine->AddLogField(f("DxDate"));
    EXPECT_EQ(vb::textOf(log("DxDate").at(2, 0)), "Existing" + crlf + "M=0");
    const int temp = engine->suffixColumn();
    engine->AddLogField(temp);
    EXPECT_EQ(vb::textOf(engine->Field(temp).fieldLog->at(1, 2)), "Temp2");
    EXPECT_EQ(vb::textOf(engine->Field(temp).fieldLog->at(2, 0)), "Existing");
}

TEST_F(EngineTest, AddLogAppendsTextsAndHelpCodes)
{
    const int ln = f("LastName");
    int comment = 3;
    engine->AddLog(ln, 2, comment, Variant("first"), 16);
    engine->AddLog(ln, 2, comment, Variant("second"), 9);
    engine->AddLog(ln, 2, comment, Variant("third"), -1);
    EXPECT_EQ(vb::textOf(log("LastName").at(3, 3)), "first; second; third");
    EXPECT_EQ(vb::textOf(log("LastName").at(3, 4)), "16,9");
    int first = 3;
    engine->AddLog(ln, -1, first, Variant("line"), 43);
    EXPECT_EQ(log("LastName").at(0, 4), Variant(43)); // the first code stays a number

    int byTitle = -1;
    engine->AddLog(ln, 1, byTitle, Variant("x"), -1, QStringLiteral("COMMENT"));
    EXPECT_EQ(byTitle, 3);
    int none = -1;
    engine->AddLog(ln, 1, none, Variant("label"), -1);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(vb::textOf(log("LastName").at(2, 0)), "Existing" + crlf + "P=7; label");
}

TEST_F(EngineTest, AddLogFailuresKeepTheFieldWithoutLog)
{
    const int ln = f("LastName");
    int column = 3;
    EngineError e = failure([&] { engine->AddLog(ln, 5, column, Variant("x"), 1); }); // L + 1
    EXPECT_EQ(e.number(), engineErrorNumber(1236));
    EXPECT_EQ(e.description(), "AddLog" + crlf + "Invalid log Row.");
    EXPECT_EQ(e.helpContext(), 10047);
    EXPECT_FALSE(engine->Field(ln).fieldLog.has_value());

    column = -1;
    e = failure([&] { engine->AddLog(ln, 99, column, Variant("x"), 1, QStringLiteral("Nope")); });
    EXPECT_EQ(e.number(), engineErrorNumber(1553)); // the title is checked before the row
    column = 9;
    e = failure([&] { engine->AddLog(ln, 1, column, Variant("x"), 1); });
    EXPECT_EQ(e.description(), "AddLog" + crlf + "Invalid log column.");
    EXPECT_FALSE(engine->Field(ln).fieldLog.has_value());
}

TEST_F(EngineTest, MatchColumnsShiftTheGridsOwnPositions)
{
    values("LastName", Variant("a"), {Variant("a"), Variant("b"), Variant("c")});
    engine->Value(2, f("DateLastContact")) = Variant("20200101");
    const int ln = f("LastName");
    engine->AddLogField(ln, QStringLiteral("DateLastContact"));
    const LogGrid& g = log("LastName");
    EXPECT_EQ(vb::textOf(g.at(1, 3)), "DateLastContact");
    EXPECT_EQ(vb::textOf(g.at(3, 3)), "20200101");
    EXPECT_EQ(g.commentColumn, 4);
    EXPECT_EQ(g.helpColumn, 5);
    // The same title (any case) or the field's own name changes nothing.
    engine->AddLogField(ln, QStringLiteral("datelastcontact"));
    engine->AddLogField(ln, QStringLiteral("LastName"));
    EXPECT_EQ(log("LastName").columnCount(), 6);

    // Another field's fresh grid does not move this field's positions.
    engine->AddLogField(f("FirstName"));
    engine->LogComment(ln, 3, Variant("note"), 10);
    EXPECT_EQ(vb::textOf(log("LastName").at(4, 4)), "note");
    EXPECT_EQ(log("LastName").at(4, 5), Variant(10));

    // AddLogFromMatch: letter case ignored, a null cell never matches.
    engine->Value(3, ln) = Variant::null();
    values("FirstName", Variant(), {Variant("Ann"), Variant::null(), Variant("ANN")});
    engine->Field(f("FirstName")).fieldLog.reset(); // rebuilt over the new values
    std::vector<int> rows;
    engine->AddLogFromMatch(f("FirstName"), Variant("ann"), QStringLiteral("FirstName"), 3, Variant("m"), 11, rows);
    EXPECT_EQ(rows, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(vb::textOf(log("FirstName").at(3, 3)), "m");
    EXPECT_TRUE(log("FirstName").at(4, 3).isEmpty());
    EXPECT_EQ(vb::textOf(log("FirstName").at(5, 3)), "m");
}

TEST_F(EngineTest, DispatchMatchesKeywordsInAnyCaseAndPassesTheFlag)
{
    std::vector<std::pair<QString, bool>> calls;
    auto record = [&](ConsolidationEngine&, DirectiveCall& c) {
        calls.emplace_back(c.fieldName, c.flag);
        c.flag = !c.flag; // ignored by the dispatch
        return true;
    };
    table.Register(QStringLiteral("hierarchy"), record);
    table.Register(QStringLiteral("Longer"), record);
    std::optional<QStringList> none;
    EXPECT_TRUE(engine->RunDirective(QStringLiteral("LastName"), QStringLiteral("HIERARCHY"), none));
    EXPECT_TRUE(engine->RunDirective(QStringLiteral("LastName"), QStringLiteral("longer"), none));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].second);
    EXPECT_FALSE(calls[1].second);
    EXPECT_THROW(table.Register(QStringLiteral("NoSuchDirective"), record), std::invalid_argument);

    for (const QString& name : {QStringLiteral("Most Frequent"), QString(), QStringLiteral("Bogus")}) {
        const EngineError e = failure([&] { engine->RunDirective(QStringLiteral("LastName"), name, none); });
        EXPECT_EQ(e.number(), engineErrorNumber(623));
        EXPECT_EQ(e.source(), "RunDirective");
        EXPECT_EQ(e.description(), "Invalid Directive: " + name);
        EXPECT_EQ(e.helpContext(), 6);
    }
    // A directive's failure passes unchanged, with help context 6 when it had none.
    table.Register(QStringLiteral("Filler"), [](ConsolidationEngine&, DirectiveCall&) -> bool {
        throw EngineError(engineErrorNumber(5), QStringLiteral("Filler"), QStringLiteral("Filler\r\nbad"));
    });
    const EngineError e = failure([&] { engine->RunDirective(QStringLiteral("LastName"), QStringLiteral("filler"), none); });
    EXPECT_EQ(e.description(), "Filler" + crlf + "bad");
    EXPECT_EQ(e.helpContext(), 6);
}

TEST_F(EngineTest, KnownOverUnknownEliminatesUnknownsOrSettlesTheField)
{
    std::optional<QStringList> none;
    // RACE1 has unknown code 99.
    values("RACE1", Variant("01"), {Variant("99"), Variant("02"), Variant("")});
    EXPECT_TRUE(engine->RunDirective(QStringLiteral("RACE1"), QStringLiteral("knownoverunknown"), none));
    EXPECT_EQ(engine->CandidateRows(f("RACE1")), std::vector<int>{3});
    EXPECT_EQ(vb::textOf(log("RACE1").at(3, 3)), "Eliminated unknown value");
    EXPECT_EQ(log("RACE1").at(3, 4), Variant(9));
    EXPECT_TRUE(log("RACE1").at(4, 3).isEmpty());

    values("RACE1", Variant("99"), {Variant::null(), Variant(""), Variant(" 99 ")});
    EXPECT_FALSE(engine->RunDirective(QStringLiteral("RACE1"), QStringLiteral("KnownOverUnknown"), none));
    EXPECT_EQ(engine->Chosen(f("RACE1")), Variant(" 99 "));
    EXPECT_EQ(fieldLine("RACE1"), "Everything was unknown.; Selected  99  over other unknowns.");
    EXPECT_EQ(engine->Field(f("RACE1")).disposition, Variant(0)); // " 99 " is not "99"

    engine->Field(f("SEX")).fieldLog.reset();
    values("SEX", Variant("1"), {Variant::null(), Variant::null(), Variant::null()});
    EXPECT_FALSE(engine->RunDirective(QStringLiteral("SEX"), QStringLiteral("KnownOverUnknown"), none));
    EXPECT_TRUE(engine->Chosen(f("SEX")).isNull());
    EXPECT_EQ(fieldLine("SEX"), "Everything was unknown.");
    EXPECT_EQ(engine->Field(f("SEX")).disposition, Variant(0));

    // Dates: only a wholly unknown or year-unknown date is eliminated.
    values("BIRTHDATE", Variant(), {Variant("19509999"), Variant("99990101"), Variant("19500399")});
    engine->EliminateUnknowns(f("BIRTHDATE"), false);
    EXPECT_EQ(engine->CandidateRows(f("BIRTHDATE")), (std::vector<int>{2, 4}));
    EXPECT_FALSE(engine->Field(f("BIRTHDATE")).fieldLog.has_value());
}

TEST_F(EngineTest, CleanupEmptiesCompactsAndCounts)
{
    int removed = -1;
    EXPECT_EQ(ConsolidationEngine::CleanupEmpties({2, 3}, removed), (std::vector<int>{2, 3}));
    EXPECT_EQ(removed, 0);
    EXPECT_TRUE(ConsolidationEngine::CleanupEmpties({kEmptyEntry, kEmptyEntry}, removed).empty());
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(ConsolidationEngine::CleanupEmpties({kEmptyEntry, 4}, removed), std::vector<int>{4});
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(ConsolidationEngine::CleanupEmpties({}, removed).empty());
    EXPECT_EQ(removed, 0);
}

class FieldRunTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Test directives: "Longer" eliminates the row named by its parameter and goes on;
        // "MostRecent" chooses the first candidate and settles; "Filler" sets the filler.
        table.Register(QStringLiteral("Longer"), [this](ConsolidationEngine& e, DirectiveCall& c) {
            ran << "Longer";
            const int i = e.IndexOfName(c.fieldName);
            const int row = c.parameters && !c.parameters->isEmpty() ? c.parameters->at(0).toInt() : -1;
            auto& rows = e.CandidateRows(i);
            rows.erase(std::remove(rows.begin(), rows.end(), row), rows.end());
            return true;
        });
        table.Register(QStringLiteral("MostRecent"), [this](ConsolidationEngine& e, DirectiveCall& c) {
            ran << "MostRecent";
            const int i = e.IndexOfName(c.fieldName);
            e.Chosen(i) = e.Value(e.CandidateRows(i).front(), i);
            e.Field(i).disposition = Variant(e.GetFieldDisposition(i));
            return false;
        });
        table.Register(QStringLiteral("ManualIfAmbiguous"), [this](ConsolidationEngine& e, DirectiveCall& c) {
            ran << "Manual";
            e.Field(e.IndexOfName(c.fieldName)).disposition = Variant(2);
            return true;
        });
        table.Register(QStringLiteral("Filler"), [this](ConsolidationEngine& e, DirectiveCall& c) {
            ran << "Filler";
            e.setFiller(Variant(c.parameters->last()));
            fillerSeen = e.hasFiller();
            return true;
        });
        table.Register(QStringLiteral("MostCompleteAddressByDate"), [this](ConsolidationEngine&, DirectiveCall&) {
            ran << "Address";
            return true;
        });
    }

    QStringList ran;
    bool fillerSeen = false;
};

TEST_F(FieldRunTest, SameValuesShortcutBeforeAnyDirective)
{
    values("LastName", Variant("marsh"), {Variant("Marsh"), Variant(" MARSH "), Variant("marsh")});
    engine->RunFieldRules(QStringLiteral("LastName"), QStringLiteral("MostRecent"));
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(engine->Chosen(f("LastName")), Variant("Marsh")); // as stored
    EXPECT_EQ(fieldLine("LastName"), "All values were the same.");
    EXPECT_EQ(log("LastName").at(0, 4), Variant(43));
    EXPECT_EQ(engine->Field(f("LastName")).disposition, Variant(1));
    EXPECT_EQ(engine->Field(f("LastName")).directiveText, Variant("MostRecent"));

    // Address mode: no shortcut; all directives true leave manual review.
    grid(2);
    values("FirstName", Variant("a"), {Variant("b"), Variant("b"), Variant("b")});
    engine->RunFieldRules(QStringLiteral("FirstName"), QStringLiteral("mostcompleteaddressbydate(x)"));
    EXPECT_EQ(ran, QStringList{"Address"});
    EXPECT_EQ(fieldLine("FirstName"), "Manual review because directives unable to consolidate.");
    EXPECT_EQ(log("FirstName").at(0, 4), Variant(3));
    EXPECT_EQ(engine->Field(f("FirstName")).disposition, Variant(2));
}

TEST_F(FieldRunTest, DirectivesRunUntilOneSettlesTheField)
{
    values("LastName", Variant("a"), {Variant("b"), Variant("c"), Variant("d")});
    engine->RunFieldRules(QStringLiteral("LastName"), QStringLiteral("Longer(2); MostRecent; Longer(3)"));
    EXPECT_EQ(ran, (QStringList{"Longer", "MostRecent"}));
    EXPECT_EQ(engine->Chosen(f("LastName")), Variant("c"));
    EXPECT_EQ(engine->Field(f("LastName")).disposition, Variant(0));
    EXPECT_FALSE(engine->Field(f("LastName")).fieldLog.has_value()); // nothing logged

    // All true, one value left: "All remaining values were the same."
    grid(2);
    values("FirstName", Variant("x"), {Variant("b"), Variant("x"), Variant("X")});
    engine->RunFieldRules(QStringLiteral("FirstName"), QStringLiteral("Longer(2)"));
    EXPECT_EQ(fieldLine("FirstName"), "All remaining values were the same.");
    EXPECT_EQ(engine->Chosen(f("FirstName")), Variant("x"));
    EXPECT_EQ(engine->Field(f("FirstName")).disposition, Variant(1));

    // A directive that sets manual review and goes on: later ones run; no second message.
    grid(2);
    ran.clear();
    values("MiddleName", Variant(), {Variant("b"), Variant("c"), Variant("d")});
    engine->RunFieldRules(QStringLiteral("MiddleName"), QStringLiteral("ManualIfAmbiguous;Longer(9)"));
    EXPECT_EQ(ran, (QStringList{"Manual", "Longer"}));
    EXPECT_FALSE(engine->Field(f("MiddleName")).fieldLog.has_value());
    EXPECT_EQ(engine->Field(f("MiddleName")).disposition, Variant(2));
}

TEST_F(FieldRunTest, FailuresCarryTheCallPathAndClearTheFiller)
{
    values("LastName", Variant("a"), {Variant("b"), Variant("c"), Variant("d")});
    EngineError e = failure([&] { engine->RunFieldRules(QStringLiteral("LastName"), QStringLiteral("Filler(z);Bogus")); });
    EXPECT_TRUE(fillerSeen);
    EXPECT_FALSE(engine->hasFiller());
    EXPECT_EQ(e.description(), "RunFieldRules" + crlf + "Invalid Directive: Bogus");
    EXPECT_EQ(e.number(), engineErrorNumber(623));

    // An empty directives string fails in the parse, before the text is stored.
    grid(2);
    values("LastName", Variant("a"), {Variant("b"), Variant("c"), Variant("d")});
    e = failure([&] { engine->RunFieldRules(QStringLiteral("LastName"), QString()); });
    EXPECT_EQ(e.number(), 9);
    EXPECT_TRUE(e.description().startsWith("RunFieldRules" + crlf + "ParseDirectiveString" + crlf));
    EXPECT_TRUE(engine->Field(f("LastName")).directiveText.isEmpty());

    // Every candidate eliminated by directives that go on: counting an empty list fails.
    grid(0);
    values("LastName", Variant("a"), {Variant("b")});
    engine->CandidateRows(f("LastName")).clear();
    e = failure([&] { engine->RunFieldRules(QStringLiteral("LastName"), QStringLiteral("Longer(2)")); });
    EXPECT_TRUE(e.description().startsWith("RunFieldRules" + crlf + "CountUniques"));
}

TEST_F(FieldRunTest, DirectiveStringsReachTheDirectivesAsParsed)
{
    std::vector<std::optional<QStringList>> seen;
    auto record = [&](ConsolidationEngine&, DirectiveCall& c) {
        seen.push_back(c.parameters);
        return true;
    };
    table.Register(QStringLiteral("Longer"), record);
    table.Register(QStringLiteral("UpdateIfMeetsCondition"), record);
    struct Case {
        QString text;
        std::vector<std::optional<QStringList>> parameters;
    };
    const Case cases[] = {
        {"Longer", {std::nullopt}},
        {"Longer()", {QStringList{}}},
        {" longer ( A , B ) ;Longer(A,)", {QStringList{"A", "B"}, QStringList{"A", ""}}},
        {"Longer(a,(b,c),d)", {QStringList{"a", "b,c", "d"}}},
        {"Longer(b,c,(b,c))", {QStringList{"b,c", "b", "c"}}},
        {"Longer(\"x,y\")b", {QStringList{"\"x", "y\"b"}}},
        {"updateifmeetscondition ( [\"SEX\"=\"2\"], 9)", {QStringList{"[\"SEX\"=\"2\"], 9)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        grid(2);
        seen.clear();
        values("LastName", Variant("a"), {Variant("b"), Variant("c"), Variant("d")});
        engine->RunFieldRules(QStringLiteral("LastName"), c.text);
        EXPECT_EQ(seen, c.parameters);
    }
    // An empty entry is reached only after the directives before it went on.
    grid(2);
    seen.clear();
    values("LastName", Variant("a"), {Variant("b"), Variant("c"), Variant("d")});
    const EngineError e = failure([&] { engine->RunFieldRules(QStringLiteral("LastName"), QStringLiteral("Longer;;Longer")); });
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(e.description(), "RunFieldRules" + crlf + "Invalid Directive: ");
}

TEST_F(EngineTest, CountUniquesPlainAndByGroup)
{
    values("LastName", Variant(), {Variant("abc"), Variant("ABC "), Variant("x")});
    OrderedDictionary plain = engine->CountUniques(f("LastName"), {2, 3, 4});
    ASSERT_EQ(plain.count(), 2);
    EXPECT_EQ(plain.entries()[0].key, Variant("abc"));
    EXPECT_EQ(vb::clng(plain.entries()[0].item), 2);

    grid(2);
    values("LastName", Variant(), {Variant("a"), Variant("a"), Variant("b")});
    values("FirstName", Variant(), {Variant("H1"), Variant("H2"), Variant("H1")});
    OrderedDictionary pairs;
    OrderedDictionary counts = engine->CountUniques(f("LastName"), {2, 3, 4}, QStringLiteral("FirstName"), &pairs);
    EXPECT_EQ(vb::clng(*counts.find(Variant("a"))), 2);
    EXPECT_EQ(vb::clng(*counts.find(Variant("b"))), 1);
    EXPECT_EQ(pairs.count(), 3);
    const EngineError e = failure([&] {
        engine->CountUniquesInto(f("LastName"), {2}, counts, QStringLiteral("FirstName"), nullptr);
    });
    EXPECT_EQ(e.number(), engineErrorNumber(1598));
    EXPECT_EQ(e.helpContext(), 10049);
}

} // namespace

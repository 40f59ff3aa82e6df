#pragma once
// A fake engine for interpreter tests: fields by number, a few built-ins with the
// engine's argument forms, and a record of what the logic called.

#include "edits_engine/logic/BuiltinTable.h"
#include "edits_engine/logic/EngineVariables.h"
#include "edits_engine/logic/Interpreter.h"
#include "edits_engine/logic/LogicErrors.h"
#include "edits_engine/logic/LogicHost.h"
#include "edits_engine/logic/PatternMatcher.h"
#include "edits_engine/logic/StandardBuiltins.h"
#include "edits_engine/logic/TextArena.h"
#include "edits_engine/logic/UserSlots.h"

#include <functional>
#include <optional>
#include <map>
#include <string>
#include <vector>

namespace trelka::logic::test {

// Flags and messages as a run keeps them.
struct FakeRun : EditRunHooks {
    std::map<int32_t, int32_t> flags;
    std::vector<std::pair<int32_t, int>> messages;  // number, kind
    std::vector<std::string> texts;
    int32_t messageNumber = 0;
    std::string errorText;
    bool suppress = false;
    void setFlag(int32_t f, int32_t v) override { flags[f] = v; }
    void clearAllFlags() override { flags.clear(); }
    int32_t getFlag(int32_t f) override { return (f < 1 || f > 1000) ? 1 : flags[f]; }
    void incrementFlag(int32_t f) override { ++flags[f]; }
    bool warningsSuppressed() override { return suppress; }
    void addNumberedMessage(int32_t n, int kind) override { messages.emplace_back(n, kind); }
    void addTextMessage(std::string_view t) override { texts.emplace_back(t); }
    void setMessageNumber(int32_t n) override { messageNumber = n; }
    void setErrorText(std::string_view t) override {
        errorText = std::string(t);
        messageNumber = -1;
    }
};

// A record and tables as the engine keeps them.
struct FakeRecords : RecordHooks, TableHooks {
    std::map<std::pair<int32_t, int32_t>, std::string> values;  // (layout, field) -> value; layout 0: default
    std::map<std::string, int32_t> layouts{{"MAIN", 1}, {"ALT", 2}};
    std::vector<std::string> calls;
    std::optional<std::string> fieldText(int32_t n, std::optional<int32_t> layout) override {
        auto it = values.find({layout.value_or(0), n});
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    bool putField(int32_t n, std::string_view v, std::optional<int32_t> layout) override {
        auto key = std::make_pair(layout.value_or(0), n);
        if (!values.count(key)) return false;
        values[key] = std::string(v);
        return true;
    }
    int32_t layoutNumber(std::string_view name) override {
        auto it = layouts.find(std::string(name));
        return it == layouts.end() ? 0 : it->second;
    }
    void copyRecord(std::string_view d, std::string_view s) override {
        calls.push_back("copy " + std::string(d) + "<-" + std::string(s));
    }
    int32_t recordEmpty(int32_t layout) override { return layout == 2 ? 1 : 0; }
    std::optional<int32_t> binLookup(Interpreter&, std::string_view table, int32_t row, int32_t column) override {
        if (table != "BITS.BIN") return std::nullopt;
        return row * 10 + column;
    }
    int32_t lookup(Interpreter&, std::string_view value, std::string_view table, int32_t start, int32_t length, int kind) override {
        calls.push_back("lookup " + std::string(value) + " " + std::string(table) + " " + std::to_string(start) + " " +
                        std::to_string(length) + " " + std::to_string(kind));
        return value == "OK" ? 1 : 0;
    }
    int32_t lookupQualified(Interpreter&, std::string_view value, std::string_view table) override {
        calls.push_back("ilookup " + std::string(value) + " " + std::string(table));
        return value == "OK" ? 3 : 0;
    }
    void use(Interpreter& in, std::string_view table) override {
        calls.push_back("use " + std::string(table));
        if (in.interpreting()) in.declareCharArray("CODE", 4);
    }
    int32_t read(Interpreter&, std::optional<int32_t> n) override {
        calls.push_back("read " + (n ? std::to_string(*n) : std::string("-")));
        return n.value_or(1) > 0 ? 1 : 0;
    }
};

class FakeHost : public LogicHost {
public:
    FakeRecords recordsAndTables;
    RecordHooks* records() override { return &recordsAndTables; }
    TableHooks* tables() override { return &recordsAndTables; }
    FakeRun run;
    EditRunHooks* editRun() override { return &run; }
    UserSlots slots;
    UserSlots* userSlots() override { return &slots; }
    std::map<int32_t, std::string> fields;
    int32_t todayValue = 20260115;
    std::vector<int32_t> traced;      // values passed to trace()
    std::vector<int32_t> fieldReads;  // field numbers of field tokens read
    int begins = 0;
    int ends = 0;
    TextArena arena;
    // Extra built-ins by code, for tests that need their own.
    std::map<int, std::function<int32_t(Interpreter&)>> extra;

    std::string fieldTokenText(int32_t n) override {
        fieldReads.push_back(n);
        auto it = fields.find(n);
        return it == fields.end() ? std::string() : it->second;
    }
    int32_t today() override { return todayValue; }
    TextArena& textArena() override { return arena; }
    void beginInterpretation() override { ++begins; }
    void endInterpretation() override { ++ends; }

    int32_t callBuiltin(int code, Interpreter& in) override {
        if (auto it = extra.find(code); it != extra.end()) return it->second(in);
        if (code == builtin::kTrace) {  // trace(E) here records the value and gives it back
            TokenReader& t = in.tokens();
            t.getHardToken('(', hard::kParen);
            int32_t v = in.evalExpression();
            t.getHardToken(')', hard::kParen);
            traced.push_back(v);
            return v;
        }
        return LogicHost::callBuiltin(code, in);
    }

    // Date state as the engine keeps it.
    int32_t dateStatusValue = 0;
    bool withoutDay = false;
    int32_t lastDateStatus = -1;
    bool accessWasDate = false;
    int32_t blankDate = 0;
    std::map<int32_t, int32_t> lengths;
    EngineVariables vars;
    EngineVariables* engineVariables() override { return &vars; }
    void clearDateStatus() override { dateStatusValue = 0; }
    int32_t dateStatus() override { return dateStatusValue; }
    bool lastDateWithoutDay() override { return withoutDay; }
    void setLastDateStatus(int32_t s) override { lastDateStatus = s; }
    bool lastAccessWasDate() override { return accessWasDate; }
    int32_t blankDateIndicator() override { return blankDate; }
    int32_t fieldLength(int32_t n) override {
        auto it = lengths.find(n);
        return it == lengths.end() ? -1 : it->second;
    }
};

}  // namespace trelka::logic::test

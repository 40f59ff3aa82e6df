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

class FakeHost : public LogicHost {
public:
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
        if (auto v = callStandardBuiltin(code, in)) return *v;
        throw LogicError(2054, "call_usr");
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

#pragma once
// A fake engine for interpreter tests: fields by number, a few built-ins with the
// engine's argument forms, and a record of what the logic called.

#include "edits_engine/logic/BuiltinTable.h"
#include "edits_engine/logic/Interpreter.h"
#include "edits_engine/logic/LogicErrors.h"
#include "edits_engine/logic/LogicHost.h"
#include "edits_engine/logic/PatternMatcher.h"
#include "edits_engine/logic/TextArena.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace trelka::logic::test {

class FakeHost : public LogicHost {
public:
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

    // A text argument: string literal or field token text, else an expression giving an address.
    static std::string textArg(Interpreter& in) {
        TokenReader& t = in.tokens();
        t.getToken();
        if (t.tokenClass() == cls::kString || t.tokenClass() == cls::kField) return t.text();
        t.putBack();
        int32_t address = in.evalExpression();
        auto text = in.host().textArena().readText(address, 999);
        if (!text) throw LogicError(err::kBadAddress, "textArg");
        return *text;
    }

    int32_t callBuiltin(int code, Interpreter& in) override {
        if (auto it = extra.find(code); it != extra.end()) return it->second(in);
        TokenReader& t = in.tokens();
        switch (code) {
        case builtin::kTrace: {  // trace(E): records the value and gives it back
            t.getHardToken('(', hard::kParen);
            int32_t v = in.evalExpression();
            t.getHardToken(')', hard::kParen);
            traced.push_back(v);
            return v;
        }
        case builtin::kInlist: {  // inlist(T value, T list)
            t.getHardToken('(', hard::kParen);
            std::string value = textArg(in);
            t.getHardToken(',', hard::kComma);
            std::string list = textArg(in);
            t.getHardToken(')', hard::kParen);
            return valueInList(value, list) ? 1 : 0;
        }
        case builtin::kStrlen: {
            t.getHardToken('(', hard::kParen);
            std::string s = textArg(in);
            t.getHardToken(')', hard::kParen);
            return static_cast<int32_t>(s.size());
        }
        case builtin::kUpper: {  // upper(T): a new text of the current block
            t.getHardToken('(', hard::kParen);
            std::string s = textArg(in);
            t.getHardToken(')', hard::kParen);
            for (char& c : s) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            return in.newText(s);
        }
        case builtin::kQuit:
            return 0;
        default:
            throw LogicError(2054, "call_usr");
        }
    }
};

}  // namespace trelka::logic::test

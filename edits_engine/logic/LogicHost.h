#pragma once
// What the interpreter needs from the engine instance that runs it. The engine's
// instance/record/field layer implements this; tests use a fake.

#include <cstdint>
#include <string>
#include <string_view>

namespace trelka::logic {

class Interpreter;
class TextArena;

class LogicHost {
public:
    virtual ~LogicHost() = default;

    // Value text of a field of the current record by signed field number, as a field
    // reference token carries it (the engine notes the empty mark and date state of the
    // read). Empty when there is no such field.
    virtual std::string fieldTokenText(int32_t fieldNumber) = 0;

    // Runs built-in number code (0..69). The call token has just been read; the routine
    // reads its own argument list through the interpreter and returns with the read
    // position after its ")". Failures are thrown as LogicError.
    virtual int32_t callBuiltin(int code, Interpreter& interpreter) = 0;

    // Today's date of the instance as YYYYMMDD (dt_today).
    virtual int32_t today() = 0;

    // The instance's text blocks (arrays, texts of built-ins).
    virtual TextArena& textArena() = 0;

    // Called when an interpretation starts (the edit's message number goes back to 0)
    // and when it ends, however it ends (the current table of use/read is cleared).
    virtual void beginInterpretation() {}
    virtual void endInterpretation() {}
};

}  // namespace trelka::logic

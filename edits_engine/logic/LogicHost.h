#pragma once
// What the interpreter needs from the engine instance that runs it. The engine's
// instance/record/field layer implements this; tests use a fake.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trelka::logic {

class EngineVariables;
class Interpreter;
class TextArena;
class UserSlots;

// Flags and messages of the edit being run, for the flag and message built-ins. The
// engine's message builder stays behind these calls.
class EditRunHooks {
public:
    virtual ~EditRunHooks() = default;
    virtual void setFlag(int32_t flag, int32_t value) = 0;
    virtual void clearAllFlags() = 0;
    // Non-zero for a flag number outside 1..1000.
    virtual int32_t getFlag(int32_t flag) = 0;
    virtual void incrementFlag(int32_t flag) = 0;
    // Whether warnings are suppressed for this run (run or edit option 0x80).
    virtual bool warningsSuppressed() = 0;
    // Builds message number n for the current edit and adds it with the kind (0 error,
    // 2 warning); the edit's own message number is left as it was.
    virtual void addNumberedMessage(int32_t number, int kind) = 0;
    // save_text: builds a message from the text (with the usual substitutions) and adds it
    // as a plain message; the edit's message number and error text are left as they were.
    virtual void addTextMessage(std::string_view text) = 0;
    // error_msg and error_text: the message the edit reports when it fails.
    virtual void setMessageNumber(int32_t number) = 0;
    virtual void setErrorText(std::string_view text) = 0;  // also sets the message number to -1
};

// Fields, records and layouts, for getfield, putfield, copyrecord and recordempty.
class RecordHooks {
public:
    virtual ~RecordHooks() = default;
    // The whole value text of a field (up to 999 characters) by signed field number, in the
    // given layout or, without one, as field references find it; nullopt when none.
    virtual std::optional<std::string> fieldText(int32_t fieldNumber, std::optional<int32_t> layout) = 0;
    // Writes a value into a field in its stored form and marks the layout written;
    // false when there is no such field.
    virtual bool putField(int32_t fieldNumber, std::string_view value, std::optional<int32_t> layout) = 0;
    // Number of a layout by name; 0 or less when there is none.
    virtual int32_t layoutNumber(std::string_view name) = 0;
    virtual void copyRecord(std::string_view destinationLayout, std::string_view sourceLayout) = 0;
    // 1 when every field of the layout is empty, else 0.
    virtual int32_t recordEmpty(int32_t layout) = 0;
};

// The metafile's tables, for binlookup, lookup, rlookup, ilookup, use and read. Names
// arrive in capitals. A table opened during an interpretation declares its fields as
// character arrays of the logic (Interpreter::declareCharArray), which read fills.
class TableHooks {
public:
    virtual ~TableHooks() = default;
    // The element at row and column (column 0: rows only); nullopt when the table is missing.
    virtual std::optional<int32_t> binLookup(Interpreter& in, std::string_view table, int32_t row, int32_t column) = 0;
    // 1 when the value is found (kind 0 lookup, 3 rlookup), else 0.
    virtual int32_t lookup(Interpreter& in, std::string_view value, std::string_view table, int32_t start,
                           int32_t length, int kind) = 0;
    // ilookup: above 0 when the value is found in the table's named field.
    virtual int32_t lookupQualified(Interpreter& in, std::string_view value, std::string_view tableAndField) = 0;
    // use: makes the table current for read (none when it is missing).
    virtual void use(Interpreter& in, std::string_view table) = 0;
    // read: 1 when a record of the current table was read, else 0.
    virtual int32_t read(Interpreter& in, std::optional<int32_t> recordNumber) = 0;
};

class LogicHost {
public:
    virtual ~LogicHost() = default;

    // Value text of a field of the current record by signed field number, as a field
    // reference token carries it (the engine notes the empty mark and date state of the
    // read). Empty when there is no such field.
    virtual std::string fieldTokenText(int32_t fieldNumber) = 0;

    // Runs built-in number code (0..69). The call token has just been read; the routine
    // reads its own argument list through the interpreter and returns with the read
    // position after its ")". Failures are thrown as LogicError. By default the built-ins
    // of StandardBuiltins.h run over the hooks below; a built-in whose hook is missing
    // fails with 474.
    virtual int32_t callBuiltin(int code, Interpreter& interpreter);

    // Today's date of the instance as YYYYMMDD (dt_today).
    virtual int32_t today() = 0;

    // The instance's text blocks (arrays, texts of built-ins).
    virtual TextArena& textArena() = 0;

    // Called when an interpretation starts (the edit's message number goes back to 0)
    // and when it ends, however it ends (the current table of use/read is cleared).
    virtual void beginInterpretation() {}
    virtual void endInterpretation() {}

    // For the built-ins of the logic (StandardBuiltins.h); the defaults suit a record
    // without date fields.

    // The whole value text of a field (up to 999 characters), for strcpy, strcat and
    // fmtstr sources.
    virtual std::string fieldValue(int32_t fieldNumber) { return fieldTokenText(fieldNumber); }
    // Length of a field of the current layouts by signed field number; -1 when none.
    virtual int32_t fieldLength(int32_t /*fieldNumber*/) { return -1; }
    // Whether the most recent field access was of a date field, and its blank-date indicator.
    virtual bool lastAccessWasDate() { return false; }
    virtual int32_t blankDateIndicator() { return 0; }
    // The date status left by reading a date field (0 when fine), cleared by every date
    // built-in before it reads its arguments; whether that field's format has no day.
    virtual void clearDateStatus() {}
    virtual int32_t dateStatus() { return 0; }
    virtual bool lastDateWithoutDay() { return false; }
    // The status valid_date found, kept for the message texts.
    virtual void setLastDateStatus(int32_t /*status*/) {}
    // The instance's named engine variables (getvar, setvar); none: the engine runs those
    // built-ins itself.
    virtual EngineVariables* engineVariables() { return nullptr; }
    // The flags and messages of the run (flag and message built-ins); none: the engine runs
    // those built-ins itself.
    virtual EditRunHooks* editRun() { return nullptr; }
    // The instance's user slots (usr1..usr10); none: the engine runs those built-ins itself.
    virtual UserSlots* userSlots() { return nullptr; }
    // Records and tables; none: the engine runs those built-ins itself.
    virtual RecordHooks* records() { return nullptr; }
    virtual TableHooks* tables() { return nullptr; }
};

}  // namespace trelka::logic

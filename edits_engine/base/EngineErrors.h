#pragma once
// The engine error table, the last-error recording of an instance, and the engine failure
// that engine routines raise and the export frame turns back into a return code.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace trelka {

struct EngineErrorEntry {
    int32_t code;
    const char* function;  // at most 49 characters
    const char* message;   // at most 101 characters
};

// All 303 entries in table order; the last is the 9999 end-of-list placeholder.
std::span<const EngineErrorEntry> engineErrorTable();
const EngineErrorEntry* findEngineError(int32_t code);

// EEi_GetEngineErrorMessage: copies at most msgLen characters and a NUL (the buffer holds msgLen + 1).
int32_t getEngineErrorMessage(int32_t code, char* message, int32_t messageLength, char* function,
                              int32_t functionLength);
// EEi_ExportErrorList: null path writes "EditErrs.csv" in the current folder.
int32_t exportErrorList(const char* path);

// Raised by a failing engine routine after it recorded its code; the text names the routine.
class EngineFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An argument the caller must not pass (null buffer, ...): the export frame answers -2.
class InvalidArgument : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Last engine error and engine message text of one instance.
class EngineErrorState {
public:
    int32_t lastError() const { return lastError_; }
    const std::string& messageText() const { return messageText_; }
    std::string& messageText() { return messageText_; }

    // EEi_SetLastEngineError.
    void record(int32_t code);

    // Records code and raises an engine failure named after routine.
    [[noreturn]] void fail(int32_t code, const char* routine);

    // The catch-all form: records code only when nothing was recorded during the current
    // export call, then raises. Deciding "already recorded" per call (instead of on the
    // never-reset last error) keeps an old code from being reported for a new failure.
    [[noreturn]] void failCatchAll(int32_t code, const char* routine);
    void recordIfNone(int32_t code);

    // Called by the export frame at the start of every call.
    void beginCall() { recordedThisCall_ = false; }
    bool recordedThisCall() const { return recordedThisCall_; }

private:
    int32_t lastError_ = 0;
    bool recordedThisCall_ = false;
    std::string messageText_;
};

// Runs body; any failure that is not yet an engine failure is recorded with code (when the
// call has none recorded) and raised as an engine failure named after routine.
template <class F>
auto guarded(EngineErrorState& errors, int32_t code, const char* routine, F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const InvalidArgument&) {
        throw;
    } catch (...) {
        errors.failCatchAll(code, routine);
    }
}

}  // namespace trelka

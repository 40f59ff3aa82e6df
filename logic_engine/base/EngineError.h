#pragma once

#include "platform/error/AppError.h"

#include <QString>

#include <cstdint>
#include <exception>

namespace quendle::fennick {

// The engine's own errors are numbered from this base (the range COM leaves to interfaces).
inline constexpr std::int32_t kErrorBase = static_cast<std::int32_t>(0x80040000u);
// The engine's help file, at whose context numbers its errors and log notes point.
inline const QString kHelpFile = QStringLiteral("FennickHelp.hlp");
// Source given to run-time errors (type mismatch, overflow, ...) that carry none when the first
// engine procedure passes them on: the engine's type-library name.
inline const QString kRuntimeSource = QStringLiteral("Fennick1");

// kErrorBase + n as a signed 32-bit number.
constexpr std::int32_t engineErrorNumber(int n)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(kErrorBase) + static_cast<std::uint32_t>(n));
}

// The number a report shows: a negative number with the base taken off it.
constexpr std::int32_t displayNumber(std::int32_t number)
{
    return number < 0 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(number) - static_cast<std::uint32_t>(kErrorBase))
                      : number;
}

// A failure inside the engine: number, source, description, help file and help context. The
// description collects the call path: each procedure that passes the error on puts its own name
// and CR LF in front of it, so that it reads outermost procedure first.
class EngineError : public AppError {
public:
    using AppError::AppError;

    // An error of the engine's own: number kErrorBase + n, help file FennickHelp.hlp.
    static EngineError raised(int n, QString source, QString description, int helpContext);
};

// What a procedure does with the help context of an error it passes on.
enum class HelpRule {
    Keep,                 // leaves help file and context as they are
    Replace,              // always puts its own context
    IfNoContext,          // puts its own context when the error's is 0 or less
    IfNoContextWithFile,  // as IfNoContext, and then also the help file FennickHelp.hlp
    IfNoHelpFile,         // puts its own context and FennickHelp.hlp when the error has no help file
};

// The error e as `procedure` passes it on: same number and source (kRuntimeSource when it had
// none), `procedure` + CR LF before the description (nothing when procedure is empty), the help
// context by the rule. A lost connection (errnum::ConnectionLost) passes on unchanged.
EngineError passOn(const AppError& e, const QString& procedure, HelpRule rule = HelpRule::Keep, int helpContext = 0);

// passOn for the exception being handled, whatever its type: other than an AppError it becomes
// error 7 (out of memory) or 51 (internal error, with its own text).
EngineError passOnCurrent(const QString& procedure, HelpRule rule = HelpRule::Keep, int helpContext = 0);

// Runs body; any failure leaves as passOnCurrent(procedure, rule, helpContext).
template <typename F>
decltype(auto) guarded(const QString& procedure, HelpRule rule, int helpContext, F&& body)
{
    try {
        return body();
    } catch (...) {
        throw passOnCurrent(procedure, rule, helpContext);
    }
}

} // namespace quendle::fennick

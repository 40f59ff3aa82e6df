/*
 * Gives scripts a Soundex function that forwards to the function passed at construction, and
 * describes it as a one-argument member whose call checks the argument count before calling
 * Soundex.
 */
#include "main/shell/ScriptFunctionInterface.h"

#include "platform/error/AppError.h"

namespace quendle::core {

ScriptFunctionInterface::ScriptFunctionInterface(SoundexFunction soundex) : m_soundex(std::move(soundex)) {}

QString ScriptFunctionInterface::Soundex(const QString& text) const
{
    // An empty function, when none was given, raises ObjectNotSet instead of being called.
    if (!m_soundex)
        throw AppError(errnum::ObjectNotSet, QStringLiteral("ScriptFunctionInterface.Soundex"),
                       QStringLiteral("Object variable or With block variable not set"));
    return m_soundex(text);
}

std::vector<ScriptFunctionInterface::Member> ScriptFunctionInterface::members() const
{
    return {{QStringLiteral("Soundex"), 1, [this](const QStringList& args) {
                 // Any count other than one raises error 450 before Soundex runs.
                 if (args.size() != 1)
                     throw AppError(450, QStringLiteral("ScriptFunctionInterface.Soundex"),
                                    QStringLiteral("Wrong number of arguments or invalid property assignment"));
                 return Soundex(args.front());
             }}};
}

} // namespace quendle::core

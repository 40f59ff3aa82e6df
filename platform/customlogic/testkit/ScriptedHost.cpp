#include "platform/customlogic/testkit/ScriptedHost.h"

namespace quendle::customlogic {

void ScriptedHost::define(const QString& name, Routine routine)
{
    m_routines.emplace_back(name, std::move(routine));
}

const ScriptedHost::Routine* ScriptedHost::find(const QString& name) const
{
    for (const auto& [n, r] : m_routines)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

void ScriptedHost::open(const QString& path)
{
    close();
    m_opened.push_back(path);
    if (m_openError)
        throw *m_openError;
    m_open = true;
}

bool ScriptedHost::hasRoutine(const QString& name) const
{
    return m_open && find(name) != nullptr;
}

CallResult ScriptedHost::run(const QString& name, std::vector<Value> arguments)
{
    m_calls.push_back({name, arguments});
    if (!m_open)
        throw AppError(kCannotOpen, QString::fromLatin1(kSource), QStringLiteral("No custom logic file is open."));
    const Routine* r = find(name);
    if (!r)
        throw AppError(kNoSuchRoutine, QString::fromLatin1(kSource),
                       QStringLiteral("The routine %1 was not found in the custom logic file.").arg(name));
    CallResult out;
    out.result = (*r)(arguments);
    out.arguments = std::move(arguments);
    return out;
}

void ScriptedHost::close()
{
    if (m_open)
        ++m_closes;
    m_open = false;
}

} // namespace quendle::customlogic

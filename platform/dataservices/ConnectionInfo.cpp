#include "platform/dataservices/ConnectionInfo.h"

#include "platform/config/IniFile.h"
#include "platform/config/ProgramFolder.h"

namespace quendle::dataservices {

namespace {
// Wide enough that a long connection string is never cut short.
constexpr int kConnectionStringBuffer = 32767;
} // namespace

ConnectionInfo::ConnectionInfo()
    : m_iniPath(config::IniFilePath())
{
}

ConnectionInfo::ConnectionInfo(QString iniPath)
    : m_iniPath(std::move(iniPath))
{
}

QString ConnectionInfo::ConnectionString() const
{
    return config::ReadProfileString(m_iniPath, u"RegDB", u"MainDB", QString(), kConnectionStringBuffer);
}

} // namespace quendle::dataservices

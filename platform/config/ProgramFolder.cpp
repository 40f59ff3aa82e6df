#include "platform/config/ProgramFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace quendle::config {

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("QUENDLE_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Quendle"));
}

QString IniFilePath()
{
    return ProgramPath({QString::fromUtf16(kIniFileName)});
}

QString ProgramPath(std::initializer_list<QString> parts)
{
    QString path = ProgramFolder();
    for (const QString& p : parts)
        path += u'/' + p;
    return QDir::cleanPath(path);
}

} // namespace quendle::config

/*
 * Joins relative paths onto the source and build roots compiled in as QUENDLE_SOURCE_DIR and
 * QUENDLE_BINARY_DIR; the programs folder is returned as compiled.
 */
#include "testsupport/SourcePath.h"

#include <QDir>

namespace quendle::testsupport {

QString sourcePath(const QString& relative)
{
    return QDir(QStringLiteral(QUENDLE_SOURCE_DIR)).filePath(relative);
}

QString programsFolder()
{
    return QStringLiteral(QUENDLE_PROGRAMS_DIR);
}

QString buildPath(const QString& relative)
{
    return QDir(QStringLiteral(QUENDLE_BINARY_DIR)).filePath(relative);
}

} // namespace quendle::testsupport

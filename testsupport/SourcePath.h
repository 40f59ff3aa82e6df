#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <stdexcept>

// Files of the source tree for tests and benchmarks. QUENDLE_SOURCE_DIR is set by the build for
// every test and benchmark program (never __FILE__: the compiler cache rewrites absolute paths).
namespace quendle::testsupport {

// The path of a file or folder given relative to the source tree's root.
inline QString sourcePath(const QString& relative)
{
    return QDir(QStringLiteral(QUENDLE_SOURCE_DIR)).filePath(relative);
}

// A file of the source tree as UTF-8 text; a missing file raises.
inline QString readSource(const QString& relative)
{
    QFile f(sourcePath(relative));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing " + relative.toStdString());
    return QString::fromUtf8(f.readAll());
}

} // namespace quendle::testsupport

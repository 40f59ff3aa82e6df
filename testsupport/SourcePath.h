#pragma once

#include <QFile>
#include <QString>

#include <stdexcept>

// Files of the source and build trees for tests and benchmarks. The trees' paths are compiled into
// one small library (SourcePath.cpp), never into each test: an absolute path on a compiler's
// command line would keep the compiler cache from serving a checkout in another folder (and never
// __FILE__, which the cache rewrites).
namespace quendle::testsupport {

// The path of a file or folder given relative to the source tree's root.
QString sourcePath(const QString& relative);

// The folder the build puts its programs and shared libraries in.
QString programsFolder();

// The path of a file or folder given relative to the build tree's root.
QString buildPath(const QString& relative);

// A file of the source tree as UTF-8 text; a missing file raises.
inline QString readSource(const QString& relative)
{
    QFile f(sourcePath(relative));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing " + relative.toStdString());
    return QString::fromUtf8(f.readAll());
}

} // namespace quendle::testsupport

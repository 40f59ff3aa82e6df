#pragma once

#include <QFile>
#include <QString>

#include <stdexcept>

// A file of the source tree (schema files, the delivered layout) as text.
inline QString readSource(const QString& relative)
{
    QFile f(QStringLiteral(QUENDLE_SOURCE_DIR "/") + relative);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing " + relative.toStdString());
    return QString::fromUtf8(f.readAll());
}

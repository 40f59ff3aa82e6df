#pragma once

#include <QString>

namespace quendle::dataservices {

// Supplies the main registry database's connection string: section [RegDB], key MainDB of the
// INI file (Quendle.ini in the program folder unless another file is given). The value is kept
// verbatim; an empty text means no connection string is configured.
class ConnectionInfo {
public:
    ConnectionInfo();
    explicit ConnectionInfo(QString iniPath);

    QString ConnectionString() const;

    const QString& iniPath() const { return m_iniPath; }

private:
    QString m_iniPath;
};

} // namespace quendle::dataservices

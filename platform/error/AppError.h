#pragma once

#include "platform/error/ErrorNumbers.h"

#include <QString>
#include <stdexcept>

namespace quendle {

// A failure carried the way the program reports it: a number, the place it came from and
// a description. Numbers and texts are the program's own (109 for a refused check, ...).
class AppError : public std::runtime_error {
public:
    AppError(int number, QString source, QString description, QString helpFile = {}, int helpContext = 0);

    int number() const { return m_number; }
    const QString& source() const { return m_source; }
    const QString& description() const { return m_description; }
    const QString& helpFile() const { return m_helpFile; }
    int helpContext() const { return m_helpContext; }

private:
    int m_number;
    QString m_source;
    QString m_description;
    QString m_helpFile;
    int m_helpContext;
};

} // namespace quendle

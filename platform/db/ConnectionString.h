#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace quendle::db {

// A connection string of the form "Key=Value;Key=Value". Keys are case-insensitive; values
// are kept verbatim (a value may not contain ';').
class ConnectionString {
public:
    explicit ConnectionString(const QString& text);

    // The value of the first of the given keys present, or empty.
    QString value(const QStringList& keys) const;
    bool has(const QString& key) const;

    const QString& text() const { return m_text; }

    // The string with every password value replaced, for logs and messages.
    static QString redacted(const QString& text);

private:
    QString m_text;
    std::vector<std::pair<QString, QString>> m_pairs;
};

} // namespace quendle::db

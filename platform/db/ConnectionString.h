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

    // The keys that name the account a string signs on with.
    static const QStringList& userKeys();

    // What withoutCredentials does with a string's account and password.
    enum class Credentials {
        Hide,         // every password value becomes "****", the rest is kept as it is (logs, messages)
        DropPassword, // the password goes, the user stays (a string kept in a file)
        DropAll,      // user and password go (a string another account signs on with)
    };
    // The one place that knows which keys are credentials, so every use of a string without
    // them agrees. Dropping also leaves out empty parts.
    static QString withoutCredentials(const QString& text, Credentials what);

private:
    QString m_text;
    std::vector<std::pair<QString, QString>> m_pairs;
};

} // namespace quendle::db

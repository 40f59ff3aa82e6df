#include "platform/db/ConnectionString.h"

namespace quendle::db {

namespace {
bool isPasswordKey(const QString& key)
{
    static const QStringList keys = {"Password", "PWD", "Jet OLEDB:Database Password"};
    return keys.contains(key.trimmed(), Qt::CaseInsensitive);
}
} // namespace

const QStringList& ConnectionString::userKeys()
{
    static const QStringList keys = {"User", "UID", "User ID", "Username"};
    return keys;
}

ConnectionString::ConnectionString(const QString& text) : m_text(text)
{
    for (const QString& part : text.split(';', Qt::SkipEmptyParts)) {
        const int eq = part.indexOf('=');
        if (eq < 0)
            continue;
        m_pairs.emplace_back(part.left(eq).trimmed(), part.mid(eq + 1).trimmed());
    }
}

QString ConnectionString::value(const QStringList& keys) const
{
    for (const QString& key : keys)
        for (const auto& [k, v] : m_pairs)
            if (k.compare(key, Qt::CaseInsensitive) == 0)
                return v;
    return {};
}

bool ConnectionString::has(const QString& key) const
{
    for (const auto& kv : m_pairs)
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ConnectionString::withoutCredentials(const QString& text, Credentials what)
{
    QStringList out;
    for (const QString& part : text.split(';')) {
        const QString key = part.section('=', 0, 0).trimmed();
        const bool password = isPasswordKey(key);
        if (what == Credentials::Hide) {
            out << (password && part.contains('=') ? part.left(part.indexOf('=') + 1) + "****" : part);
            continue;
        }
        const bool user = what == Credentials::DropAll && userKeys().contains(key, Qt::CaseInsensitive);
        if (!part.isEmpty() && !password && !user)
            out << part;
    }
    return out.join(';');
}

} // namespace quendle::db

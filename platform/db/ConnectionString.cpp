#include "platform/db/ConnectionString.h"

namespace quendle::db {

namespace {
bool isPasswordKey(const QString& key)
{
    const QString k = key.trimmed().toUpper();
    return k == "PASSWORD" || k == "PWD" || k == "JET OLEDB:DATABASE PASSWORD";
}
} // namespace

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

QString ConnectionString::redacted(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(';')) {
        const int eq = part.indexOf('=');
        if (eq >= 0 && isPasswordKey(part.left(eq)))
            out << part.left(eq + 1) + "****";
        else
            out << part;
    }
    return out.join(';');
}

} // namespace quendle::db

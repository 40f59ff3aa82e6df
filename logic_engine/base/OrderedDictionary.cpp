#include "logic_engine/base/OrderedDictionary.h"

#include "platform/script/VbError.h"

namespace quendle::fennick {

QString OrderedDictionary::normalKey(const Variant& key) const
{
    switch (key.type()) {
    case Variant::Type::Empty: return QStringLiteral("e");
    case Variant::Type::Null: return QStringLiteral("z");
    case Variant::Type::Boolean: return key.boolValue() ? QStringLiteral("bT") : QStringLiteral("bF");
    case Variant::Type::Integer:
    case Variant::Type::Long:
    case Variant::Type::Double: {
        const double d = key.doubleValue();
        return QStringLiteral("n") + QString::number(d == 0 ? 0.0 : d, 'g', 17);
    }
    case Variant::Type::String: {
        // One allocation: the prefix folds to itself, so the whole key folds in place.
        QString k = QLatin1Char('s') + key.stringValue();
        return m_mode == vb::CompareMode::Text ? std::move(k).toCaseFolded() : k;
    }
    }
    return {};
}

Variant& OrderedDictionary::item(const Variant& key)
{
    const QString k = normalKey(key);
    auto it = m_index.constFind(k);
    if (it != m_index.constEnd())
        return m_entries[static_cast<size_t>(*it)].item;
    m_index.insert(k, count());
    m_entries.push_back({key, Variant()});
    return m_entries.back().item;
}

void OrderedDictionary::set(const Variant& key, Variant value)
{
    item(key) = std::move(value);
}

void OrderedDictionary::add(const Variant& key, Variant value)
{
    if (exists(key))
        vb::raise(vb::KeyAlreadyExists);
    item(key) = std::move(value);
}

const Variant* OrderedDictionary::find(const Variant& key) const
{
    auto it = m_index.constFind(normalKey(key));
    return it == m_index.constEnd() ? nullptr : &m_entries[static_cast<size_t>(*it)].item;
}

void OrderedDictionary::remove(const Variant& key)
{
    const QString k = normalKey(key);
    auto it = m_index.find(k);
    if (it == m_index.end())
        vb::raise(vb::ElementNotFound);
    const int at = *it;
    m_index.erase(it);
    m_entries.erase(m_entries.begin() + at);
    for (auto i = m_index.begin(); i != m_index.end(); ++i)
        if (*i > at)
            --*i;
}

void OrderedDictionary::removeAll()
{
    m_entries.clear();
    m_index.clear();
}

std::vector<Variant> OrderedDictionary::keys() const
{
    std::vector<Variant> out;
    out.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        out.push_back(e.key);
    return out;
}

std::vector<Variant> OrderedDictionary::items() const
{
    std::vector<Variant> out;
    out.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        out.push_back(e.item);
    return out;
}

} // namespace quendle::fennick

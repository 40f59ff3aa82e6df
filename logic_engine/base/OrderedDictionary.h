#pragma once

#include "platform/script/Variant.h"

#include <QHash>
#include <QString>

#include <vector>

namespace quendle::fennick {

// The dictionary the engine counts and groups with: keys are Variants, text keys compared
// ignoring letter case (the spelling first added is kept), entries kept in the order first
// added. Numbers compare by value; a number and a text that reads as one are different keys;
// Null and Empty are keys of their own. As the scripting dictionary does, reading a missing key
// through item() adds it with an Empty item.
class OrderedDictionary {
public:
    struct Entry {
        Variant key;
        Variant item;
    };

    explicit OrderedDictionary(vb::CompareMode mode = vb::CompareMode::Text) : m_mode(mode) {}

    // The item of key, added with Empty when missing.
    Variant& item(const Variant& key);
    // Sets the item of key, adding the key when missing.
    void set(const Variant& key, Variant value);
    // Adds a new key; an existing key raises 457.
    void add(const Variant& key, Variant value);
    // The item of key, or nullptr; never adds.
    const Variant* find(const Variant& key) const;
    bool exists(const Variant& key) const { return find(key) != nullptr; }
    // Removes key; a missing key raises 32811 ("Element not found").
    void remove(const Variant& key);
    void removeAll();

    int count() const { return static_cast<int>(m_entries.size()); }
    std::vector<Variant> keys() const;
    std::vector<Variant> items() const;
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    // The key's normal form (equal for keys the dictionary takes as one) in m_scratch, whose
    // storage is reused from lookup to lookup.
    const QString& normalKey(const Variant& key) const;
    // The position of the normal key in m_scratch, or -1.
    int position() const;

    // A few entries are searched in order; past this many they are also indexed.
    static constexpr size_t kScanned = 8;

    vb::CompareMode m_mode;
    std::vector<Entry> m_entries;
    std::vector<QString> m_normals; // the normal key of each entry
    QHash<QString, int> m_index;    // normal key -> position, once there are more than kScanned
    mutable QString m_scratch;
};

} // namespace quendle::fennick

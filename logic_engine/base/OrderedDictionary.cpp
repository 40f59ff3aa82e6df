/*
 * Keeps Variant keys in the order first added and finds them by a normal form. normalKey writes a
 * typed, optionally case-folded text into the mutable m_scratch. position() then looks that text
 * up among m_normals: by a linear scan while the dictionary is small, and through m_index once it
 * has more than kScanned entries. m_entries and m_normals are parallel vectors that every mutating
 * method changes together, and m_index, when filled, maps each normal key to its current position.
 * Every lookup calls normalKey before position, because position reads only m_scratch.
 */
#include "logic_engine/base/OrderedDictionary.h"

#include "platform/script/VbError.h"

namespace quendle::fennick {

namespace {

// Folds letter case in place. Plain ASCII folds A-Z to a-z and nothing else, as the full folding
// does; other text takes the full folding.
void foldInPlace(QString& k)
{
    // Writes straight through the buffer; the non-const data() detaches a shared string first, so
    // other copies keep their text.
    char16_t* const data = reinterpret_cast<char16_t*>(k.data());
    const qsizetype n = k.size();
    for (qsizetype i = 0; i < n; ++i)
        if (data[i] >= 0x80) {
            k = std::move(k).toCaseFolded();
            return;
        }
    // Only plain ASCII reaches here: A-Z shift up to a-z, so "sKey3" becomes "skey3".
    for (qsizetype i = 0; i < n; ++i)
        if (data[i] >= u'A' && data[i] <= u'Z')
            data[i] = char16_t(data[i] + (u'a' - u'A'));
}

} // namespace

// The one-letter prefix keeps kinds apart. The text "1" becomes "s1" while the number 1 becomes
// "n1", so they never collide, and Null ("z") and Empty ("e") differ from every text.
const QString& OrderedDictionary::normalKey(const Variant& key) const
{
    QString& k = m_scratch;
    k.resize(0);
    switch (key.type()) {
    case Variant::Type::Empty:
        k += QLatin1Char('e');
        break;
    case Variant::Type::Null:
        k += QLatin1Char('z');
        break;
    case Variant::Type::Boolean:
        k += key.boolValue() ? QLatin1String("bT") : QLatin1String("bF");
        break;
    case Variant::Type::Integer:
    case Variant::Type::Long:
    // Integer, Long and Double all go through doubleValue, so 1, integer 1 and 1.0 all print as
    // "1" and share one key.
    case Variant::Type::Double: {
        const double d = key.doubleValue();
        k += QLatin1Char('n');
        // d == 0 also holds for -0.0, which is replaced by 0.0 so that both zeros give the key
        // "n0".
        k += QString::number(d == 0 ? 0.0 : d, 'g', 17);
        break;
    }
    case Variant::Type::String:
        k += QLatin1Char('s');
        k += key.stringValue();
        // Only text keys are folded, and only in Text mode; in Binary mode "a" and "A" stay two
        // keys. The 's' prefix folds to itself.
        if (m_mode == vb::CompareMode::Text)
            foldInPlace(k);
        break;
    }
    return k;
}

int OrderedDictionary::position() const
{
    // An empty index means at most kScanned (8) entries, since item() and remove() build it only
    // past that size, so a scan is short.
    if (m_index.isEmpty()) {
        for (size_t i = 0; i < m_normals.size(); ++i)
            if (m_normals[i] == m_scratch)
                return int(i);
        return -1;
    }
    return m_index.value(m_scratch, -1);
}

// Returns a reference into m_entries; a later addition can reallocate the vector and invalidate
// it.
Variant& OrderedDictionary::item(const Variant& key)
{
    normalKey(key);
    const int at = position();
    if (at >= 0)
        return m_entries[static_cast<size_t>(at)].item;
    // A missing key is appended to both parallel vectors, keeping the spelling given now and an
    // Empty item.
    m_normals.push_back(m_scratch);
    m_entries.push_back({key, Variant()});
    // Once indexed, only the new key is added at the last position; the ninth entry (size 9 >
    // kScanned) instead indexes all nine at once.
    if (!m_index.isEmpty()) {
        m_index.insert(m_normals.back(), count() - 1);
    } else if (m_normals.size() > kScanned) {
        for (size_t i = 0; i < m_normals.size(); ++i)
            m_index.insert(m_normals[i], int(i));
    }
    return m_entries.back().item;
}

void OrderedDictionary::set(const Variant& key, Variant value)
{
    item(key) = std::move(value);
}

void OrderedDictionary::add(const Variant& key, Variant value)
{
    // exists runs its own lookup and raises before anything changes; item() then redoes the
    // lookup, since each one overwrites m_scratch.
    if (exists(key))
        vb::raise(vb::KeyAlreadyExists);
    item(key) = std::move(value);
}

const Variant* OrderedDictionary::find(const Variant& key) const
{
    normalKey(key);
    const int at = position();
    return at < 0 ? nullptr : &m_entries[static_cast<size_t>(at)].item;
}

void OrderedDictionary::remove(const Variant& key)
{
    normalKey(key);
    const int at = position();
    if (at < 0)
        vb::raise(vb::ElementNotFound);
    // Erasing shifts every later position down by one, so the index is rebuilt from scratch, or
    // left empty once 8 or fewer entries remain.
    m_entries.erase(m_entries.begin() + at);
    m_normals.erase(m_normals.begin() + at);
    m_index.clear();
    if (m_normals.size() > kScanned)
        for (size_t i = 0; i < m_normals.size(); ++i)
            m_index.insert(m_normals[i], int(i));
}

void OrderedDictionary::removeAll()
{
    m_entries.clear();
    m_normals.clear();
    m_index.clear();
}

// Copies in insertion order, each key with the spelling first added.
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

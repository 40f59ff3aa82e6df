#include "logic_engine/interface/MasterTables.h"

#include "platform/script/VbError.h"

#include <limits>

namespace quendle::fennick {

namespace {

std::int32_t requireLong(const std::optional<std::int64_t>& v)
{
    if (!v)
        vb::raise(vb::InvalidUseOfNull);
    if (*v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
        vb::raise(vb::Overflow);
    return static_cast<std::int32_t>(*v);
}

} // namespace

void MasterTable::load(const std::vector<MasterRow>& rows)
{
    clear();
    std::vector<MasterEntry> entries;
    entries.reserve(rows.size() + 1);
    for (const MasterRow& r : rows) {
        MasterEntry e;
        e.id = requireLong(r.id);
        if (!r.code)
            vb::raise(vb::InvalidUseOfNull);
        e.code = *r.code;
        e.groupId = requireLong(r.groupId);
        e.groupCode = r.groupCode.value_or(QString());
        e.type = r.type.value_or(QString());
        entries.push_back(std::move(e));
    }
    entries.emplace_back();
    m_entries = std::move(entries);
    for (int i = 0; i + 1 < size(); ++i)
        if (!m_firstByCode.contains(m_entries[size_t(i)].code))
            m_firstByCode.insert(m_entries[size_t(i)].code, i);
}

void MasterTable::clear()
{
    m_entries.clear();
    m_firstByCode.clear();
}

int MasterTable::indexOfCode(const QString& code) const
{
    return m_firstByCode.value(code, -1);
}

int MasterTable::indexOfId(std::int32_t id) const
{
    if (m_entries.empty())
        return -1;
    int lower = 0;
    int upper = size() - 1;
    do {
        // lower + (upper - lower) / 2, a half rounded to the even neighbour.
        const int span = upper - lower;
        int half = span / 2;
        if (span % 2 != 0 && half % 2 != 0)
            ++half;
        const int middle = lower + half;
        const std::int32_t found = m_entries[size_t(middle)].id;
        if (id < found) {
            upper = middle;
        } else if (id > found) {
            lower = middle;
        } else {
            lower = upper = middle;
        }
    } while (upper - lower > 2);
    for (int i = lower; i <= upper; ++i)
        if (m_entries[size_t(i)].id == id)
            return i;
    return -1;
}

int FindMasterIndex(const QString& code, std::int32_t id, const MasterTable& table)
{
    if (!table.hasEntries())
        vb::raise(vb::SubscriptOutOfRange);
    return code.isEmpty() ? table.indexOfId(id) : table.indexOfCode(code);
}

} // namespace quendle::fennick

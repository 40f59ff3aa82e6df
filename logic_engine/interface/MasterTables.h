#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quendle::fennick {

// One row of a master code table as the engine keeps it.
struct MasterEntry {
    std::int32_t id = 0;
    QString code;
    std::int32_t groupId = 0; // 0: the entry belongs to no group
    QString groupCode;        // empty when the group row is missing
    QString type;             // histologies only
};

// A row as read from the database: Null columns stay apart so that the load can refuse them.
struct MasterRow {
    std::optional<std::int64_t> id;
    std::optional<QString> code;
    std::optional<std::int64_t> groupId;
    std::optional<QString> groupCode;
    std::optional<QString> type;
};

// One of the five in-memory code tables: entries in ascending ID order at 0..n-1 and an empty
// entry at n. A table that was loaded from no rows has no entries at all.
class MasterTable {
public:
    explicit MasterTable(QString label = {}) : m_label(std::move(label)) {}

    const QString& label() const { return m_label; }
    // Replaces the entries with the rows (already in ID order) and the trailing empty entry.
    // A Null ID, code or group ID, or a number outside 32 bits, raises error 94 or 6 and leaves
    // the table without entries.
    void load(const std::vector<MasterRow>& rows);
    void clear();

    bool hasEntries() const { return !m_entries.empty(); }
    // Entries including the trailing empty one.
    int size() const { return static_cast<int>(m_entries.size()); }
    const MasterEntry& at(int index) const { return m_entries.at(static_cast<size_t>(index)); }

    // The first index among 0..n-1 whose code equals code exactly, or -1 (a hash look-up that
    // answers what a scan from the start would).
    int indexOfCode(const QString& code) const;
    // The search by ID over 0..n: a narrowing by halves, then a scan of what is left.
    int indexOfId(std::int32_t id) const;

private:
    QString m_label;
    std::vector<MasterEntry> m_entries;
    QHash<QString, int> m_firstByCode;
};

// FindMasterIndex: by code when code is not empty, else by ID. A table without entries raises
// error 9 ("Subscript out of range"), as reading an empty array does.
int FindMasterIndex(const QString& code, std::int32_t id, const MasterTable& table);

} // namespace quendle::fennick

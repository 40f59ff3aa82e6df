#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace quendle::db {
class Connection;
}
namespace quendle::ui {
class Prompter;
}

namespace quendle::core {

// The code and label rows of every validation table the layout names with prompting "T", read
// once at start-up and looked up by NAACCR item number. Rows live in two arrays shared by all
// entries; a table that several items name is read once.
struct ValidationTableCache {
    static constexpr int kMaxEntries = 501;
    static constexpr int kMaxRows = 10001;
    static constexpr int kNameLength = 24;
    static constexpr int kCodeLength = 15;
    static constexpr int kLabelLength = 64;

    std::int16_t TableCount = 0;
    std::array<std::int16_t, kMaxEntries> TableItemNo{};
    std::array<QString, kMaxEntries> TableName;
    std::array<std::int16_t, kMaxEntries> TableFirstRow{};
    std::array<std::int16_t, kMaxEntries> TableRowCount{};
    std::int16_t LastRow = 0;
    std::array<QString, kMaxRows> RowCode;
    std::array<QString, kMaxRows> RowLabel;
    std::int16_t FoundFirstRow = 0;
    std::int16_t FoundRowCount = 0;
};

ValidationTableCache& validationTableCache();
void resetValidationTableCache();

// Loads the cache from the layout table (on control) and the tables it names (on catvals).
// progress receives the flood percentage of each entry. Returns 1 when loaded, 0 when the layout
// names no table (the cache unchanged). Throws AppError on any failure.
int LoadValidationTables(db::Connection& control, const QString& layoutTable, db::Connection& catvals,
                         const std::function<void(int percent)>& progress = {},
                         ValidationTableCache& cache = validationTableCache());

// The first entry of the item: sets FoundFirstRow and FoundRowCount and returns the row count;
// 0 when no entry has the item (Found* unchanged) or its table is empty.
int FindValidationTable(const std::int16_t& iItemNo, ValidationTableCache& cache = validationTableCache());

// The load as the main window runs it: on failure "Cannot Open Validation Tables in CATVALS --
// Run Aborted." (title "Quendle") and false, after which the program ends.
bool LoadValidationTablesOrAbort(ui::Prompter& prompter, const QString& layoutTable,
                                 const std::function<void(int percent)>& progress = {});
QString ValidationTablesFailureText(long number, const QString& description);

} // namespace quendle::core

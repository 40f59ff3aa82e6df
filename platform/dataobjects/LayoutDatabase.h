#pragma once

#include "platform/dataobjects/LayoutRow.h"
#include "platform/dataobjects/NAACCRInfo.h"

#include <QString>
#include <vector>

namespace quendle::db {
class Connection;
}

namespace quendle::dataobjects {

// The layout table of the control database and the table of layout-wide values beside it.
// The values table has a fixed name; its DictionaryTable value names the layout table.
inline constexpr const char* kLayoutSettingsTable = "LayoutSettings";

// Creates both tables (the layout table under settings.dictionaryTable) and writes the rows
// and values, joining the connection's open transaction. Throws AppError on failure.
void writeLayoutTables(db::Connection& control, const std::vector<LayoutRow>& rows, const LayoutSettings& settings);

// Reads the layout-wide values (one query) and the layout rows (one query, EntrySequence
// order). Throws AppError when a table or a value is missing or a value is not a number.
LayoutSettings readLayoutSettings(db::Connection& control);
std::vector<LayoutRow> readLayoutRows(db::Connection& control, const QString& layoutTable);

// The data dictionary from the control database: the two reads above and NAACCRInfo::load.
NAACCRInfo loadLayoutFromDatabase(db::Connection& control);

} // namespace quendle::dataobjects

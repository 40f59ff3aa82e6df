#pragma once

#include "platform/dataobjects/LayoutRow.h"
#include "platform/dataobjects/NAACCRInfo.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace quendle::dataobjects {

// Reads the delivered layout files (data/layout/layout.csv and layout-settings.csv): CSV read by
// text::readCsv, with a header row. Columns are found by header name without regard to case.
// Throws quendle::AppError on a missing file, a malformed CSV text (with its line), a missing
// column or a value that does not read as a number where one is needed.
std::vector<LayoutRow> readLayoutCsv(const QString& path);
LayoutSettings readLayoutSettingsCsv(const QString& path);

// The dictionary of a layout folder: its layout.csv and layout-settings.csv, checked.
NAACCRInfo readLayoutFolder(const QString& folder);

// Layout-wide values from name/value pairs (names without regard to case); source names the
// origin in messages. Throws AppError on a missing value or a value that is not a number.
LayoutSettings layoutSettingsFromValues(const std::vector<std::pair<QString, QString>>& nameValues,
                                        const QString& source);
// The values as name/value pairs, in the order of the delivered file.
std::vector<std::pair<QString, QString>> layoutSettingsValues(const LayoutSettings& settings);

// The column names of the layout table, in the order of the delivered file.
QStringList layoutColumns();

} // namespace quendle::dataobjects

#pragma once

#include "main/core/NextId.h"

#include <QString>
#include <functional>
#include <memory>

namespace quendle::db {
class Connection;
}
namespace quendle::dataobjects {
class NAACCRInfo;
class RecordObjectFactory;
}

namespace quendle::core {

// The data dictionary from the control database: the layout-settings table and the layout
// table it names, read with one query each, in EntrySequence order. Throws AppError when the
// tables are missing or the layout fails its checks.
std::shared_ptr<dataobjects::NAACCRInfo> GetNAACCRInfo(db::Connection& control);

// The edits metafile as the program uses it: the program folder's edits folder and the last
// part of the stored path (after its last "\" or "/"; the whole text when it has none).
QString EditsMetafilePath(const QString& appPath, const QString& stored);

// Loads the dictionary from gconControl into gobjLayout and copies the layout-wide values into
// the core state (gstrLayoutTable, giLayoutFieldCount, gstrNAACCRVersion, the edits layouts and
// metafile, giSeqNumCentrItemNo), sets gblnViewUnconsolidatedAbstracts, then runs the custom
// display loader when one is given (the case editor's, filling its arrays only). Traps nothing.
void LoadLayoutSettings(const std::function<void()>& loadCustomDisplay = {});

// The one record-object factory over gconMain and gobjLayout, made on first use; its NextID
// takes values from GetNextBaseID with the given hooks (those of the first call).
dataobjects::RecordObjectFactory& RecordFactory(const NextIdHooks& hooks = {});

} // namespace quendle::core

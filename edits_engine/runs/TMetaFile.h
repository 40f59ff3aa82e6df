#pragma once
// One engine instance: an open edits metafile and everything the engine keeps for it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "edits_engine/base/EngineErrors.h"
#include "edits_engine/logic/EngineVariables.h"
#include "edits_engine/runs/ChoiceList.h"
#include "edits_engine/runs/EditEngine.h"
#include "edits_engine/storage/HandlePool.h"
#include "edits_engine/storage/IndexSearch.h"
#include "edits_engine/storage/MetaDirectory.h"
#include "edits_engine/storage/MetaFileStream.h"
#include "edits_engine/storage/RecordLayouts.h"
#include "edits_engine/storage/Records.h"

namespace trelka {

// Called as callback(user data, message text); its result is ignored.
using MessagesCallback = void (*)(intptr_t userData, const char* message);

inline constexpr const char* kEngineVersion = "2.0.1.6";
inline constexpr const char* kMetafileVersion = "2.00";
inline constexpr size_t kMaxPath = 259;

// Everything of an instance lives here and in the components it owns: the error state, the
// handle pool (and its 32-bit address space), the metafile stream and directory, the index
// search, the record slots, the layouts with their field table and field values, the named
// engine variables and the choice list. Edit sets keep their handles in editSetCache(); field
// option changes reach them through layouts().setOptionsChangedHook().
class TMetaFile {
public:
    // Opens the metafile at path (constructor, MetaInit, EEi_Init). Raises an engine failure
    // whose text is the decimal error code when the opening fails.
    TMetaFile(const char* path, char* versionBuffer, intptr_t userData, MessagesCallback callback);
    // The same over an image held in memory (tests and fuzzing).
    TMetaFile(std::vector<uint8_t> image, char* versionBuffer);
    virtual ~TMetaFile();

    TMetaFile(const TMetaFile&) = delete;
    TMetaFile& operator=(const TMetaFile&) = delete;

    // EEi_Exit: frees the edit sets, closes the metafile and frees every pool. 0, or an engine
    // failure named "EEi_Exit".
    int32_t exit();
    // EEi_ClearEditSetMap.
    int32_t clearEditSetMap();
    bool closed() const { return closed_; }

    int32_t mfID() const { return mfID_; }
    void setMfID(int32_t id) { mfID_ = id; }
    const std::string& path() const { return path_; }
    int32_t lastEngineError() const { return errors_.lastError(); }
    int32_t today() const { return today_; }
    void setToday(int32_t yyyymmdd) { today_ = yyyymmdd; }
    // The local calendar date now, as YYYYMMDD (EEi_SetToday reads it); tests may fix the clock.
    int32_t todayNow() const;
    void setClock(std::function<int32_t()> clock) { clock_ = std::move(clock); }

    intptr_t callbackUserData() const { return userData_; }
    MessagesCallback callback() const { return callback_; }
    void setCallback(intptr_t userData, MessagesCallback callback) { userData_ = userData, callback_ = callback; }
    char showEditName() const { return showEditName_; }
    void setShowEditName(char c) { showEditName_ = c; }
    const std::string& metafileVersion() const { return fileVersion_; }

    EngineErrorState& errors() { return errors_; }
    HandlePool& pool() { return pool_; }
    MetaFileStream& file() { return file_; }
    MetaDirectory& directory() { return directory_; }
    IndexSearch& index() { return index_; }
    RecordSlots& records() { return records_; }
    RecordLayouts& layouts() { return layouts_; }
    logic::EngineVariables& vars() { return vars_; }
    ChoiceList& choices() { return choices_; }
    EditEngine& edits() { return edits_; }

    // Entries of the required tables, found at instance start; comp may be absent.
    const DirectoryEntry* compTable() const { return directory_.find(kCompTable); }
    const DirectoryEntry* ddicTable() const { return directory_.find(kDdicTable); }

    // The edit-set cache: name (exact characters) to edit-set handle. Closing frees each
    // handle through releaseEditSet (by default the set's own block only).
    std::map<std::string, int32_t>& editSetCache() { return editSetCache_; }
    void setEditSetReleaser(std::function<void(int32_t handle)> release) { releaseEditSet_ = std::move(release); }

    // Records -------------------------------------------------------------------------------
    int32_t freeRecord(int32_t number);  // also unbinds the fields that pointed into it
    int32_t recWritten(const char* layoutName, int32_t& flag);
    int32_t recWriteClear(const char* layoutName);

private:
    void metaInit();
    void init(const char* path, std::vector<uint8_t>* image, char* versionBuffer);

    std::map<std::string, int32_t> editSetCache_;
    std::function<void(int32_t)> releaseEditSet_;
    std::string path_;
    int32_t mfID_ = -1;
    EngineErrorState errors_;
    intptr_t userData_ = 0;
    MessagesCallback callback_ = nullptr;
    char showEditName_ = 0;
    std::string fileVersion_;
    int32_t today_ = 0;
    std::function<int32_t()> clock_;
    bool closed_ = false;

    HandlePool pool_{errors_};
    MetaFileStream file_;
    MetaDirectory directory_{file_, errors_};
    IndexSearch index_{file_, directory_, errors_};
    RecordSlots records_{pool_, errors_};
    RecordLayouts layouts_{pool_, file_, directory_, records_, errors_};
    logic::EngineVariables vars_;
    ChoiceList choices_{file_, directory_, index_, errors_};
    EditEngine edits_{*this};  // last: it registers with the members above
};

}  // namespace trelka

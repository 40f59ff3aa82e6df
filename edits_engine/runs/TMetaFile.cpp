/*
 * Builds an engine instance over a metafile and tears it down again. Both constructors run
 * metaInit and then init, which opens the file or moves in the memory image, checks the
 * four-character version at offset 41, reads the directory, requires the named tables and sizes
 * the layouts from the buff table's record count. Any failure in init leaves as an EngineFailure
 * whose text is the decimal error code, also recorded in errors_. exit() releases the cached edit
 * sets, the choice list, the file and the pools, and recWritten and recWriteClear read and reset
 * the per-layout _BUFDIRTY variable that field writes set.
 */
#include "edits_engine/runs/TMetaFile.h"

#include <cstring>
#include <ctime>

#include "edits_engine/base/TextHelpers.h"

namespace trelka {

namespace {
int32_t todayNumber() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm_year counts from 1900 and tm_mon from 0, hence the added 1900 and 1 before packing as
    // YYYYMMDD.
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

// The code is recorded before the throw so lastError reports it, and the failure text is the code
// itself, which init's handler sees as numeric and rethrows unchanged.
[[noreturn]] void failWithCode(EngineErrorState& errors, int32_t code) {
    errors.record(code);
    throw EngineFailure(std::to_string(code));
}
}  // namespace

TMetaFile::TMetaFile(const char* path, char* versionBuffer, intptr_t userData, MessagesCallback callback)
    : userData_(userData), callback_(callback) {
    errors_.beginCall();
    // Only the stored path is cut to kMaxPath characters; init still checks the full path and
    // fails with 710 when it is longer.
    if (path) path_ = std::string(path).substr(0, std::min(std::strlen(path), kMaxPath));
    metaInit();
    init(path, nullptr, versionBuffer);
}

TMetaFile::TMetaFile(std::vector<uint8_t> image, char* versionBuffer) {
    errors_.beginCall();
    path_ = "(memory)";
    metaInit();
    init(nullptr, &image, versionBuffer);
}

TMetaFile::~TMetaFile() = default;

// A clock installed by setClock takes precedence over the system date.
int32_t TMetaFile::todayNow() const { return clock_ ? clock_() : todayNumber(); }

void TMetaFile::metaInit() {
    try {
        fileVersion_ = kMetafileVersion;
        records_.reset();
    } catch (...) {
        errors_.recordIfNone(50);
        errors_.record(713);
        throw EngineFailure("TMetaFile constructor");
    }
}

void TMetaFile::init(const char* path, std::vector<uint8_t>* image, char* versionBuffer) {
    try {
        // today_ comes from the system date, not from clock_; setToday can replace it later.
        today_ = todayNumber();
        pool_.reallocMem(HandlePool::kTableNotCreated, 1, 16, false, HandlePool::kInitialCapacity);
        records_.reset();
        index_.cleanup();

        if (image) {
            file_.openMemory(std::move(*image));
        } else if (!path || std::strlen(path) > kMaxPath || !file_.open(path)) {
            failWithCode(errors_, 710);
        }

        char version[5] = {};
        // A file too short to hold the four version bytes at offset 41 fails with 703.
        if (!file_.readAt(41, version, 4)) failWithCode(errors_, 703);
        std::string v(version, 4);
        // A file marked 0.23 is accepted as 2.00 while the engine expects 2.00; any other mismatch
        // fails with 703.
        if (v == "0.23" && std::string(kMetafileVersion) == "2.00") v = "2.00";
        if (v != kMetafileVersion) failWithCode(errors_, 703);
        fileVersion_ = v;
        // The caller's buffer needs at least 5 bytes: the four version characters and a NUL.
        if (versionBuffer) {
            std::memcpy(versionBuffer, v.data(), 4);
            versionBuffer[4] = '\0';
        }

        if (!directory_.read()) failWithCode(errors_, 712);
        // The directory list lives for the instance (kind 1, tag 15).
        pool_.allocMem(1, 15, false, directory_.entries().size() * sizeof(DirectoryEntry) + 1);

        struct Required {
            const char* name;
            int32_t code;
        };
        const Required required[] = {{kEdseTable, 704}, {kBuffTable, 705}, {kCompTable, 0},
                                     {kCediTable, 707}, {kDdicTable, 708}, {kErmsTable, 709}};
        // Each required table missing from the directory fails with its own code; comp carries
        // code 0, so it may be absent.
        for (const auto& r : required)
            if (r.code && !directory_.find(r.name)) failWithCode(errors_, r.code);

        // find(kBuffTable) cannot be null here, because the loop above requires that table.
        layouts_.reset(directory_.find(kBuffTable)->recordCount);
    } catch (const EngineFailure& failure) {
        // Every failure of the opening carries the decimal code.
        bool numeric = !std::string(failure.what()).empty() &&
                       std::string(failure.what()).find_first_not_of("0123456789") == std::string::npos;
        // Failures from failWithCode already carry their code and pass through; any other failure
        // becomes the last recorded error, after recording 713 if nothing was recorded during this
        // call.
        if (numeric) throw;
        if (!errors_.recordedThisCall()) errors_.record(713);
        throw EngineFailure(std::to_string(errors_.lastError()));
    } catch (...) {
        if (!errors_.recordedThisCall()) errors_.record(713);
        throw EngineFailure(std::to_string(errors_.lastError()));
    }
}

int32_t TMetaFile::clearEditSetMap() {
    if (editSetCache_.empty()) return 0;
    try {
        for (auto& [name, handle] : editSetCache_) {
            if (!handle) continue;
            // When a releaser is set it runs before the handle's pool block is freed; handles of 0
            // are skipped.
            if (releaseEditSet_) releaseEditSet_(handle);
            pool_.intFree(handle);
        }
        editSetCache_.clear();
        return 0;
    } catch (...) {
        // The cache is emptied even on failure, so a later call does not release the same handles
        // again, and 49 is recorded.
        editSetCache_.clear();
        errors_.record(49);
        throw EngineFailure("EEi_ClearEditSetMap");
    }
}

int32_t TMetaFile::exit() {
    try {
        clearEditSetMap();
        choices_.free();
        if (file_.isOpen() && file_.close() != 0) errors_.fail(715, "EEi_Exit");
        pool_.freePool(1);
        pool_.freePool(100);
        pool_.freePool(200);
        pool_.intFree(HandlePool::kTableHandle);
        // closed_ is set only after every step succeeded; an exception leaves it false and records
        // 711 unless an error was already recorded.
        closed_ = true;
        return 0;
    } catch (...) {
        errors_.recordIfNone(711);
        throw EngineFailure("EEi_Exit");
    }
}

int32_t TMetaFile::freeRecord(int32_t number) {
    const RecordSlots::Slot* slot = records_.slot(number);
    // An unknown record number gives -1 before any field is unbound.
    if (!slot) return -1;
    // Fields bound to the freed buffer must not keep its address.
    layouts_.unbindBuffer(slot->address, slot->length);
    return records_.free(number);
}

int32_t TMetaFile::recWritten(const char* layoutName, int32_t& flag) {
    // A null name throws outside the guard, so no error code is recorded for it.
    if (!layoutName) throw InvalidArgument("layout name");
    return guarded(errors_, 441, "EEi_RecWritten", [&]() -> int32_t {
        std::string value;
        int32_t status = vars_.getVarIndex("_BUFDIRTY", layouts_.layoutNumber(layoutName), value);
        // flag is 1 only when the layout's _BUFDIRTY value is exactly Y; the lookup's status is
        // returned separately.
        flag = value == "Y" ? 1 : 0;
        return status;
    });
}

int32_t TMetaFile::recWriteClear(const char* layoutName) {
    if (!layoutName) throw InvalidArgument("layout name");
    return guarded(errors_, 440, "EEi_RecWriteClear", [&]() -> int32_t {
        int32_t number = layouts_.layoutNumber(layoutName);
        // Layout number 0 clears the unindexed _BUFDIRTY variable instead of one layout's entry.
        if (number == 0)
            vars_.setVar("_BUFDIRTY", "");
        else
            vars_.setVarIndex("_BUFDIRTY", "", number);
        return 0;
    });
}

}  // namespace trelka

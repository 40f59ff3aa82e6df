// The exported functions: the failure boundary, the instance frame and every operation.
#include <cstdlib>
#include <cstring>
#include <string>

#include "edits_engine/frame/InstanceTable.h"
#include "edits_engine/frame/Trelka32.h"
#include "edits_engine/base/TextHelpers.h"

using namespace trelka;

namespace {

// `copyOut` needs a buffer of `kNameOut + 1` bytes, so callers must pass 26 bytes for each name.
constexpr size_t kNameOut = 25;  // field names are given out as at most 25 characters

// This is the boundary for every call tied to an instance. An unknown `mfID` gives -2 before
// anything runs. Otherwise the instance's error state gets `beginCall`, then the operation's own
// return code passes through. `InvalidArgument`, raised for example by `need`, becomes -2.
// `EngineFailure` becomes the instance's last engine error, or -3 when that is 0. Anything else
// becomes -3.
template <class F>
int32_t onInstance(int32_t mfID, F&& operation) {
    TMetaFile* inst = InstanceTable::global().at(mfID);
    if (!inst) return -2;
    try {
        inst->errors().beginCall();
        return operation(*inst);
    } catch (const InvalidArgument&) {
        return -2;
    } catch (const EngineFailure&) {
        int32_t code = inst->lastEngineError();
        return code != 0 ? code : -3;  // a failure is never reported as success
    } catch (...) {
        return -3;
    }
}

// This boundary is for calls with no instance. Every exception becomes -3, including the
// `InvalidArgument` that would give -2 under `onInstance`.
template <class F>
int32_t unbound(F&& operation) {
    try {
        return operation();
    } catch (...) {
        return -3;
    }
}

// Returns a reference so callers can write through it as `need(p) = v`. Under `onInstance`, a null
// pointer turns the whole call into -2.
template <class T>
T& need(T* p) {
    if (!p) throw InvalidArgument("null argument");
    return *p;
}

const char* needText(const char* p) {
    if (!p) throw InvalidArgument("null text");
    return p;
}

}  // namespace

extern "C" {

// Instances and the frame ------------------------------------------------------------------

int32_t EEx_Init(int32_t* mfID, const char* path, char* version, intptr_t userData, EE_MessagesCallback callback) {
    // A null `mfID` is refused before anything is built. On any later failure the caller's id
    // stays -1.
    if (!mfID) return -2;
    *mfID = -1;
    try {
        auto instance = std::make_unique<TMetaFile>(path, version, userData, callback);
        *mfID = InstanceTable::global().place(std::move(instance));
        return 0;
    } catch (const EngineFailure& failure) {
        // A failure's text counts as an error code only when the whole text is a positive decimal
        // number. For example, "12" gives 12, while "0", "12a" or text that is not a number give
        // -3.
        char* end = nullptr;
        long code = std::strtol(failure.what(), &end, 10);
        return (end && *end == '\0' && code > 0) ? static_cast<int32_t>(code) : -3;
    } catch (...) {
        return -3;
    }
}

int32_t EE_Init(const char* path, char* version) {
    // When slot 0 is already occupied, the call succeeds without opening anything. The id that
    // `EEx_Init` assigns is not handed back.
    if (InstanceTable::global().at(0)) return 0;
    int32_t id = -1;
    return EEx_Init(&id, path, version, 0, nullptr);
}

int32_t EEx_Exit(int32_t mfID) {
    // An id inside the table whose slot is already empty counts as closed and returns 0. A
    // negative id or one past the table goes through `onInstance` and gives -2.
    if (mfID >= 0 && static_cast<size_t>(mfID) < InstanceTable::global().slotCount() &&
        !InstanceTable::global().at(mfID))
        return 0;
    return onInstance(mfID, [&](TMetaFile&) {
        // The close runs under `onInstance`, so a failure while closing is mapped to a code like
        // any other operation.
        InstanceTable::global().close(mfID);
        return 0;
    });
}

int32_t EE_Exit(void) { return EEx_Exit(0); }

int32_t EEx_SetEditsMessagesCallback(int32_t mfID, intptr_t userData, EE_MessagesCallback callback) {
    return onInstance(mfID, [&](TMetaFile& m) {
        // The callback replacement goes through `guarded` with error number 52 and the name
        // `EEi_SetEditsMessagesCallback`.
        return guarded(m.errors(), 52, "EEi_SetEditsMessagesCallback", [&] {
            m.setCallback(userData, callback);
            return 0;
        });
    });
}

int32_t EEx_GetLastEngineError(int32_t mfID) {
    // This reads the instance directly, bypassing `onInstance`, so no `beginCall` runs before the
    // last error is read.
    TMetaFile* inst = InstanceTable::global().at(mfID);
    return inst ? inst->lastEngineError() : -2;
}

int32_t EEx_GetOpenFileList(const char** list, int32_t entries) {
    return unbound([&] {
        // A null list is accepted only when `entries` is 0 or less. A negative count makes both
        // loops empty, and the result is 0.
        if (entries > 0 && !list) return -3;
        auto& table = InstanceTable::global();
        // Every entry is cleared first, so entries for empty slots or slots past the table stay
        // null. Entry `i` always describes slot `i`.
        for (int32_t i = 0; i < entries; ++i) list[i] = nullptr;
        for (int32_t i = 0; i < entries && static_cast<size_t>(i) < table.slotCount(); ++i)
            if (TMetaFile* m = table.at(i)) list[i] = m->path().c_str();
        return 0;
    });
}

int32_t EEx_GetmfIDList(int32_t* list, int32_t entries) {
    return unbound([&] {
        if (entries > 0 && !list) return -3;
        auto& table = InstanceTable::global();
        // Entries are laid out the same way as in `EEx_GetOpenFileList`, but with -1 marking an
        // empty slot.
        for (int32_t i = 0; i < entries; ++i) list[i] = -1;
        for (int32_t i = 0; i < entries && static_cast<size_t>(i) < table.slotCount(); ++i)
            if (TMetaFile* m = table.at(i)) list[i] = m->mfID();
        return 0;
    });
}

int32_t EEx_GetVersion(char* buffer, int32_t length) {
    // The version and its NUL take 8 bytes: a shorter buffer is refused.
    if (length < 8) return 37;
    return unbound([&] {
        // The length check runs before the boundary and gives 37. A null buffer of adequate stated
        // length gives -3.
        if (!buffer) return -3;
        std::memcpy(buffer, kEngineVersion, 8);
        return 0;
    });
}

int32_t EEx_GetShowEditName(int32_t mfID, char* value) {
    return onInstance(mfID, [&](TMetaFile& m) {
        // A null `value` gives -2, and the flag is written only through it.
        need(value) = m.showEditName();
        return 0;
    });
}

int32_t EEx_SetShowEditName(int32_t mfID, int32_t value) {
    return onInstance(mfID, [&](TMetaFile& m) {
        // Only the low byte is kept; for example, 0x1A5 is stored as the character 0xA5.
        m.setShowEditName(static_cast<char>(value & 0xFF));
        return 0;
    });
}

// These three accept their arguments, do nothing and always return 0.
int32_t EEx_FreeEditSet(int32_t, int32_t) { return 0; }
int32_t EE_FreeEditSet(int32_t) { return 0; }
int32_t EE_GetRecordPtr(int32_t) { return 0; }

// The engine error table ------------------------------------------------------------------

// The EEi_ twins answer as the EEerr_ ones: no failure may leave the library either way.
int32_t EEi_GetEngineErrorMessage(int32_t code, char* message, int32_t messageLength, char* function,
                                  int32_t functionLength) {
    // Both twins run the same lookup under `unbound`, so no instance is needed and any failure
    // gives -3.
    return unbound([&] { return getEngineErrorMessage(code, message, messageLength, function, functionLength); });
}

int32_t EEerr_GetEngineErrorMessage(int32_t code, char* message, int32_t messageLength, char* function,
                                    int32_t functionLength) {
    return unbound([&] { return getEngineErrorMessage(code, message, messageLength, function, functionLength); });
}

int32_t EEi_ExportErrorList(const char* path) {
    // The path is handed on unchecked; whatever `exportErrorList` throws for it becomes -3.
    return unbound([&] { return exportErrorList(path); });
}

int32_t EEerr_ExportErrorList(const char* path) {
    return unbound([&] { return exportErrorList(path); });
}

// Records ------------------------------------------------------------------------------------

int32_t EEx_AllocRecord(int32_t mfID, int32_t length, int32_t* record) {
    // `alloc` reports the new record through `*record`, so a null `record` gives -2 before any
    // allocation.
    return onInstance(mfID, [&](TMetaFile& m) { return m.records().alloc(length, need(record)); });
}
int32_t EE_AllocRecord(int32_t length, int32_t* record) { return EEx_AllocRecord(0, length, record); }

int32_t EEx_FreeRecord(int32_t mfID, int32_t record) {
    // Freeing goes through the instance itself, not through `records()` like the other record
    // calls.
    return onInstance(mfID, [&](TMetaFile& m) { return m.freeRecord(record); });
}
int32_t EE_FreeRecord(int32_t record) { return EEx_FreeRecord(0, record); }

int32_t EEx_SetRecord(int32_t mfID, int32_t record, int32_t fill) {
    // The fill argument is reduced to its low byte, the same way as `EEx_SetShowEditName`.
    return onInstance(mfID, [&](TMetaFile& m) { return m.records().set(record, static_cast<char>(fill & 0xFF)); });
}
int32_t EE_SetRecord(int32_t record, int32_t fill) { return EEx_SetRecord(0, record, fill); }

int32_t EEx_UpdateRecord(int32_t mfID, int32_t record, const char* text) {
    // The text pointer is passed on without a null check, so `update` decides what a null text
    // means.
    return onInstance(mfID, [&](TMetaFile& m) { return m.records().update(record, text); });
}
int32_t EE_UpdateRecord(int32_t record, const char* text) { return EEx_UpdateRecord(0, record, text); }

int32_t EEx_UpdateRecordEx(int32_t mfID, int32_t record, const char* text, int32_t start, int32_t length) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.records().updateEx(record, text, start, length); });
}
int32_t EE_UpdateRecordEx(int32_t record, const char* text, int32_t start, int32_t length) {
    return EEx_UpdateRecordEx(0, record, text, start, length);
}

int32_t EEx_RetrieveRecord(int32_t mfID, int32_t record, char* buffer) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.records().retrieve(record, buffer); });
}
int32_t EE_RetrieveRecord(int32_t record, char* buffer) { return EEx_RetrieveRecord(0, record, buffer); }

int32_t EEx_RecWritten(int32_t mfID, const char* layout, int32_t* written) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.recWritten(layout, need(written)); });
}
int32_t EE_RecWritten(const char* layout, int32_t* written) { return EEx_RecWritten(0, layout, written); }

int32_t EEx_RecWriteClear(int32_t mfID, const char* layout) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.recWriteClear(layout); });
}
int32_t EE_RecWriteClear(const char* layout) { return EEx_RecWriteClear(0, layout); }

// Record layouts and fields --------------------------------------------------------------------

int32_t EEx_GetRecordLayoutCount(int32_t mfID, int32_t* count) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.layouts().getRecordLayoutCount(need(count)); });
}
int32_t EE_GetRecordLayoutCount(int32_t* count) { return EEx_GetRecordLayoutCount(0, count); }

int32_t EEx_GetRecordLayoutName(int32_t mfID, int32_t number, char* name, int32_t* length) {
    return onInstance(mfID, [&](TMetaFile& m) {
        std::string text;
        int32_t len = 0;
        int32_t rc = m.layouts().getRecordLayoutName(number, text, len);
        if (rc == 0) {
            // The name and length are checked and written only after success, so a failing call
            // with null outputs still returns the engine's code. The name buffer must hold 31
            // bytes.
            copyOut(&need(name), text, 30);
            need(length) = len;
        }
        return rc;
    });
}
int32_t EE_GetRecordLayoutName(int32_t number, char* name, int32_t* length) {
    return EEx_GetRecordLayoutName(0, number, name, length);
}

int32_t EEx_InitRecordLayout(int32_t mfID, int32_t record, const char* layout) {
    return onInstance(mfID, [&](TMetaFile& m) {
        // The main and alternate bindings differ only in the `RecordLayouts` binding passed to
        // `optInitRecordLayout`.
        return m.layouts().optInitRecordLayout(record, layout, RecordLayouts::BindMain);
    });
}
int32_t EE_InitRecordLayout(int32_t record, const char* layout) { return EEx_InitRecordLayout(0, record, layout); }

int32_t EEx_InitAltRecordLayout(int32_t mfID, int32_t record, const char* layout) {
    return onInstance(mfID, [&](TMetaFile& m) {
        return m.layouts().optInitRecordLayout(record, layout, RecordLayouts::BindAlternate);
    });
}
int32_t EE_InitAltRecordLayout(int32_t record, const char* layout) {
    return EEx_InitAltRecordLayout(0, record, layout);
}

int32_t EEx_FreeRecordLayout(int32_t mfID, const char* layout) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.layouts().freeRecordLayout(needText(layout)); });
}
int32_t EE_FreeRecordLayout(const char* layout) { return EEx_FreeRecordLayout(0, layout); }

int32_t EEx_RecordLayoutOptions(int32_t mfID, const char* layout, int32_t* options) {
    return onInstance(mfID, [&](TMetaFile& m) {
        return m.layouts().recordLayoutOptions(needText(layout), need(options));
    });
}
int32_t EE_RecordLayoutOptions(const char* layout, int32_t* options) {
    return EEx_RecordLayoutOptions(0, layout, options);
}

int32_t EEx_GetRecordLayoutInit(int32_t mfID, const char* layout, int32_t* count) {
    return onInstance(mfID, [&](TMetaFile& m) {
        int32_t n = 0;
        // `count` is checked and written only when the lookup succeeds.
        int32_t rc = m.layouts().getRecordLayoutInit(needText(layout), n);
        if (rc == 0) need(count) = n;
        return rc;
    });
}
int32_t EE_GetRecordLayoutInit(const char* layout, int32_t* count) { return EEx_GetRecordLayoutInit(0, layout, count); }

int32_t EEx_GetRecordLayoutField(int32_t mfID, int32_t* start, int32_t* localNumber, char* nameS, char* nameL,
                                 char* type, char* nameT, int32_t* length, int32_t* handle) {
    return onInstance(mfID, [&](TMetaFile& m) {
        RecordLayouts::FieldInfo info;
        // The call takes no layout or position, so which field comes back depends on state held in
        // the instance's layouts. The outputs are checked one by one in the order below. A null
        // pointer partway through gives -2 after the earlier outputs are already written.
        int32_t rc = m.layouts().getRecordLayoutField(info);
        if (rc != 0) return rc;
        need(start) = info.start;
        need(localNumber) = info.localNumber;
        copyOut(&need(nameS), info.nameS, kNameOut);
        copyOut(&need(nameL), info.nameL, kNameOut);
        // The type needs a 3-byte buffer, and the three names need 26 bytes each.
        copyOut(&need(type), info.type, 2);
        copyOut(&need(nameT), info.nameT, kNameOut);
        need(length) = info.length;
        need(handle) = info.handle;
        return 0;
    });
}
int32_t EE_GetRecordLayoutField(int32_t* start, int32_t* localNumber, char* nameS, char* nameL, char* type,
                                char* nameT, int32_t* length, int32_t* handle) {
    return EEx_GetRecordLayoutField(0, start, localNumber, nameS, nameL, type, nameT, length, handle);
}

int32_t EEx_FieldHandle(int32_t mfID, const char* name, const char* kind, const char* layout) {
    // Only the name is required; `kind` and `layout` may be null and are handed on as given.
    return onInstance(mfID, [&](TMetaFile& m) { return m.layouts().fieldHandle(needText(name), kind, layout); });
}
int32_t EE_FieldHandle(const char* name, const char* kind, const char* layout) {
    return EEx_FieldHandle(0, name, kind, layout);
}

int32_t EEx_FieldHandleByLocal(int32_t mfID, int32_t localNumber, const char* layout) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.layouts().fieldHandleByLocal(localNumber, layout); });
}
int32_t EE_FieldHandleByLocal(int32_t localNumber, const char* layout) {
    return EEx_FieldHandleByLocal(0, localNumber, layout);
}

int32_t EEx_FieldName(int32_t mfID, int32_t handle, const char* kind, char* name) {
    return onInstance(mfID, [&](TMetaFile& m) {
        std::string text;
        // The kind is classified before the lookup. When `nameKindOf` rejects it, `name` is
        // neither checked nor written, even when `fieldName` returns 0.
        bool hadKind = nameKindOf(kind) >= 0;
        int32_t rc = m.layouts().fieldName(handle, kind, text);
        if (rc == 0 && hadKind) copyOut(&need(name), text, kNameOut);
        return rc;
    });
}
int32_t EE_FieldName(int32_t handle, const char* kind, char* name) { return EEx_FieldName(0, handle, kind, name); }

int32_t EEx_LocalNumFromHnd(int32_t mfID, int32_t handle) {
    return onInstance(mfID, [&](TMetaFile& m) {
        // The local number itself is the return value, so it shares one channel with the error
        // codes coming out of `guarded` and `onInstance`.
        return guarded(m.errors(), 439, "EEi_LocalNumFromHnd", [&] { return m.layouts().localNumFromHandle(handle); });
    });
}
int32_t EE_LocalNumFromHnd(int32_t handle) { return EEx_LocalNumFromHnd(0, handle); }

int32_t EEx_FieldOptions(int32_t mfID, int32_t handle, int32_t* options) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.layouts().fieldOptions(handle, need(options)); });
}
int32_t EE_FieldOptions(int32_t handle, int32_t* options) { return EEx_FieldOptions(0, handle, options); }

int32_t EEx_UpdateField(int32_t mfID, int32_t handle, const char* value, const char* format) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.layouts().updateField(handle, value, format); });
}
int32_t EE_UpdateField(int32_t handle, const char* value, const char* format) {
    return EEx_UpdateField(0, handle, value, format);
}

// Listing of the edit sets ---------------------------------------------------------------------

int32_t EEx_GetEditSetCount(int32_t mfID, int32_t* count) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.layouts().getEditSetCount(need(count)); });
}
int32_t EE_GetEditSetCount(int32_t* count) { return EEx_GetEditSetCount(0, count); }

int32_t EEx_GetEditSetName(int32_t mfID, int32_t number, char* name) {
    return onInstance(mfID, [&](TMetaFile& m) {
        std::string text;
        int32_t rc = m.layouts().getEditSetName(number, text);
        // Edit set names are copied up to 50 characters, so the buffer needs 51 bytes.
        if (rc == 0) copyOut(&need(name), text, 50);
        return rc;
    });
}
int32_t EE_GetEditSetName(int32_t number, char* name) { return EEx_GetEditSetName(0, number, name); }

// Edit sets and edits --------------------------------------------------------------------------

int32_t EEx_LoadEditSet(int32_t mfID, int32_t* editSet, const char* name, int32_t* status, int32_t option) {
    return onInstance(mfID, [&](TMetaFile& m) {
        // The handle and status pointers are checked before the name text, and `loadEditSet`
        // writes both through these references.
        int32_t& handle = need(editSet);
        int32_t& st = need(status);
        return m.edits().loadEditSet(handle, needText(name), st, option);
    });
}
int32_t EE_LoadEditSet(int32_t* editSet, const char* name, int32_t* status, int32_t option) {
    return EEx_LoadEditSet(0, editSet, name, status, option);
}

int32_t EEx_GetEditSetInfo(int32_t mfID, int32_t editSet, char* name, int32_t* edits, int32_t* runFlags,
                           int32_t* runField) {
    return onInstance(mfID, [&](TMetaFile& m) {
        std::string text;
        // `edits`, `runFlags` and `runField` are checked before the engine call as its arguments.
        // `name` is checked only after success.
        int32_t rc = m.edits().getEditSetInfo(editSet, text, need(edits), need(runFlags), need(runField));
        if (rc == 0) copyOut(&need(name), text, 50);
        return rc;
    });
}
int32_t EE_GetEditSetInfo(int32_t editSet, char* name, int32_t* edits, int32_t* runFlags, int32_t* runField) {
    return EEx_GetEditSetInfo(0, editSet, name, edits, runFlags, runField);
}

int32_t EEx_GetEditSetSize(int32_t mfID, int32_t editSet, int32_t* edits) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.edits().getEditSetSize(editSet, need(edits)); });
}
int32_t EE_GetEditSetSize(int32_t editSet, int32_t* edits) { return EEx_GetEditSetSize(0, editSet, edits); }

int32_t EEx_GetEditName(int32_t mfID, int32_t editSet, int32_t index, char* name) {
    return onInstance(mfID, [&](TMetaFile& m) {
        std::string text;
        int32_t rc = m.edits().getEditName(editSet, index, text);
        if (rc == 0) copyOut(&need(name), text, 50);
        return rc;
    });
}
int32_t EE_GetEditName(int32_t editSet, int32_t index, char* name) { return EEx_GetEditName(0, editSet, index, name); }

int32_t EEx_GetEditHandle(int32_t mfID, int32_t editSet, int32_t* index, const char* name) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.edits().getEditHandle(editSet, need(index), needText(name)); });
}
int32_t EE_GetEditHandle(int32_t editSet, int32_t* index, const char* name) {
    return EEx_GetEditHandle(0, editSet, index, name);
}

int32_t EEx_GetEditInfo(int32_t mfID, int32_t editSet, int32_t index, const char* templateText, char* buffer,
                        int32_t length) {
    return onInstance(mfID, [&](TMetaFile& m) {
        std::string text;
        const char* t = needText(templateText);
        char& out = need(buffer);
        if (length < 1) throw InvalidArgument("buffer length");
        // The NUL stays inside the length the caller gave.
        int32_t rc = m.edits().getEditInfo(editSet, index, t, text, size_t(length - 1));
        if (rc == 0) copyOut(&out, text, size_t(length - 1));
        return rc;
    });
}
int32_t EE_GetEditInfo(int32_t editSet, int32_t index, const char* templateText, char* buffer, int32_t length) {
    return EEx_GetEditInfo(0, editSet, index, templateText, buffer, length);
}

int32_t EEx_GetEditInfoEx(int32_t mfID, int32_t editSet, int32_t index, char* name, int32_t* fields, int32_t* status,
                          int32_t* options, int32_t* errors, int32_t* warnings, int32_t* skips) {
    return onInstance(mfID, [&](TMetaFile& m) {
        std::string text;
        int32_t f = 0, st = 0, o = 0, e = 0, w = 0, sk = 0;
        // All seven outputs are checked before the engine runs, and results are staged in locals.
        // A null pointer therefore writes nothing, and nothing is copied out on failure.
        need(name), need(fields), need(status), need(options), need(errors), need(warnings), need(skips);
        int32_t rc = m.edits().getEditInfoEx(editSet, index, &text, f, st, o, e, w, sk);
        if (rc == 0) {
            copyOut(name, text, 50);
            *fields = f, *status = st, *options = o, *errors = e, *warnings = w, *skips = sk;
        }
        return rc;
    });
}
int32_t EE_GetEditInfoEx(int32_t editSet, int32_t index, char* name, int32_t* fields, int32_t* status,
                         int32_t* options, int32_t* errors, int32_t* warnings, int32_t* skips) {
    return EEx_GetEditInfoEx(0, editSet, index, name, fields, status, options, errors, warnings, skips);
}

int32_t EEx_GetEditCounts(int32_t mfID, int32_t editSet, int32_t index, int32_t* fields, int32_t* errors,
                          int32_t* warnings, int32_t* skips) {
    return onInstance(mfID, [&](TMetaFile& m) {
        // The four count pointers are checked before the engine call and written by
        // `getEditCounts` through the references.
        return m.edits().getEditCounts(editSet, index, need(fields), need(errors), need(warnings), need(skips));
    });
}
int32_t EE_GetEditCounts(int32_t editSet, int32_t index, int32_t* fields, int32_t* errors, int32_t* warnings,
                         int32_t* skips) {
    return EEx_GetEditCounts(0, editSet, index, fields, errors, warnings, skips);
}

int32_t EEx_EditOptions(int32_t mfID, int32_t editSet, int32_t index, int32_t* options) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.edits().editOptions(editSet, index, need(options)); });
}
int32_t EE_EditOptions(int32_t editSet, int32_t index, int32_t* options) {
    return EEx_EditOptions(0, editSet, index, options);
}

namespace {
// This is shared by the description (kind 2) and help (kind 1) calls. With `mode` 0 no buffer is
// required and none is passed on. A `bufferLength` below 1 gives -2 in every mode.
int32_t editText(int32_t mfID, int32_t editSet, int32_t index, int32_t width, int32_t bufferLength, int32_t* length,
                 char* buffer, int32_t mode, int32_t kind) {
    return onInstance(mfID, [&](TMetaFile& m) {
        int32_t& out = need(length);
        if (mode != 0) need(buffer);
        if (bufferLength < 1) throw InvalidArgument("buffer length");
        int32_t rc = m.edits().getEditText(editSet, index, width, bufferLength, out, mode == 0 ? nullptr : buffer,
                                           mode, kind);
        // With `mode` 0 and a non-null buffer, that buffer is still set to an empty string here.
        if (rc == -1) {  // no such text: an empty one
            if (buffer) buffer[0] = '\0';
            out = 0;
            return 0;
        }
        return rc;
    });
}
}  // namespace

int32_t EEx_GetEditDescript(int32_t mfID, int32_t editSet, int32_t index, int32_t width, int32_t bufferLength,
                            int32_t* length, char* buffer, int32_t mode) {
    return editText(mfID, editSet, index, width, bufferLength, length, buffer, mode, 2);
}
int32_t EE_GetEditDescript(int32_t editSet, int32_t index, int32_t width, int32_t bufferLength, int32_t* length,
                           char* buffer, int32_t mode) {
    return EEx_GetEditDescript(0, editSet, index, width, bufferLength, length, buffer, mode);
}
int32_t EEx_GetEditHelp(int32_t mfID, int32_t editSet, int32_t index, int32_t width, int32_t bufferLength,
                        int32_t* length, char* buffer, int32_t mode) {
    return editText(mfID, editSet, index, width, bufferLength, length, buffer, mode, 1);
}
int32_t EE_GetEditHelp(int32_t editSet, int32_t index, int32_t width, int32_t bufferLength, int32_t* length,
                       char* buffer, int32_t mode) {
    return EEx_GetEditHelp(0, editSet, index, width, bufferLength, length, buffer, mode);
}

int32_t EEx_GetEditLogic(int32_t mfID, int32_t editSet, int32_t index, int32_t bufferLength, const char* separator,
                         int32_t* length, char* buffer) {
    return onInstance(mfID, [&](TMetaFile& m) {
        // `separator`, `length` and `buffer` are all checked. The buffer pointer itself, not a
        // copy, is passed on, and `bufferLength` is the engine's limit.
        return m.edits().getEditLogic(editSet, index, bufferLength, needText(separator), need(length), &need(buffer));
    });
}
int32_t EE_GetEditLogic(int32_t editSet, int32_t index, int32_t bufferLength, const char* separator, int32_t* length,
                        char* buffer) {
    return EEx_GetEditLogic(0, editSet, index, bufferLength, separator, length, buffer);
}

int32_t EEx_GetEncodedEdit(int32_t mfID, int32_t editSet, int32_t index, char* buffer, int32_t length, char* name,
                           int32_t nameLength) {
    return onInstance(mfID, [&](TMetaFile& m) {
        // Only `buffer` is checked; `name` and `nameLength` are handed on as given.
        return m.edits().getEncodedEdit(editSet, index, &need(buffer), length, name, nameLength);
    });
}

// Runs ------------------------------------------------------------------------------------------

int32_t EEx_RunBatch(int32_t mfID, int32_t editSet, int32_t flags, int32_t* messages, intptr_t userData,
                     EE_MessagesCallback callback) {
    return onInstance(mfID, [&](TMetaFile& m) {
        // The callback and user data passed here go to this run; the one stored by
        // `EEx_SetEditsMessagesCallback` is not consulted in this function.
        return m.edits().runBatch(editSet, flags, need(messages), userData, callback);
    });
}
int32_t EE_RunBatch(int32_t editSet, int32_t flags, int32_t* messages, intptr_t userData, EE_MessagesCallback callback) {
    return EEx_RunBatch(0, editSet, flags, messages, userData, callback);
}

int32_t EEx_RunSingle(int32_t mfID, int32_t editSet, int32_t localNumber, int32_t flags, int32_t* messages,
                      intptr_t userData, EE_MessagesCallback callback) {
    return onInstance(mfID, [&](TMetaFile& m) {
        // `localNumber` selects what `runSingle` runs, and the message count comes back through
        // `*messages`.
        return m.edits().runSingle(editSet, localNumber, flags, need(messages), userData, callback);
    });
}
int32_t EE_RunSingle(int32_t editSet, int32_t localNumber, int32_t flags, int32_t* messages, intptr_t userData,
                     EE_MessagesCallback callback) {
    return EEx_RunSingle(0, editSet, localNumber, flags, messages, userData, callback);
}

int32_t EEx_RunEditByName(int32_t mfID, const char* name, intptr_t userData, EE_MessagesCallback callback) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.edits().runEditByName(needText(name), userData, callback); });
}
int32_t EE_RunEditByName(const char* name, intptr_t userData, EE_MessagesCallback callback) {
    return EEx_RunEditByName(0, name, userData, callback);
}

// Messages and flags ------------------------------------------------------------------------------

int32_t EEx_GetMessageCount(int32_t mfID, int32_t* count) {
    return onInstance(mfID, [&](TMetaFile& m) {
        // The count is read from the edits component as a plain value, so this call itself can
        // fail only on a null `count` or a bad `mfID`.
        need(count) = m.edits().messageCount();
        return 0;
    });
}
int32_t EE_GetMessageCount(int32_t* count) { return EEx_GetMessageCount(0, count); }

int32_t EEx_GetMessageText(int32_t mfID, char* type, int32_t number, char* text, int32_t length) {
    return onInstance(mfID, [&](TMetaFile& m) {
        char& t = need(type);
        char& out = need(text);
        if (length < 1) throw InvalidArgument("text length");
        std::string letter, message;
        int32_t rc;
        try {
            // On an engine failure, the failure's own text is copied into the caller's buffer
            // before rethrowing. The call then returns the engine error code with that text
            // available, and `type` is left unwritten.
            rc = m.edits().getMessageText(letter, number, message, length);
        } catch (const EngineFailure& failure) {
            copyOut(&out, failure.what(), size_t(length - 1));
            throw;
        }
        // The type is one letter plus a NUL, so `type` needs 2 bytes.
        copyOut(&t, letter, 1);
        copyOut(&out, message, size_t(length - 1));
        return rc;
    });
}
int32_t EE_GetMessageText(char* type, int32_t number, char* text, int32_t length) {
    return EEx_GetMessageText(0, type, number, text, length);
}

int32_t EEx_GetMessageTextEx(int32_t mfID, char* type, int32_t number, char* text, int32_t length,
                             int32_t* messageNumber, int32_t* editSet, int32_t* index, char* editName,
                             int32_t* fields) {
    return onInstance(mfID, [&](TMetaFile& m) {
        char& t = need(type);
        char& out = need(text);
        // All the extra outputs are checked up front. The numeric ones are written by
        // `getMessageTextEx` directly through the pointers, and the edit name is copied only when
        // no failure is thrown.
        need(messageNumber), need(editSet), need(index), need(editName), need(fields);
        if (length < 1) throw InvalidArgument("text length");
        std::string letter, message, name;
        int32_t rc;
        try {
            rc = m.edits().getMessageTextEx(letter, number, message, length, *messageNumber, *editSet, *index, name,
                                            *fields);
        } catch (const EngineFailure& failure) {
            copyOut(&out, failure.what(), size_t(length - 1));
            throw;
        }
        copyOut(&t, letter, 1);
        copyOut(&out, message, size_t(length - 1));
        // Edit names are given out up to 50 characters, so the buffer needs 51 bytes.
        copyOut(editName, name, 50);
        return rc;
    });
}
int32_t EE_GetMessageTextEx(char* type, int32_t number, char* text, int32_t length, int32_t* messageNumber,
                            int32_t* editSet, int32_t* index, char* editName, int32_t* fields) {
    return EEx_GetMessageTextEx(0, type, number, text, length, messageNumber, editSet, index, editName, fields);
}

int32_t EEx_GetEditSetHandle(int32_t mfID, int32_t number, int32_t* editSet, int32_t* index) {
    return onInstance(mfID, [&](TMetaFile& m) {
        // The last slot is passed as null, so only the edit set and index come back.
        return m.edits().getEditSetHandle(number, need(editSet), need(index), nullptr);
    });
}
int32_t EE_GetEditSetHandle(int32_t number, int32_t* editSet, int32_t* index) {
    return EEx_GetEditSetHandle(0, number, editSet, index);
}

int32_t EEx_CheckFlag(int32_t mfID, int32_t* value, int32_t flag) {
    // `checkFlag` writes the flag's value through `*value`; its return is the status.
    return onInstance(mfID, [&](TMetaFile& m) { return m.edits().checkFlag(need(value), flag); });
}
int32_t EE_CheckFlag(int32_t* value, int32_t flag) { return EEx_CheckFlag(0, value, flag); }

int32_t EEx_SetFlag(int32_t mfID, int32_t flag, int32_t value) {
    // These forward to the export variants of the flag operations, not to the internal setters.
    return onInstance(mfID, [&](TMetaFile& m) { return m.edits().setFlagExport(flag, value); });
}
int32_t EE_SetFlag(int32_t flag, int32_t value) { return EEx_SetFlag(0, flag, value); }

int32_t EEx_ClearAllFlags(int32_t mfID) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.edits().clearAllFlagsExport(); });
}
int32_t EE_ClearAllFlags(void) { return EEx_ClearAllFlags(0); }

int32_t EEx_CountFlags(int32_t mfID, int32_t* count) {
    // Counting and summing write their results only through the checked pointers.
    return onInstance(mfID, [&](TMetaFile& m) { return m.edits().countFlags(need(count)); });
}
int32_t EE_CountFlags(int32_t* count) { return EEx_CountFlags(0, count); }

int32_t EEx_SumFlags(int32_t mfID, int32_t* sum) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.edits().sumFlags(need(sum)); });
}
int32_t EE_SumFlags(int32_t* sum) { return EEx_SumFlags(0, sum); }

// Choice lists -----------------------------------------------------------------------------------

int32_t EEx_InitChoices(int32_t mfID, const char* table, const char* startKey, uint8_t* widths, int32_t* totalWidth,
                        int32_t* entries) {
    // All choice-list pointers are handed on unchecked, so `init` and `initField` decide how null
    // arguments are treated.
    return onInstance(mfID, [&](TMetaFile& m) { return m.choices().init(table, startKey, widths, totalWidth, entries); });
}
int32_t EE_InitChoices(const char* table, const char* startKey, uint8_t* widths, int32_t* totalWidth,
                       int32_t* entries) {
    return EEx_InitChoices(0, table, startKey, widths, totalWidth, entries);
}

int32_t EEx_InitFieldChoices(int32_t mfID, int32_t localNumber, const char* startKey, uint8_t* widths,
                             int32_t* totalWidth, int32_t* entries) {
    return onInstance(mfID, [&](TMetaFile& m) {
        return m.choices().initField(localNumber, startKey, widths, totalWidth, entries);
    });
}
int32_t EE_InitFieldChoices(int32_t localNumber, const char* startKey, uint8_t* widths, int32_t* totalWidth,
                            int32_t* entries) {
    return EEx_InitFieldChoices(0, localNumber, startKey, widths, totalWidth, entries);
}

int32_t EEx_GetChoices(int32_t mfID, char* rows, int32_t direction, int32_t wanted, int32_t* written) {
    // `direction` and `wanted` pass through unchanged, and `rows` must fit what `get` writes.
    return onInstance(mfID, [&](TMetaFile& m) { return m.choices().get(rows, direction, wanted, written); });
}
int32_t EE_GetChoices(char* rows, int32_t direction, int32_t wanted, int32_t* written) {
    return EEx_GetChoices(0, rows, direction, wanted, written);
}

int32_t EEx_FreeChoices(int32_t mfID) {
    // Freeing the choice list returns whatever `free` returns.
    return onInstance(mfID, [&](TMetaFile& m) { return m.choices().free(); });
}
int32_t EE_FreeChoices(void) { return EEx_FreeChoices(0); }

// Named engine variables ---------------------------------------------------------------------------

int32_t EEx_GetVar(int32_t mfID, const char* name, char* value) {
    return onInstance(mfID, [&](TMetaFile& m) {
        std::string text;
        const char* n = needText(name);
        // The value is copied out whether or not the lookup returned 0, so a failed lookup still
        // writes the text it produced, possibly empty. The buffer must hold `kMaxText + 1` bytes.
        int32_t rc = guarded(m.errors(), 433, "EEi_GetVar", [&] { return m.vars().getVar(n, text); });
        copyOut(&need(value), text, logic::EngineVariables::kMaxText);
        return rc;
    });
}
int32_t EE_GetVar(const char* name, char* value) { return EEx_GetVar(0, name, value); }

int32_t EEx_GetVarIndex(int32_t mfID, const char* name, int32_t index, char* value) {
    return onInstance(mfID, [&](TMetaFile& m) {
        std::string text;
        const char* n = needText(name);
        // This works like `EEx_GetVar`, but `index` picks the element and the error number is
        // 1002.
        int32_t rc = guarded(m.errors(), 1002, "EEi_GetVarIndex", [&] { return m.vars().getVarIndex(n, index, text); });
        copyOut(&need(value), text, logic::EngineVariables::kMaxText);
        return rc;
    });
}
int32_t EE_GetVarIndex(const char* name, int32_t index, char* value) { return EEx_GetVarIndex(0, name, index, value); }

int32_t EEx_GetVarSize(int32_t mfID, const char* name, int32_t* size) {
    return onInstance(mfID, [&](TMetaFile& m) {
        const char* n = needText(name);
        int32_t& out = need(size);
        // The name and size pointer are checked before `guarded` runs, so a null gives -2 rather
        // than error 434.
        return guarded(m.errors(), 434, "EEi_GetVarSize", [&] { return m.vars().getVarSize(n, out); });
    });
}
int32_t EE_GetVarSize(const char* name, int32_t* size) { return EEx_GetVarSize(0, name, size); }

int32_t EEx_SetVar(int32_t mfID, const char* name, const char* value) {
    return onInstance(mfID, [&](TMetaFile& m) {
        const char* n = needText(name);
        const char* v = needText(value);
        // The name and value must both be non-null. The value is stored by `setVar`, and a
        // successful call returns 0.
        return guarded(m.errors(), 449, "EEi_SetVar", [&] {
            m.vars().setVar(n, v);
            return 0;
        });
    });
}
int32_t EE_SetVar(const char* name, const char* value) { return EEx_SetVar(0, name, value); }

int32_t EEx_SetVarIndex(int32_t mfID, const char* name, const char* value, int32_t index) {
    return onInstance(mfID, [&](TMetaFile& m) {
        const char* n = needText(name);
        const char* v = needText(value);
        return guarded(m.errors(), 450, "EEi_SetVarIndex", [&] {
            // The value comes before the index in this call's arguments as well as in the export's
            // signature.
            m.vars().setVarIndex(n, v, index);
            return 0;
        });
    });
}
int32_t EE_SetVarIndex(const char* name, const char* value, int32_t index) {
    return EEx_SetVarIndex(0, name, value, index);
}

}  // extern "C"

// The exported functions: the failure boundary, the instance frame and every operation.
#include <cstdlib>
#include <cstring>
#include <string>

#include "edits_engine/frame/InstanceTable.h"
#include "edits_engine/frame/Trelka32.h"
#include "edits_engine/storage/TextHelpers.h"

using namespace trelka;

namespace {

constexpr size_t kNameOut = 25;  // field names are given out as at most 25 characters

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

template <class F>
int32_t unbound(F&& operation) {
    try {
        return operation();
    } catch (...) {
        return -3;
    }
}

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
    if (!mfID) return -2;
    *mfID = -1;
    try {
        auto instance = std::make_unique<TMetaFile>(path, version, userData, callback);
        *mfID = InstanceTable::global().place(std::move(instance));
        return 0;
    } catch (const EngineFailure& failure) {
        char* end = nullptr;
        long code = std::strtol(failure.what(), &end, 10);
        return (end && *end == '\0' && code > 0) ? static_cast<int32_t>(code) : -3;
    } catch (...) {
        return -3;
    }
}

int32_t EE_Init(const char* path, char* version) {
    if (InstanceTable::global().at(0)) return 0;
    int32_t id = -1;
    return EEx_Init(&id, path, version, 0, nullptr);
}

int32_t EEx_Exit(int32_t mfID) {
    if (mfID >= 0 && static_cast<size_t>(mfID) < InstanceTable::global().slotCount() &&
        !InstanceTable::global().at(mfID))
        return 0;
    return onInstance(mfID, [&](TMetaFile&) {
        InstanceTable::global().close(mfID);
        return 0;
    });
}

int32_t EE_Exit(void) { return EEx_Exit(0); }

int32_t EEx_SetEditsMessagesCallback(int32_t mfID, intptr_t userData, EE_MessagesCallback callback) {
    return onInstance(mfID, [&](TMetaFile& m) {
        return guarded(m.errors(), 52, "EEi_SetEditsMessagesCallback", [&] {
            m.setCallback(userData, callback);
            return 0;
        });
    });
}

int32_t EEx_GetLastEngineError(int32_t mfID) {
    TMetaFile* inst = InstanceTable::global().at(mfID);
    return inst ? inst->lastEngineError() : -2;
}

int32_t EEx_GetOpenFileList(const char** list, int32_t entries) {
    return unbound([&] {
        if (entries > 0 && !list) return -3;
        auto& table = InstanceTable::global();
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
        if (!buffer) return -3;
        std::memcpy(buffer, kEngineVersion, 8);
        return 0;
    });
}

int32_t EEx_GetShowEditName(int32_t mfID, char* value) {
    return onInstance(mfID, [&](TMetaFile& m) {
        need(value) = m.showEditName();
        return 0;
    });
}

int32_t EEx_SetShowEditName(int32_t mfID, int32_t value) {
    return onInstance(mfID, [&](TMetaFile& m) {
        m.setShowEditName(static_cast<char>(value & 0xFF));
        return 0;
    });
}

int32_t EEx_FreeEditSet(int32_t, int32_t) { return 0; }
int32_t EE_FreeEditSet(int32_t) { return 0; }
int32_t EE_GetRecordPtr(int32_t) { return 0; }

// The engine error table ------------------------------------------------------------------

// The EEi_ twins answer as the EEerr_ ones: no failure may leave the library either way.
int32_t EEi_GetEngineErrorMessage(int32_t code, char* message, int32_t messageLength, char* function,
                                  int32_t functionLength) {
    return unbound([&] { return getEngineErrorMessage(code, message, messageLength, function, functionLength); });
}

int32_t EEerr_GetEngineErrorMessage(int32_t code, char* message, int32_t messageLength, char* function,
                                    int32_t functionLength) {
    return unbound([&] { return getEngineErrorMessage(code, message, messageLength, function, functionLength); });
}

int32_t EEi_ExportErrorList(const char* path) {
    return unbound([&] { return exportErrorList(path); });
}

int32_t EEerr_ExportErrorList(const char* path) {
    return unbound([&] { return exportErrorList(path); });
}

// Records ------------------------------------------------------------------------------------

int32_t EEx_AllocRecord(int32_t mfID, int32_t length, int32_t* record) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.records().alloc(length, need(record)); });
}
int32_t EE_AllocRecord(int32_t length, int32_t* record) { return EEx_AllocRecord(0, length, record); }

int32_t EEx_FreeRecord(int32_t mfID, int32_t record) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.freeRecord(record); });
}
int32_t EE_FreeRecord(int32_t record) { return EEx_FreeRecord(0, record); }

int32_t EEx_SetRecord(int32_t mfID, int32_t record, int32_t fill) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.records().set(record, static_cast<char>(fill & 0xFF)); });
}
int32_t EE_SetRecord(int32_t record, int32_t fill) { return EEx_SetRecord(0, record, fill); }

int32_t EEx_UpdateRecord(int32_t mfID, int32_t record, const char* text) {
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
        int32_t rc = m.layouts().getRecordLayoutField(info);
        if (rc != 0) return rc;
        need(start) = info.start;
        need(localNumber) = info.localNumber;
        copyOut(&need(nameS), info.nameS, kNameOut);
        copyOut(&need(nameL), info.nameL, kNameOut);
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
        bool hadKind = nameKindOf(kind) >= 0;
        int32_t rc = m.layouts().fieldName(handle, kind, text);
        if (rc == 0 && hadKind) copyOut(&need(name), text, kNameOut);
        return rc;
    });
}
int32_t EE_FieldName(int32_t handle, const char* kind, char* name) { return EEx_FieldName(0, handle, kind, name); }

int32_t EEx_LocalNumFromHnd(int32_t mfID, int32_t handle) {
    return onInstance(mfID, [&](TMetaFile& m) {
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
        if (rc == 0) copyOut(&need(name), text, 50);
        return rc;
    });
}
int32_t EE_GetEditSetName(int32_t number, char* name) { return EEx_GetEditSetName(0, number, name); }

// Choice lists -----------------------------------------------------------------------------------

int32_t EEx_InitChoices(int32_t mfID, const char* table, const char* startKey, uint8_t* widths, int32_t* totalWidth,
                        int32_t* entries) {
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
    return onInstance(mfID, [&](TMetaFile& m) { return m.choices().get(rows, direction, wanted, written); });
}
int32_t EE_GetChoices(char* rows, int32_t direction, int32_t wanted, int32_t* written) {
    return EEx_GetChoices(0, rows, direction, wanted, written);
}

int32_t EEx_FreeChoices(int32_t mfID) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.choices().free(); });
}
int32_t EE_FreeChoices(void) { return EEx_FreeChoices(0); }

// Named engine variables ---------------------------------------------------------------------------

int32_t EEx_GetVar(int32_t mfID, const char* name, char* value) {
    return onInstance(mfID, [&](TMetaFile& m) {
        std::string text;
        int32_t rc = m.vars().get(needText(name), text);
        copyOut(&need(value), text, EngineVars::kMaxText);
        return rc;
    });
}
int32_t EE_GetVar(const char* name, char* value) { return EEx_GetVar(0, name, value); }

int32_t EEx_GetVarIndex(int32_t mfID, const char* name, int32_t index, char* value) {
    return onInstance(mfID, [&](TMetaFile& m) {
        std::string text;
        int32_t rc = m.vars().getIndex(needText(name), index, text);
        copyOut(&need(value), text, EngineVars::kMaxText);
        return rc;
    });
}
int32_t EE_GetVarIndex(const char* name, int32_t index, char* value) { return EEx_GetVarIndex(0, name, index, value); }

int32_t EEx_GetVarSize(int32_t mfID, const char* name, int32_t* size) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.vars().size(needText(name), need(size)); });
}
int32_t EE_GetVarSize(const char* name, int32_t* size) { return EEx_GetVarSize(0, name, size); }

int32_t EEx_SetVar(int32_t mfID, const char* name, const char* value) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.vars().set(needText(name), needText(value)); });
}
int32_t EE_SetVar(const char* name, const char* value) { return EEx_SetVar(0, name, value); }

int32_t EEx_SetVarIndex(int32_t mfID, const char* name, const char* value, int32_t index) {
    return onInstance(mfID, [&](TMetaFile& m) { return m.vars().setIndex(needText(name), needText(value), index); });
}
int32_t EE_SetVarIndex(const char* name, const char* value, int32_t index) {
    return EEx_SetVarIndex(0, name, value, index);
}

}  // extern "C"

#pragma once
// Record layouts bound to record buffers, the field table that holds the fields of every bound
// layout (a field handle is an index into it), field look-ups and field values.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "edits_engine/storage/HandlePool.h"
#include "edits_engine/storage/MetaDirectory.h"
#include "edits_engine/storage/Records.h"

namespace trelka {

enum FieldFlag : uint8_t {
    FieldAlternate = 0x41,   // both bits mark a field of an alternate layout
    FieldSkipEdits = 0x02,   // field option 8: edits using the field are skipped
    FieldNotInEmpty = 0x04,  // field option 4: left out of the empty-field test
};

enum NameKind : int { NameS = 0, NameL = 1, NameT = 2 };
// S, L or T in either case; -1 for anything else.
int nameKindOf(const char* kindText);

struct FieldEntry {
    int32_t localNumber = -1;  // -1: free
    char type[3] = {};         // type letter, then the date form for dates
    int32_t layoutNumber = 0;
    int32_t start = 0;         // from 1
    int32_t length = 0;
    uint32_t ddicPos = 0;      // first byte after the deletion mark of the field's dictionary record
    uint8_t flags = 0;
    int32_t displayLength = 0;
    uint8_t status = 0;        // kept by the edit run
    int32_t nameOffset[3] = {};
    Address address = 0;      // first character in the bound buffer; 0 when unbound

    bool inUse() const { return localNumber != -1; }
    char letter() const;      // the type letter, upper case
};

struct LayoutEntry {
    std::string name;       // up to 31 characters, compared ignoring case
    int32_t itemCount = 0;
    int32_t number = -1;    // -1: free
    Address buffer = 0;
    int32_t bufferLength = 0;
    int32_t namesHandle = 0;

    bool inUse() const { return number != -1; }
};

// What reading a date field saw (shared with the date built-ins).
struct DateState {
    char form = ' ';         // date form of the last field read; blank for other fields
    int32_t blankDate = 0;   // 1 when the last date read was blank
    int32_t partCode = 0;    // 4 day, 8 month, 16 year not all digits; never cleared by reading
};

class RecordLayouts {
public:
    enum BindKind : int32_t { BindMain = 0, BindAlternate = 1, BindMeasure = 3 };

    RecordLayouts(HandlePool& pool, MetaFileStream& file, MetaDirectory& directory, RecordSlots& records,
                  EngineErrorState& errors)
        : pool_(pool), file_(file), directory_(directory), records_(records), errors_(errors) {}

    // Instance start: the field table gets `entries` free entries (at least 20).
    void reset(int32_t entries);

    // Layout table ----------------------------------------------------------------------
    int32_t optInitRecordLayout(int32_t record, const char* name, int32_t kind);
    int32_t initRecordLayout(Address buffer, int32_t bufferLength, std::string_view name, int32_t kind);
    int32_t freeRecordLayout(std::string_view name);
    int32_t layoutNumber(std::string_view name);
    int32_t getRecordLayoutCount(int32_t& count);
    int32_t getRecordLayoutName(int32_t index, std::string& name, int32_t& length);
    int32_t getEditSetCount(int32_t& count);
    int32_t getEditSetName(int32_t index, std::string& name);
    int32_t getRecordLayoutInit(std::string_view name, int32_t& count);
    struct FieldInfo {
        int32_t start = 0, localNumber = 0, length = 0, handle = 0;
        std::string nameS, nameL, nameT, type;
    };
    int32_t getRecordLayoutField(FieldInfo& info);
    // The record length of a stored layout, measured without binding it (0 when unknown).
    int32_t measureLayout(int32_t number);

    // Field look-ups ------------------------------------------------------------------------
    int32_t fieldHandle(std::string_view name, const char* kind, const char* layout);
    int32_t fieldHandleByLocal(int32_t localNumber, const char* layout);
    int32_t localNumFromHandle(int32_t handle) const;
    int32_t fieldName(int32_t handle, const char* kind, std::string& name);
    int32_t fieldOptions(int32_t handle, int32_t options);
    int32_t recordLayoutOptions(std::string_view name, int32_t options);
    int32_t fieldIndex(int32_t localNumber);       // main layout field; -2 only alternate; -1
    int32_t fieldIndexAny(int32_t localNumber);    // any layout
    int32_t fieldIndexIn(int32_t localNumber, int32_t layout);
    // Clears the addresses of fields that point into a record buffer that is being freed.
    void unbindBuffer(Address buffer, int32_t length);

    // Field values ---------------------------------------------------------------------------
    // EEi_FldAccess: the value text, or null (handle outside the table, or no data).
    const char* fieldAccess(int32_t handle);
    // EEi_FieldValue: the value of the main-layout field with that local number, or null.
    const char* fieldValue(int32_t localNumber);
    const char* noteEmpty(const char* text, int32_t count);
    static int32_t dateBlank(std::string_view text, int32_t width, char form);
    // EEi_UpdateField: 0, or -1 for an invalid, free or unbound field.
    int32_t updateField(int32_t handle, const char* value, const char* format);
    // EEi_generalizeDate of a field (index >= 0) or of a value text in the format `code`.
    std::string generalizeDate(int32_t index, std::string_view code, std::string_view value);
    // EEi_writefield: source >= 0 a field of the record, -2 a value text in format `code`,
    // any other negative value the general form. False when the field cannot be written.
    bool writeField(int32_t index, std::string_view value, std::string_view code, int32_t source);

    int32_t emptyMark() const { return emptyMark_; }
    void clearEmptyMark() { emptyMark_ = 0; }
    DateState& dateState() { return date_; }
    void setBlankFirstMonthDigit(bool on) { blankFirstMonthDigit_ = on; }

    // Edit sets refresh their edits' status when field options change.
    void setOptionsChangedHook(std::function<void()> hook) { optionsChanged_ = std::move(hook); }

    const std::vector<FieldEntry>& fields() const { return fields_; }
    std::vector<FieldEntry>& fields() { return fields_; }
    const std::vector<LayoutEntry>& layouts() const { return layouts_; }
    // The field's characters in its record buffer (its length), or empty when unbound.
    std::span<uint8_t> fieldBytes(const FieldEntry& f);
    // Names of a field by kind, from its layout's names block.
    std::string nameOf(const FieldEntry& f, int kind) const;

private:
    std::vector<std::string> componentRecords(const char* type) const;  // "RL" or "ES", in order
    LayoutEntry* findLayout(std::string_view name, bool last = false);
    int32_t allocLayoutEntry();
    int32_t freeFieldEntry(int32_t from);
    void growFields(size_t by);
    void bindAddresses(const LayoutEntry& layout);
    void buildNames(LayoutEntry& layout);
    void applyOptions(FieldEntry& f, int32_t options);
    void invalidateCache() { cacheNumber_ = 0; cacheIndex_ = -1; cacheKind_ = 0; }

    HandlePool& pool_;
    MetaFileStream& file_;
    MetaDirectory& directory_;
    RecordSlots& records_;
    EngineErrorState& errors_;

    std::vector<FieldEntry> fields_;
    std::vector<LayoutEntry> layouts_;
    bool layoutTableCreated_ = false;
    // Pool blocks that stand for the two tables (kind 1, tags 2 and 1), so that the handle
    // table's numbering and pool releases follow the engine's rules.
    int32_t fieldTableHandle_ = 0;
    int32_t layoutTableHandle_ = 0;

    // Enumeration of one layout's fields.
    int32_t enumCursor_ = -1;
    int32_t enumLayout_ = -1;

    // Field-lookup cache: one number, its index, and which look-up filled it. The cache is
    // cleared whenever a layout is bound or freed, or options change.
    int32_t cacheNumber_ = 0;
    int32_t cacheIndex_ = -1;
    int cacheKind_ = 0;

    std::string value_;  // the value buffer: at most 999 characters
    int32_t emptyMark_ = 0;
    DateState date_;
    bool blankFirstMonthDigit_ = false;
    std::function<void()> optionsChanged_;
};

}  // namespace trelka

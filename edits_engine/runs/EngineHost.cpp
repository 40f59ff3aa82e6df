// The interpreter's view of the instance: field values of the bound records, date state,
// engine variables, tables of the metafile, and writing fields.
#include <cstring>

#include "edits_engine/runs/TMetaFile.h"
#include "edits_engine/runs/EditEngine.h"
#include "edits_engine/base/TextHelpers.h"

namespace trelka {

// Gives the text that RecordLayouts::fieldValue returns for the field number, or an empty string
// when it returns null, so callers never get a null pointer.
std::string EditEngine::fieldTokenText(int32_t fieldNumber) {
    const char* v = m_.layouts().fieldValue(fieldNumber);
    return v ? std::string(v) : std::string();
}

std::string EditEngine::fieldValue(int32_t fieldNumber) { return fieldTokenText(fieldNumber); }

// The sign of the field number is dropped before the lookup; -1 means no field has that number,
// otherwise the length stored in the field table is returned.
int32_t EditEngine::fieldLength(int32_t fieldNumber) {
    int32_t idx = m_.layouts().fieldIndex(fieldNumber < 0 ? -fieldNumber : fieldNumber);
    if (idx < 0) return -1;
    return m_.layouts().fields()[size_t(idx)].length;
}

int32_t EditEngine::today() { return m_.today(); }

void EditEngine::beginInterpretation() { currentMessage_ = 0; }

// Drops the table opened by use() and rewinds the read position, so a later read() without a new
// use() returns 0.
void EditEngine::endInterpretation() {
    readTable_.reset();
    readRecordNumber_ = 0;
}

// fieldAccess sets form to a blank on every access and to the date form only for D fields, so a
// non-blank form means the last field read was a date.
bool EditEngine::lastAccessWasDate() { return m_.layouts().dateState().form != ' '; }
int32_t EditEngine::blankDateIndicator() { return m_.layouts().dateState().blankDate; }
// fieldAccess sets partCode to 4, 8 or 16 when the day, month or year of a text date holds a
// non-digit, but never clears it, so this must run before a check that reads dateStatus.
void EditEngine::clearDateStatus() { m_.layouts().dateState().partCode = 0; }
int32_t EditEngine::dateStatus() { return m_.layouts().dateState().partCode; }

bool EditEngine::lastDateWithoutDay() {
    char form = m_.layouts().dateState().form;
    return form == '3' || form == '7' || form == '9' || form == 'A';
}

void EditEngine::setLastDateStatus(int32_t status) { m_.layouts().dateState().partCode = status; }

logic::EngineVariables* EditEngine::engineVariables() { return &m_.vars(); }

// Records -----------------------------------------------------------------------------------

std::optional<std::string> EditEngine::fieldText(int32_t fieldNumber, std::optional<int32_t> layout) {
    RecordLayouts& l = m_.layouts();
    int32_t n = fieldNumber < 0 ? -fieldNumber : fieldNumber;
    // With a layout the field is searched within that layout, otherwise by fieldIndex alone; the
    // sign of the number is dropped, and an unknown field gives nullopt.
    int32_t idx = layout ? l.fieldIndexIn(n, *layout) : l.fieldIndex(n);
    if (idx < 0) return std::nullopt;
    // Going through fieldAccess also updates the date state, so the date queries above afterwards
    // describe this field.
    const char* v = l.fieldAccess(idx);
    if (!v) return std::nullopt;
    return std::string(v);
}

bool EditEngine::putField(int32_t fieldNumber, std::string_view value, std::optional<int32_t> layout) {
    RecordLayouts& l = m_.layouts();
    int32_t n = fieldNumber < 0 ? -fieldNumber : fieldNumber;
    int32_t idx = layout ? l.fieldIndexIn(n, *layout) : l.fieldIndex(n);
    if (idx < 0) return false;
    // Source -1 makes writeField take the value as text; a date field then takes its first 8
    // characters as YYYYMMDD.
    if (!l.writeField(idx, value, {}, -1)) return false;
    // Marks the field's layout dirty, so recWritten on that layout reports 1; a failed write
    // returns before the mark is set.
    m_.vars().setVarIndex("_BUFDIRTY", "Y", l.fields()[size_t(idx)].layoutNumber);
    return true;
}

int32_t EditEngine::layoutNumber(std::string_view name) { return m_.layouts().layoutNumber(name); }

void EditEngine::copyRecord(std::string_view destinationLayout, std::string_view sourceLayout) {
    RecordLayouts& l = m_.layouts();
    int32_t to = l.layoutNumber(destinationLayout);
    int32_t from = l.layoutNumber(sourceLayout);
    // A layout number of 0 or below for either name stops the copy before any field is written.
    if (to <= 0 || from <= 0) return;
    const size_t count = l.fields().size();
    for (size_t i = 0; i < count; ++i) {
        const FieldEntry& f = l.fields()[i];
        // Each in-use field of the destination is paired with the field of the same local number
        // in the source; a field without a match keeps its bytes.
        if (!f.inUse() || f.layoutNumber != to) continue;
        int32_t src = l.fieldIndexIn(f.localNumber, from);
        if (src < 0) continue;
        const char* v = l.fieldAccess(src);
        // Passing src as the source makes a date field convert from the source field's own stored
        // form through generalizeDate; other types receive the source's formatted text, so
        // integers travel as decimal text.
        l.writeField(int32_t(i), v ? v : "", {}, src);
    }
    m_.vars().setVarIndex("_BUFDIRTY", "Y", to);
}

int32_t EditEngine::recordEmpty(int32_t layout) {
    RecordLayouts& l = m_.layouts();
    for (auto& f : l.fields()) {
        if (!f.inUse() || f.layoutNumber != layout) continue;
        // Any byte other than a blank or NUL in an in-use field of the layout makes it non-empty;
        // a layout with no fields counts as empty and gives 1.
        for (uint8_t c : l.fieldBytes(f))
            if (c != ' ' && c != 0) return 0;
    }
    return 1;
}

// Tables ------------------------------------------------------------------------------------

std::optional<int32_t> EditEngine::binLookup(logic::Interpreter&, std::string_view table, int32_t row,
                                             int32_t column) {
    // A BIN table's element kind and columns come from its directory record: its record
    // length is the element kind, its record count the number of columns.
    const DirectoryEntry* e = m_.directory().find(table);
    // A table that is not in the directory, or has no data position, gives nullopt, while an
    // element out of range gives 0.
    if (!e || !e->dataPos) return std::nullopt;
    const int32_t kind = e->recordLength;
    const int32_t columns = std::max(e->recordCount, 1);
    // Rows and columns count from 1, and column 0 takes row as a flat index; with 3 columns, row 2
    // and column 3 give (2-1)*3+3-1 = 5.
    int64_t index = column != 0 ? int64_t(row - 1) * columns + column - 1 : int64_t(row) - 1;
    if (index < 0) return 0;
    const uint64_t base = e->dataPos;
    uint8_t b[4] = {};
    auto at = [&](uint64_t offset, size_t n) {  // an element outside the stored table reads as 0
        // The element must lie within both the table's stored length and the file.
        if (offset + n > uint64_t(std::max(e->storedLength, 0)) || base + offset + n > m_.file().size()) return false;
        return m_.file().readAt(uint32_t(base + offset), b, n);
    };
    switch (kind) {
    // Kind 1 packs eight elements per byte, highest bit first: index 10 reads byte 1 shifted right
    // by 7-2 = 5.
    case 1: return at(uint64_t(index) / 8, 1) ? (b[0] >> (7 - index % 8)) & 1 : 0;
    case 8: return at(uint64_t(index), 1) ? int32_t(b[0]) : 0;
    case -8: return at(uint64_t(index), 1) ? int32_t(int8_t(b[0])) : 0;
    // 16-bit elements are little-endian, and negative kinds are sign-extended; 32-bit elements
    // read the same either way.
    case 16: return at(uint64_t(index) * 2, 2) ? int32_t(le16(b)) : 0;
    case -16: return at(uint64_t(index) * 2, 2) ? int32_t(int16_t(le16(b))) : 0;
    case 32: case -32: return at(uint64_t(index) * 4, 4) ? int32_t(le32(b)) : 0;
    default: return 0;
    }
}

int32_t EditEngine::lookup(logic::Interpreter&, std::string_view value, std::string_view table, int32_t start,
                           int32_t length, int kind) {
    return m_.index().strLookUp(value, table, start, length, kind) ? 1 : 0;
}

int32_t EditEngine::lookupQualified(logic::Interpreter&, std::string_view value, std::string_view tableAndField) {
    return m_.index().lookUpQualified(value, tableAndField, 0) > 0 ? 1 : 0;
}

void EditEngine::use(logic::Interpreter& in, std::string_view table) {
    // A new table replaces the previous one and the position rewinds, even when opening fails, in
    // which case read() returns 0.
    readTable_ = m_.directory().openTable(upper(table));
    readRecordNumber_ = 0;
    if (!readTable_ || !in.interpreting()) return;
    if (readTable_->kind == 1) {
        // Kind 1 tables get one character array per field, one byte longer than the field for the
        // NUL that read() writes.
        for (const auto& f : readTable_->fields) in.declareCharArray(f.name, f.length + 1);
    } else if (readTable_->kind == 2) {
        std::string base(table.substr(0, table.find('.')));
        // Kind 2 tables get one array named '_' plus the upper-cased name before the first dot,
        // cut to 11 characters, sized for a whole record plus NUL; 'codes.dat' declares '_CODES'.
        in.declareCharArray("_" + upper(base).substr(0, 11), std::max(readTable_->recordLength, 0) + 1);
    }
}

int32_t EditEngine::read(logic::Interpreter& in, std::optional<int32_t> recordNumber) {
    if (!readTable_) return 0;
    OpenTable& t = *readTable_;
    MetaFileStream& file = m_.file();
    if (recordNumber) {
        // A number from 1 to recordCount seeks to that record and makes it the next one read; a
        // number out of range changes neither the stream nor the position.
        if (*recordNumber >= 1 && *recordNumber <= t.recordCount) {
            file.seek(int64_t(t.recordStart) + int64_t(*recordNumber - 1) * t.recordLength);
            readRecordNumber_ = *recordNumber - 1;
            t.recordsRead = readRecordNumber_;
        }
    } else {
        // Without a number, reading continues with the record after the last one read.
        file.seek(int64_t(t.recordStart) + int64_t(readRecordNumber_) * t.recordLength);
    }
    // Kind 1 tables stop at their record count; other kinds stop only when readRecord fails.
    if (t.kind == 1 && readRecordNumber_ >= t.recordCount) return 0;
    auto rec = m_.directory().readRecord(t, true);
    if (!rec) return 0;
    ++readRecordNumber_;
    // Each declared field variable receives the field's bytes from its 1-based offset, trailing
    // blanks trimmed and NUL-terminated; an offset outside the record gives an empty string.
    if (t.kind == 1 && in.interpreting()) {
        for (const auto& f : t.fields) {
            logic::VarEntry* v = in.findVar(f.name, false);
            if (!v) continue;
            std::string value = f.offset >= 1 && size_t(f.offset - 1) < rec->size()
                                    ? trimRight(rec->substr(size_t(f.offset - 1), size_t(f.length)))
                                    : std::string();
            // A variable whose arena element cannot hold the value is left unchanged.
            if (uint8_t* p = arena_.element(v->value, 0, value.size() + 1)) {
                std::memcpy(p, value.data(), value.size());
                p[value.size()] = 0;
            }
        }
    }
    return 1;
}

}  // namespace trelka

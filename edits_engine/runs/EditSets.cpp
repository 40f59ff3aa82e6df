// Edit sets: loading by name from the metafile, the cache, and the queries on a loaded set.
#include <algorithm>
#include <cstring>

#include "edits_engine/runs/TMetaFile.h"
#include "edits_engine/runs/EditEngine.h"
#include "edits_engine/base/TextHelpers.h"

namespace trelka {

namespace {
// Gives up to n characters of rec starting at from, and an empty view when from is past the end.
// For example, on a 55-character record col(rec, 52, 8) gives 3 characters, so short records yield
// short fields instead of an out-of-range error.
std::string_view col(std::string_view rec, size_t from, size_t n) {
    if (from >= rec.size()) return {};
    return rec.substr(from, std::min(n, rec.size() - from));
}
}  // namespace

EditEngine::EditEngine(TMetaFile& instance) : m_(instance) {
    slots_.installDefaults();
    interpreter_.setTokenBudget(kDefaultTokenBudget);
    messages_.resize(kMaxMessages);
    // The instance calls back to drop a set when its handle goes away.
    m_.setEditSetReleaser([this](int32_t handle) { releaseSet(handle); });
    // A change of field options only marks statuses stale; settleStatuses recomputes them on the
    // next lookup or load.
    m_.layouts().setOptionsChangedHook([this] { statusesStale_ = true; });
}

EditEngine::~EditEngine() = default;

void EditEngine::releaseSet(int32_t handle) { sets_.erase(handle); }

// Returns the loaded set for a handle, or null when the handle is not positive, is not tagged
// kEditSetTag in the pool, or has no set here. Statuses are settled first, so callers see current
// kFieldOff bits.
EditSet* EditEngine::set(int32_t handle) {
    settleStatuses();
    if (handle <= 0 || m_.pool().handleType(handle) != kEditSetTag) return nullptr;
    auto it = sets_.find(handle);
    return it == sets_.end() ? nullptr : it->second.get();
}

// Field options changed: edits with a field switched off by option 8 are marked and not run.
void EditEngine::refreshStatuses() {
    const auto& fields = m_.layouts().fields();
    for (auto& [handle, s] : sets_) {
        for (auto& e : s->edits) {
            // Every status bit is reset, so results of earlier runs are dropped along with the
            // recompute.
            e.status = 0;
            for (int i = 0; i < e.fieldCount; ++i) {
                int32_t p = s->fields[size_t(e.firstField + i)];
                // A field switches the edit off when its flags include FieldSkipEdits, unless they
                // equal FieldAlternate exactly.
                if (p >= 0 && size_t(p) < fields.size() && (fields[size_t(p)].flags & FieldSkipEdits) &&
                    fields[size_t(p)].flags != FieldAlternate)
                    e.status |= editstatus::kFieldOff;
            }
        }
    }
}

void EditEngine::settleStatuses() {
    if (!statusesStale_) return;
    // Cleared before the refresh.
    statusesStale_ = false;
    refreshStatuses();
}

void EditEngine::resetSet(EditSet& s) {
    for (auto& e : s.edits) {
        e.status = 0;
        e.errors = 0;
        e.warnings = 0;
        // Negative skips are kept because they mark an edit whose field was missing at load time.
        if (e.skips > 0) e.skips = 0;
    }
}

// The cache is keyed by the name exactly as given, case included. A cached set is reset, not
// reloaded. The method returns 0; handle and status carry the outcome.
int32_t EditEngine::loadEditSet(int32_t& handle, std::string_view name, int32_t& status, int32_t option) {
    settleStatuses();
    status = 0;
    std::string key(name);
    if (auto it = m_.editSetCache().find(key); it != m_.editSetCache().end()) {
        handle = it->second;
        if (EditSet* s = set(handle)) resetSet(*s);
        return 0;
    }
    handle = 0;  // also after a failed load
    int32_t h = guarded(m_.errors(), 438, "EEi_LoadEditSet", [&] { return loadFromMetafile(name, status, option); });
    handle = h;
    // The result is cached even when it is 0, so a later load of the same name returns that handle
    // without searching again.
    m_.editSetCache()[key] = h;
    return 0;
}

// Finds the "ES" component for the name and allocates a pool handle. It then reads the set's edit
// list from the EDSE table and the compiled edit descriptions from the comp table's memo, and
// stores the set under the handle. It returns 0, with nothing allocated, when no component
// matches.
int32_t EditEngine::loadFromMetafile(std::string_view name, int32_t& status, int32_t option) {
    EngineErrorState& errors = m_.errors();
    errors.messageText().clear();
    RecordLayouts& layouts = m_.layouts();
    layouts.setBlankFirstMonthDigit(false);
    std::string flag;
    // Any case of "Y" in BLANKFIRSTMONTHDIGIT turns the option on; otherwise it stays off for this
    // load.
    if (m_.vars().getVar("BLANKFIRSTMONTHDIGIT", flag) == 0 && equalsIgnoreCase(flag, "Y"))
        layouts.setBlankFirstMonthDigit(true);

    const std::string wanted = "ES" + std::string(name);
    std::string component;
    for (auto& rec : layouts.componentRecords("ES")) {
        // The trimmed first 52 characters of each component record are compared, without case, to
        // "ES" followed by the name.
        if (equalsIgnoreCase(trimRight(col(rec, 0, 52)), wanted)) {
            component = std::move(rec);
            break;
        }
    }
    if (component.empty()) return 0;

    int32_t handle = m_.pool().allocMem(1, kEditSetTag, true, 64);
    if (handle == 0) {
        status = 2;
        errors.fail(303, "EEi_LoadEditSet");
    }
    auto owned = std::make_unique<EditSet>();
    EditSet& s = *owned;
    // Component columns: 52–59 name buffer size, 60–67 logic buffer size, 68–75 field reference
    // count, 152–161 memo block of the compiled descriptions.
    const int32_t nameBufSize = numberAt(col(component, 52, 8), 8);
    const int32_t logicBufSize = numberAt(col(component, 60, 8), 8);
    const int32_t refCount = numberAt(col(component, 68, 8), 8);
    const int32_t compBlock = numberAt(col(component, 152, 10), 10);

    MetaFileStream& file = m_.file();
    const DirectoryEntry* edse = m_.directory().find(kEdseTable);
    std::optional<std::string> list;
    if (edse && edse->dataPos) {
        uint32_t count = 0;
        file.le32At(edse->dataPos + 4, count);
        for (uint32_t i = 0; i < count; ++i) {
            char rec[60];
            // Positions are computed in 64 bits; the search stops once a position passes the
            // 32-bit range or a read fails.
            uint64_t at = uint64_t(edse->dataPos) + kEdseFirst + uint64_t(i) * kEdseStride;
            if (at > 0xFFFFFFFFull || !file.readAt(uint32_t(at), rec, sizeof rec)) break;
            std::string setName = trimRight(std::string_view(rec, 50));
            // s.name takes the name of each record read, so after the loop it holds the last one
            // read, which is the match when one is found.
            s.name = setName.substr(0, 50);
            if (!equalsIgnoreCase(setName, name)) continue;
            // Columns 50–59 give the memo block of the edit list; block 0 ends the search with no
            // list.
            int32_t block = numberAt(std::string_view(rec + 50, 10), 10);
            if (block == 0) break;
            list = m_.directory().memoText(*edse, block);
            if (!list) {
                errors.messageText() = "In EEi_LoadIEdSet: Error Seeking Memo\n";
                m_.pool().intFree(handle);
                errors.fail(301, "EEi_LoadEditSet");
            }
            break;
        }
    }
    if (!list) {  // no edit list: the set keeps no edits
        sets_[handle] = std::move(owned);
        return handle;
    }

    // The list holds 4-byte little-endian record numbers, one per edit, and any trailing bytes are
    // ignored. For example, 10 bytes give 2 edits.
    const size_t editCount = list->size() / 4;
    s.edits.resize(editCount);
    // -1 in both means the set has not been run yet.
    s.lastFlags = -1;
    s.lastField = -1;
    const DirectoryEntry* cediEntry = cedi();
    for (size_t i = 0; i < editCount; ++i) {
        uint32_t r = le32(reinterpret_cast<const uint8_t*>(list->data()) + 4 * i);
        // Record numbers start at 1: r = 1 maps to kCediFirst past the table's data position.
        // Without a cedi table every position is 0.
        uint64_t pos = cediEntry ? uint64_t(cediEntry->dataPos) + kCediFirst + (uint64_t(r) - 1) * kCediStride : 0;
        s.edits[i].recordPos = pos > 0xFFFFFFFFull ? 0 : uint32_t(pos);
    }
    s.fields.assign(size_t(std::max(refCount, 0)), 0);
    // Option 1 keeps logic in memory up to the component's logic buffer size. Any other option
    // sets status 1 and holds no logic.
    if (option != 1) status = 1;
    s.logicCapacity = option == 1 ? size_t(std::max(logicBufSize, 0)) : 0;
    s.logic.reserve(s.logicCapacity);
    (void)nameBufSize;  // names are kept per edit

    const DirectoryEntry* comp = m_.compTable();
    std::optional<std::string> compiled = comp ? m_.directory().memoText(*comp, compBlock) : std::nullopt;
    if (!compiled) {
        errors.messageText() = "In EEi_LoadIEdSet: Error Seeking Memo\n";
        m_.pool().intFree(handle);
        errors.fail(302, "EEi_LoadEditSet");
    }
    std::string_view memo = *compiled;
    size_t at = 0;
    size_t refs = 0;
    auto take = [&](size_t n) {
        std::string_view v = col(memo, at, n);
        at += n;
        return v;
    };
    // Each entry is a 4-digit length and a description: 2-digit name length, the name, a 4-digit
    // message number, a 2-digit field count clamped to 0–99, one 8-digit local number per field,
    // and a 4-digit logic length. The logic bytes follow the description.
    for (size_t i = 0; i < editCount; ++i) {
        CompEdit& e = s.edits[i];
        const int32_t descLength = std::min(numberAt(take(4), 4), int32_t(kMaxMemo));
        std::string_view desc = take(size_t(std::max(descLength, 0)));
        size_t d = 0;
        auto part = [&](size_t n) {
            std::string_view v = col(desc, d, n);
            d += n;
            return v;
        };
        // firstField is where this edit's references start in s.fields.
        e.firstField = int32_t(refs);
        e.options = runflag::kNoOwnBits;
        int32_t nameLength = numberAt(part(2), 2);
        e.name = trimRight(part(size_t(std::max(nameLength, 0))));
        e.message = numberAt(part(4), 4);
        int32_t k = std::clamp(numberAt(part(2), 2), 0, 99);
        e.fieldCount = int8_t(k);
        for (int32_t f = 0; f < k; ++f) {
            int32_t local = numberAt(part(8), 8);
            int32_t index = layouts.fieldIndexAny(local);
            if (refs >= s.fields.size()) s.fields.resize(refs + 1);  // a reference count that is too small
            s.fields[refs++] = index;
            // Only the first missing field of the load is named in the message text. Status
            // becomes 5, and skips becomes minus the local number so that runEdit never runs the
            // edit.
            if (index < 0) {
                if (errors.messageText().empty())
                    errors.messageText() = "Missing field \"" + fieldNameByLocal(local) + "\" in edit \"" + e.name + "\"";
                status = 5;
                e.skips = -local;
            }
        }
        const int32_t logicLength = std::max(numberAt(part(4), 4), 0);
        std::string_view logic = take(size_t(logicLength));
        // Logic is held only when it fits, with its trailing 0, in the remaining capacity. For
        // example, with capacity 100 and 60 bytes used, a 40-byte logic needs 101 and is read from
        // its record when run; a later, smaller one may still fit.
        if (s.logicCapacity && s.logic.size() + logic.size() + 1 <= s.logicCapacity) {
            e.held = true;
            e.logicStart = uint32_t(s.logic.size());
            e.logicLength = uint32_t(logic.size());
            s.logic.insert(s.logic.end(), logic.begin(), logic.end());
            s.logic.push_back(0);
        }
    }
    workText_.clear();
    sets_[handle] = std::move(owned);
    return handle;
}

std::string EditEngine::fieldNameByLocal(int32_t localNumber) {
    return guarded(m_.errors(), 51, "EEi_FldNamebyLocalNum", [&]() -> std::string {
        char key[16];
        // The key is the local number right-aligned in 8 characters; for example, 42 gives six
        // spaces and "42".
        std::snprintf(key, sizeof key, "%8ld", long(localNumber));
        // The file position is saved and restored around the lookup, so a caller in the middle of
        // reading the file keeps its place.
        int32_t pos = m_.file().tell();
        auto rec = m_.index().strLookUp(key, "_RE_DDIC.DBF.CLOCAL_NUM", 1, 0, 0);
        m_.file().seek(pos);
        if (!rec) return {};
        // The name is the trimmed first 25 characters of the record; it is empty when no record is
        // found.
        return trimRight(col(*rec, 0, 25));
    });
}

int32_t EditEngine::getEditSetSize(int32_t handle, int32_t& count) {
    return guarded(m_.errors(), 426, "EEi_GetEditSetSize", [&]() -> int32_t {
        count = 0;
        EditSet* s = set(handle);
        if (!s) return 315;
        count = int32_t(s->edits.size());
        return 0;
    });
}

int32_t EditEngine::getEditSetInfo(int32_t handle, std::string& name, int32_t& count, int32_t& flags,
                                   int32_t& field) {
    return guarded(m_.errors(), 317, "EEi_GetEditSetInfo", [&]() -> int32_t {
        EditSet* s = set(handle);
        if (!s) return 315;
        name = s->name;
        count = int32_t(s->edits.size());
        // flags and field are those of the set's last run, or -1 before any run.
        flags = s->lastFlags;
        field = s->lastField;
        return 0;
    });
}

int32_t EditEngine::getEditName(int32_t handle, int32_t index, std::string& name) {
    return guarded(m_.errors(), 422, "EEi_GetEditName", [&]() -> int32_t {
        EditSet* s = set(handle);
        if (!s) return 315;
        if (index < 0 || size_t(index) >= s->edits.size()) return 416;  // never read outside the set
        name = s->edits[size_t(index)].name;
        return 0;
    });
}

// Returns 0 even when no edit matches; index stays -1 then. The first match, ignoring case, wins.
int32_t EditEngine::getEditHandle(int32_t handle, int32_t& index, std::string_view name) {
    return guarded(m_.errors(), 408, "EEi_GetEditHandle", [&]() -> int32_t {
        index = -1;
        EditSet* s = set(handle);
        if (!s) return 307;
        for (size_t i = 0; i < s->edits.size(); ++i) {
            if (equalsIgnoreCase(s->edits[i].name, name)) {
                index = int32_t(i);
                break;
            }
        }
        return 0;
    });
}

int32_t EditEngine::getEditInfoEx(int32_t handle, int32_t index, std::string* name, int32_t& fieldCount,
                                  int32_t& status, int32_t& options, int32_t& errorCount, int32_t& warnings,
                                  int32_t& skips) {
    return guarded(m_.errors(), 419, "EEi_GetEditInfoEx", [&]() -> int32_t {
        EditSet* s = set(handle);
        if (!s) return 315;
        if (index < 0 || size_t(index) >= s->edits.size()) return 416;
        const CompEdit& e = s->edits[size_t(index)];
        if (name) *name = e.name;
        fieldCount = e.fieldCount;
        // The status is narrowed to int8_t and then widened, so a set 0x80 bit comes back as a
        // negative value.
        status = int32_t(int8_t(e.status));
        options = e.options;
        errorCount = e.errors;
        warnings = e.warnings;
        // The raw value is reported, including a negative mark for a missing field; getEditCounts
        // reports it as 0 instead.
        skips = e.skips;
        return 0;
    });
}

int32_t EditEngine::getEditCounts(int32_t handle, int32_t index, int32_t& fieldCount, int32_t& errorCount,
                                  int32_t& warnings, int32_t& skips) {
    return guarded(m_.errors(), 316, "EEi_GetEditCounts", [&]() -> int32_t {
        fieldCount = errorCount = warnings = skips = 0;
        EditSet* s = set(handle);
        if (!s) return 315;
        if (index < 0 || size_t(index) >= s->edits.size()) return 323;
        const CompEdit& e = s->edits[size_t(index)];
        fieldCount = e.fieldCount;
        errorCount = e.errors;
        warnings = e.warnings;
        skips = std::max(e.skips, 0);
        return 0;
    });
}

// Builds a frame the way runEdit does, with message -1 and 0 for any field index outside the
// table. getMessage then renders the template, cut to kEngineTextMax characters, into out.
int32_t EditEngine::getEditInfo(int32_t handle, int32_t index, std::string_view templateText, std::string& out,
                                size_t n) {
    return guarded(m_.errors(), 421, "EEi_GetEditInfo", [&]() -> int32_t {
        EditSet* s = set(handle);
        if (!s) return 315;
        if (index < 0 || size_t(index) >= s->edits.size()) return 416;
        const CompEdit& e = s->edits[size_t(index)];
        RunFrame frame{};
        frame[0] = -1;
        const auto& fields = m_.layouts().fields();
        for (int i = 0; i < e.fieldCount; ++i) {
            int32_t p = s->fields[size_t(e.firstField + i)];
            frame[size_t(i + 1)] = (p >= 0 && size_t(p) < fields.size()) ? fields[size_t(p)].localNumber : 0;
        }
        currentEditName_ = e.name;
        currentErrorCount_ = e.errors;
        m_.errors().messageText() = std::string(templateText.substr(0, std::min(templateText.size(), kEngineTextMax)));
        currentMessage_ = 0;
        out = getMessage(frame, n);
        return 0;
    });
}

int32_t EditEngine::editOptions(int32_t handle, int32_t index, int32_t& value) {
    return guarded(m_.errors(), 309, "EEi_EditOptions", [&]() -> int32_t {
        EditSet* s = set(handle);
        if (!s) return 307;
        if (index < 0 || size_t(index) >= s->edits.size()) return 308;
        CompEdit& e = s->edits[size_t(index)];
        // -1 reads the options; any other value replaces them, and 0 turns off both skip tests in
        // runEdit.
        if (value == -1)
            value = e.options;
        else
            e.options = value;
        return 0;
    });
}

}  // namespace trelka

// Runs of edits: batch, single-field and by name; the run of one edit with its skip rules.
#include <cstring>

#include "edits_engine/runs/TMetaFile.h"
#include "edits_engine/logic/LogicErrors.h"
#include "edits_engine/runs/EditEngine.h"
#include "edits_engine/base/TextHelpers.h"

namespace trelka {

// Installs a run's user data and callback and the date of today; restores the instance's pair
// however the run ends.
struct EditEngine::RunScope {
    TMetaFile& m;
    // userData and callback hold the instance's pair as read before the run's pair is installed,
    // so the destructor can put it back even when the run throws.
    intptr_t userData;
    MessagesCallback callback;
    RunScope(TMetaFile& instance, intptr_t runData, MessagesCallback runCallback)
        : m(instance), userData(instance.callbackUserData()), callback(instance.callback()) {
        // The date of today is taken once, when the run starts, not per edit.
        m.setToday(m.todayNow());
        // A zero runData or a null runCallback falls back to the instance's own value, so a caller
        // may replace only one of the two. For example, runData 0 with a callback given keeps the
        // instance's user data but uses the new callback.
        m.setCallback(runData != 0 ? runData : userData, runCallback ? runCallback : callback);
    }
    ~RunScope() { m.setCallback(userData, callback); }
};

// Runs every edit of the set in order. The result is 307 when the handle names no loaded set. The
// message count is written after guarded returns and again before a rethrow, so the caller gets it
// either way.
int32_t EditEngine::runBatch(int32_t handle, int32_t flags, int32_t& messages, intptr_t userData,
                             void (*callback)(intptr_t, const char*)) {
    // Declared outside the try, so the callback pair is restored only after the rethrow has left
    // the try.
    RunScope scope(m_, userData, callback);
    messages = 0;
    try {
        int32_t rc = guarded(m_.errors(), 443, "EEi_RunBatch", [&]() -> int32_t {
            clearMessages();
            // Recorded before the lookup, so even a bad handle becomes the last run set.
            lastRunSet_ = handle;
            EditSet* s = set(handle);
            if (!s) return 307;
            // lastFlags and lastField are what getEditSetInfo reports; field 0 marks a batch run.
            s->lastFlags = flags;
            s->lastField = 0;
            for (size_t i = 0; i < s->edits.size(); ++i) {
                currentEditIndex_ = int32_t(i);
                // When showEditName gives a nonzero character, a message of that character
                // followed by the edit name, cut to 100 characters, comes before the edit's own
                // messages.
                if (char c = m_.showEditName()) {
                    std::string text = std::string(1, c) + s->edits[i].name;
                    addMessage(text.substr(0, 100), 1, 0);
                }
                // The failure count returned by runEdit is not kept; each edit starts from 0.
                runEdit(*s, s->edits[i], flags, 0);
            }
            return 0;
        });
        messages = messageCount_;
        return rc;
    } catch (...) {
        messages = messageCount_;
        throw;
    }
}

// Runs the edits of a set that concern one field, given by its local number. The result is 311 for
// an unknown set and 312 for a local number with no field in the layouts.
int32_t EditEngine::runSingle(int32_t handle, int32_t localNumber, int32_t flags, int32_t& messages,
                              intptr_t userData, void (*callback)(intptr_t, const char*)) {
    RunScope scope(m_, userData, callback);
    messages = 0;
    try {
        int32_t rc = guarded(m_.errors(), 445, "EEi_RunSingle", [&]() -> int32_t {
            clearMessages();
            lastRunSet_ = handle;
            EditSet* s = set(handle);
            if (!s) return 311;
            s->lastFlags = flags;
            s->lastField = localNumber;
            int32_t field = m_.layouts().fieldIndex(localNumber);
            if (field < 0) return 312;
            // Clears every status bit except kFieldOff, so results of an earlier run do not linger
            // while the option-based switch-off stays in force.
            for (auto& e : s->edits) e.status &= editstatus::kFieldOff;
            // Leaves the field with status 0x01 only, which drops the 0x02 bit that a failing
            // single-field edit sets in runEdit.
            m_.layouts().fields()[size_t(field)].status = 0x01;
            for (size_t i = 0; i < s->edits.size(); ++i) {
                CompEdit& e = s->edits[i];
                if (e.options & runflag::kSuppressed) continue;
                bool concerns = false;
                // With kAllEditsOfField, any edit that refers to the field runs; otherwise only
                // edits whose one field it is. For example, an edit on fields 3 and 7 runs for
                // field 7 only when the flag is set.
                if (flags & runflag::kAllEditsOfField) {
                    for (int f = 0; f < e.fieldCount && !concerns; ++f)
                        concerns = s->fields[size_t(e.firstField + f)] == field;
                } else {
                    concerns = e.fieldCount == 1 && s->fields[size_t(e.firstField)] == field;
                }
                if (!concerns) continue;
                currentEditIndex_ = int32_t(i);
                runEdit(*s, e, flags, 0);
            }
            return 0;
        });
        messages = messageCount_;
        return rc;
    } catch (...) {
        messages = messageCount_;
        throw;
    }
}

namespace {
// Fields in these local-number ranges, or flagged FieldNotInEmpty, are not tested for emptiness
// when an edit has more than one field (see runEdit).
bool leftOutOfEmptyTest(int32_t local, uint8_t flags) {
    return (local >= 482 && local <= 490) || (local >= 99990001 && local <= 99990004) || (flags & FieldNotInEmpty);
}
}  // namespace

// Runs one edit and returns failures plus one when it fails: result 0, or result 2 without
// kSuppressWarnings in flags. An edit that is skipped returns failures unchanged. The outcome is
// also kept as bits of e.status.
int32_t EditEngine::runEdit(EditSet& s, CompEdit& e, int32_t flags, int32_t failures) {
    // A negative skips is minus the local number of a field that was missing at load time; such an
    // edit never runs.
    if (e.skips < 0) return failures;
    if (e.options == runflag::kSuppressed) {
        e.status = 0;
        return failures;
    }
    // Clears the frame flag and the current edit on every exit, including the early returns for
    // skipped edits and throws.
    struct FrameGuard {
        EditEngine& engine;
        ~FrameGuard() {
            engine.haveFrame_ = false;
            engine.currentEdit_ = nullptr;
        }
    } guard{*this};
    try {
        // Zeroing the frame keeps the slots of an earlier edit with more fields from leaking into
        // this one.
        frame_.fill(0);
        haveFrame_ = true;
        currentEdit_ = &e;
        RecordLayouts& layouts = m_.layouts();
        auto& fields = layouts.fields();
        // Gives the entry of the edit's i-th field, or null when the stored index is negative or
        // past the end of the field table.
        auto fieldAt = [&](int i) -> FieldEntry* {
            int32_t p = s.fields[size_t(e.firstField + i)];
            return (p >= 0 && size_t(p) < fields.size()) ? &fields[size_t(p)] : nullptr;
        };

        bool passedOver = false;
        // Options 0 disables both skip tests. kNoOwnBits, the default from loading, adds no bits
        // of its own, so only the run flags decide.
        if (e.options != 0) {
            const int32_t own = e.options == runflag::kNoOwnBits ? 0 : e.options;
            if ((flags | own) & runflag::kSkipEmpty) {
                // The empty mark is cleared once and then fed field by field through noteEmpty; a
                // nonzero mark after a field means that field was empty.
                layouts.clearEmptyMark();
                for (int i = 0; i < e.fieldCount; ++i) {
                    FieldEntry* f = fieldAt(i);
                    if (!f) continue;
                    // An edit with one field tests that field even when it would be left out of
                    // the test.
                    if (e.fieldCount > 1 && leftOutOfEmptyTest(f->localNumber, f->flags)) continue;
                    auto bytes = layouts.fieldBytes(*f);
                    if (bytes.empty()) {
                        layouts.noteEmpty(nullptr, 0);
                    } else {
                        std::string chars(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                        layouts.noteEmpty(std::string(cText(chars)).c_str(), f->length);
                    }
                    // The first empty field ends the test; skips grows by one and kSkippedEmpty is
                    // set.
                    if (layouts.emptyMark() != 0) {
                        ++e.skips;
                        e.status |= editstatus::kSkippedEmpty;
                        passedOver = true;
                        break;
                    }
                }
            }
            // Only edits with more than one field are skipped for failures: any of their fields
            // that carries 0x02 from a failing single-field edit passes the edit over.
            if (!passedOver && e.fieldCount > 1 && ((flags | own) & runflag::kSkipFailed)) {
                for (int i = 0; i < e.fieldCount; ++i) {
                    FieldEntry* f = fieldAt(i);
                    if (f && (f->status & 0x02)) {
                        ++e.skips;
                        e.status |= editstatus::kSkippedFailed;
                        passedOver = true;
                        break;
                    }
                }
            }
        }
        // kFieldOff comes from refreshStatuses and survives the clearing in runSingle.
        if (!passedOver && (e.status & editstatus::kFieldOff)) passedOver = true;
        if (passedOver) return failures;

        const int32_t own = e.options == runflag::kNoOwnBits ? 0 : e.options;
        suppressWarnings_ = ((flags | own) & runflag::kSuppressWarnings) != 0;

        int32_t result;
        // A held edit runs from logic kept in the set, with a frame built from the set's field
        // references. Any other edit re-reads its record and memos from the metafile.
        if (e.held) {
            // Slot 0 holds the message number and slots 1 to fieldCount hold the local numbers of
            // the fields.
            frame_[0] = e.message;
            for (int i = 0; i < e.fieldCount; ++i) {
                FieldEntry* f = fieldAt(i);
                if (!f) m_.errors().fail(58, "EEi_IntRunEdit");
                frame_[size_t(i + 1)] = f->localNumber;
            }
            currentEditName_ = e.name;
            result = interpretHeld(s, e);
        } else {
            readEdit(e.recordPos);
            frame_[0] = record_.message;
            readEditMemos(frame_);
            currentEditName_ = record_.name;
            result = interpretText(workLogic());
        }

        // Results: 0 failed, 1 passed, 2 warned.
        if (result == 0) e.status |= editstatus::kFailed;
        if (result == 1) e.status |= editstatus::kPassed;
        if (result == 2) {
            e.status |= editstatus::kWarned;
            if (flags & runflag::kSuppressWarnings) e.status |= editstatus::kWarningSuppressed;
        }
        // For example, result 2 with kSuppressWarnings sets kWarned and kWarningSuppressed but
        // does not count as a failure or add a message.
        const bool failed = result == 0 || (result == 2 && !(flags & runflag::kSuppressWarnings));
        FieldEntry* single = e.fieldCount == 1 ? fieldAt(0) : nullptr;
        if (failed) {
            if (single) single->status |= 0x02;
            ++failures;
            addEditMessage(result, frame_);
        } else if (single) {
            // A passing single-field edit leaves the field with at most bit 0x01, clearing its
            // failure bit.
            single->status &= 0x01;
        }
        return failures;
    } catch (const InvalidArgument&) {
        throw;
    } catch (...) {
        m_.errors().failCatchAll(53, "EEi_IntRunEdit");
    }
}

int32_t EditEngine::interpretHeld(const EditSet& s, const CompEdit& e) {
    // The span covers logicLength + 1 bytes, so it includes the 0 that loadFromMetafile appends
    // after each held logic.
    return interpretText({s.logic.data() + e.logicStart, e.logicLength + 1});  // with its NUL
}

// A failure of the logic records its own code as the last engine error.
int32_t EditEngine::interpretText(std::span<const uint8_t> logic) {
    try {
        return interpreter_.interpret(logic);
    } catch (const logic::LogicError& e) {
        // The last error becomes the logic's own code before the failure is rethrown as
        // EngineFailure naming the routine.
        m_.errors().record(e.code());
        throw EngineFailure(e.routine());
    }
}

// Looks the edit up by its upper-cased name in the index and returns 1 when no record is found.
// Otherwise it returns 0 whatever the edit's result. A message is added on result 0 or 2; warnings
// are never suppressed here.
int32_t EditEngine::runEditByName(std::string_view name, intptr_t userData, void (*callback)(intptr_t, const char*)) {
    RunScope scope(m_, userData, callback);
    return guarded(m_.errors(), 444, "EEi_RunEditByName", [&]() -> int32_t {
        std::string key = upper(name);
        int64_t pos = m_.index().lookUpQualified(key, "_RE_CEDI.DBF.EDIT_NAME", 0);
        if (pos <= 0) return 1;
        readEdit(uint32_t(pos));
        // The frame is built locally and copied into frame_ only after the record and its memos
        // have been read.
        RunFrame frame{};
        frame[0] = record_.message;
        readEditMemos(frame);
        clearMessages();
        struct Clear {
            EditEngine& engine;
            // Only haveFrame_ is reset here; the other current-edit fields keep the values set
            // below.
            ~Clear() { engine.haveFrame_ = false; }
        } clear{*this};
        frame_ = frame;
        haveFrame_ = true;
        currentEdit_ = nullptr;
        currentEditIndex_ = 0;
        lastRunSet_ = 0;  // a run by name belongs to no edit set
        currentEditName_ = record_.name;
        suppressWarnings_ = false;
        int32_t result = interpretText(workLogic());
        if (result == 0 || result == 2) addEditMessage(result, frame_);
        return 0;
    });
}

}  // namespace trelka

// Edit records of "_re_cedi.dbf" and their memos: help, description, logic, field list.
#include <cstring>

#include "edits_engine/runs/TMetaFile.h"
#include "edits_engine/logic/LogicRenderer.h"
#include "edits_engine/logic/TextFormat.h"
#include "edits_engine/runs/EditEngine.h"
#include "edits_engine/base/TextHelpers.h"

namespace trelka {

const DirectoryEntry* EditEngine::cedi() const { return m_.directory().find(kCediTable); }

// An edit record is 94 bytes: name in 0–49, message number in 50–53, and four 10-digit memo blocks
// in 54–93. getEditText reads memo 0 as logic and memo 3 as the field list. Each read also clears
// the work text and the current error count.
void EditEngine::readEdit(uint32_t position) {
    guarded(m_.errors(), 56, "EEi_ReadEdit", [&] {
        char rec[95] = {};
        // If reading 95 bytes fails, 94 are tried. The buffer starts zeroed, so the byte after the
        // record is 0 either way.
        if (!m_.file().readAt(position, rec, sizeof rec)) m_.file().readAt(position, rec, 94);
        std::string_view r(rec, 94);
        record_ = EditRecord{};
        workText_.clear();
        currentErrorCount_ = 0;
        record_.name = trimRight(std::string(cText(r.substr(0, 50))));
        record_.message = numberAt(r.substr(50, 4), 4);
        for (int i = 0; i < 4; ++i) record_.memo[i] = numberAt(r.substr(size_t(54 + 10 * i), 10), 10);
        return 1;
    });
}

// The memo of a block into the logic work text; nullopt for block 0.
std::optional<std::string> EditEngine::editMemo(int32_t block, int32_t seekCode, int32_t sizeCode,
                                                const char* routine) {
    if (block == 0) {
        workText_.clear();
        return std::nullopt;
    }
    const DirectoryEntry* entry = cedi();
    uint32_t length = 0;
    // The memo length is a big-endian 32-bit value in the 4 bytes before the memo text. A failed
    // read reports seekCode, and a length over kMaxMemo reports sizeCode.
    if (!entry || entry->memoPos == 0 || !m_.file().be32At(m_.directory().memoTextPos(*entry, block) - 4, length)) {
        m_.errors().messageText() = std::string("In ") + routine + ": Error on Seek\n";
        m_.errors().fail(seekCode, routine);
    }
    if (length > kMaxMemo) {
        m_.errors().messageText() = std::string("In ") + routine + ": Edit too big\n";
        m_.errors().fail(sizeCode, routine);
    }
    auto text = m_.directory().memoText(*entry, block);
    if (!text) {
        m_.errors().messageText() = std::string("In ") + routine + ": Error on Seek\n";
        m_.errors().fail(seekCode, routine);
    }
    workText_ = *text;
    return workText_;
}

void EditEngine::readEditMemos(RunFrame& frame) {
    guarded(m_.errors(), 60, "EEiReadEditMemo", [&] {
        // Slots 1–99 are zeroed. With no logic memo the method returns with no field list read
        // either.
        for (size_t i = 1; i <= 99; ++i) frame[i] = 0;
        if (record_.memo[0] == 0) {
            workText_.clear();
            return 0;
        }
        if (record_.memo[3] > 0) {
            auto list = editMemo(record_.memo[3], 411, 412, "EEi_ReadEditMemo");
            // The field list holds 4-byte little-endian local numbers, and at most 99 of them fill
            // slots 1 onward.
            size_t n = std::min<size_t>(list ? list->size() / 4 : 0, 99);
            for (size_t i = 0; i < n; ++i)
                frame[i + 1] = int32_t(le32(reinterpret_cast<const uint8_t*>(list->data()) + 4 * i));
        }
        // Read last, because editMemo overwrites workText_: the work text ends up holding the
        // logic.
        editMemo(record_.memo[0], 409, 410, "EEi_GetEditMemo");
        return 0;
    });
}

int32_t EditEngine::getEditText(int32_t handle, int32_t index, int32_t width, int32_t bufferLength,
                                int32_t& length, char* buffer, int32_t mode, int32_t kind) {
    // Returns -2 for an unknown set, 0 for an index outside the set, and -1 for an unknown kind or
    // a block without a memo.
    EditSet* s = set(handle);
    if (!s) return -2;
    if (index < 0 || size_t(index) >= s->edits.size()) return 0;
    return guarded(m_.errors(), 420, "EEi_GetEditText", [&]() -> int32_t {
        readEdit(s->edits[size_t(index)].recordPos);
        int32_t block;
        switch (kind) {
        case 1: block = record_.memo[2]; break;
        case 2: block = record_.memo[1]; break;
        case 3: case 4: block = record_.memo[0]; break;
        case 5: block = record_.memo[3]; break;
        default: return -1;
        }
        return guarded(m_.errors(), 57, "EEi_GetEditMemo", [&]() -> int32_t {
            auto text = editMemo(block, 409, 410, "EEi_GetEditMemo");
            if (!text) {
                length = 0;
                if (buffer && kind != 3 && bufferLength > 0) buffer[0] = '\0';
                return -1;
            }
            // Kind 3, mode 0 or a null buffer reports only the length. Otherwise mode 1 formats
            // the text to width and other modes copy it raw, cut to bufferLength - 1 characters
            // plus a 0.
            if (kind == 3 || mode == 0 || !buffer) {
                length = int32_t(text->size());
                return 0;
            }
            // A bufferLength below 1 counts as 1, so n - 1 is 0 and only the terminating 0 is
            // written.
            size_t n = size_t(std::max(bufferLength, 1));
            std::string out = mode == 1 ? logic::formatText(width, *text, n) : text->substr(0, std::min(text->size(), n - 1));
            out.resize(std::min(out.size(), n - 1));
            std::memcpy(buffer, out.data(), out.size());
            buffer[out.size()] = '\0';
            length = int32_t(out.size());
            return 0;
        });
    });
}

int32_t EditEngine::getEditLogic(int32_t handle, int32_t index, int32_t bufferLength, std::string_view separator,
                                 int32_t& length, char* buffer) {
    EditSet* s = set(handle);
    if (!s) return 68;
    if (index < 0 || size_t(index) >= s->edits.size()) return 69;
    return guarded(m_.errors(), 67, "EEi_GetEditLogic", [&]() -> int32_t {
        const CompEdit& e = s->edits[size_t(index)];
        std::string logicBytes;
        if (e.held) {
            logicBytes.assign(reinterpret_cast<const char*>(s->logic.data()) + e.logicStart, e.logicLength);
        } else {  // not held: read from its record
            readEdit(e.recordPos);
            if (auto t = editMemo(record_.memo[0], 409, 410, "EEi_GetEditMemo")) logicBytes = *t;
        }
        std::string text = logic::renderLogic({reinterpret_cast<const uint8_t*>(logicBytes.data()), logicBytes.size()},
                                              separator);
        // The rendered text is kept to 19999 characters. It is copied with its 0 only when it fits
        // (size below bufferLength); otherwise length is 0 and the buffer is left as it was.
        if (text.size() > 19999) text.resize(19999);
        if (int64_t(text.size()) < int64_t(bufferLength)) {
            std::memcpy(buffer, text.c_str(), text.size() + 1);
            length = int32_t(text.size());
        } else {
            length = 0;
        }
        return 0;
    });
}

int32_t EditEngine::getEncodedEdit(int32_t handle, int32_t index, char* buffer, int32_t length, char* name,
                                   int32_t nameLength) {
    EditSet* s = set(handle);
    if (!s) return 315;  // the handle is checked, as every other query does
    if (index < 0 || size_t(index) >= s->edits.size()) return 0;
    const CompEdit& e = s->edits[size_t(index)];
    std::string logicBytes;
    if (e.held) {
        logicBytes.assign(reinterpret_cast<const char*>(s->logic.data()) + e.logicStart, e.logicLength);
    } else {
        guarded(m_.errors(), 67, "EEi_GetEncodedEdit", [&] {
            readEdit(e.recordPos);
            if (auto t = editMemo(record_.memo[0], 409, 410, "EEi_GetEditMemo")) logicBytes = *t;
            return 0;
        });
    }
    // Writes exactly min(size, cap) bytes, padding with 0, so no terminator follows when the text
    // fills them. For example, size 5 with "AB" gives 'A', 'B', 0, 0, 0.
    auto fill = [](char* target, int32_t size, int32_t cap, const std::string& text) {
        size_t k = size_t(std::clamp(size, 0, cap));
        for (size_t i = 0; i < k; ++i) target[i] = i < text.size() ? text[i] : '\0';
    };
    fill(buffer, length, 10000, logicBytes);
    if (name) fill(name, nameLength, 51, e.name);
    return 0;
}

}  // namespace trelka

// The message list, message building with placeholders, and the record flags.
#include <climits>
#include <cstdio>
#include <cstring>

#include "edits_engine/runs/TMetaFile.h"
#include "edits_engine/runs/EditEngine.h"
#include "edits_engine/base/TextHelpers.h"

namespace trelka {

namespace {
constexpr size_t kWorkMax = 511;  // the working text of message building

const char* datePartText(int32_t code) {
    switch (code) {
    case 0: return "no error / other";
    case 1: return "missing";
    case 2: return "invalid";
    case 4: return "invalid as today";
    case 8: return "invalid as to month";
    case 16: return "invalid as to year";
    case 32: return "missing the day";
    case 64: return "missing the month";
    case 128: return "missing the year";
    case 256: return "unknown as to day";
    case 512: return "unknown as to month";
    case 1024: return "unknown as to year";
    case 2147483647: return "unknown";
    default: return "";
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

int32_t EditEngine::addMessage(std::string_view text, int type, int32_t number) {
    if (MessagesCallback cb = m_.callback()) {
        std::string t(text);
        cb(m_.callbackUserData(), t.c_str());
        return ++messageCount_;
    }
    if (messageCount_ < kMaxMessages) {
        Message& slot = messages_[size_t(messageCount_)];
        if (messageCount_ == kMaxMessages - 1) {
            char notice[96];
            std::snprintf(notice, sizeof notice, "Edit Engine Message: MAXIMUM OF %d ERRORS PER RECORD EXCEEDED.",
                          kMaxMessages - 1);
            slot.text = notice;
            slot.editIndex = 0;
            slot.type = 1;  // a plain message
            slot.number = 0;
        } else {
            slot.text.assign(text);
            slot.editIndex = currentEditIndex_;
            slot.type = type;
            slot.number = number;
            if (currentEdit_) {
                if (type == 0) ++currentEdit_->errors;
                if (type == 2) ++currentEdit_->warnings;
            }
        }
        slot.stored = true;
    }
    return ++messageCount_;
}

void EditEngine::clearMessages() {
    int32_t used = std::min(messageCount_, kMaxMessages);
    for (int32_t i = 0; i < used; ++i) {
        messages_[size_t(i)].stored = false;
        messages_[size_t(i)].text.clear();
    }
    messageCount_ = 0;
}

void EditEngine::addEditMessage(int32_t result, const RunFrame& frame) {
    int32_t number = currentMessage_ > 0 ? currentMessage_ : frame[0];
    intIncrementFlag(number);
    std::string text = getMessage(frame, kMessageMax);
    addMessage(text, int(result), number);
}

std::string EditEngine::messageSource(int32_t number, bool& found) {
    found = true;
    if (auto it = messageTexts_.find(number); it != messageTexts_.end()) return it->second;
    char key[16];
    std::snprintf(key, sizeof key, "%4ld", long(number));
    auto rec = m_.index().strLookUp(key, "_RE_ERMS.DBF.NUM", 1, 0, 0);
    if (!rec) {
        found = false;
        return {};
    }
    std::string text = rec->size() > 4 ? rec->substr(4) : std::string();
    messageTexts_[number] = text;
    return text;
}

std::string EditEngine::fieldValueText(int32_t handle) {
    const auto& fields = m_.layouts().fields();
    const FieldEntry& f = fields[size_t(handle)];
    std::string value;
    if (f.type[0] == 'D') {
        auto bytes = m_.layouts().fieldBytes(const_cast<FieldEntry&>(f));
        std::string chars(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        chars = std::string(cText(chars));
        size_t width = 0;
        switch (f.type[1]) {
        case '1': case '5': case '8': width = 8; break;
        case '3': case '7': case '9': width = 6; break;
        case '6': width = 10; break;
        case 'A': case 'a': width = 4; break;
        default: {  // binary or unknown forms: the value text
            const char* v = m_.layouts().fieldAccess(handle);
            chars = v ? v : "";
            width = chars.size();
        }
        }
        value = chars.substr(0, std::min(width, chars.size()));
    } else {
        const char* v = m_.layouts().fieldAccess(handle);
        value = v ? v : "";
    }
    value = trimRight(value);
    return value.empty() ? "<BLANK>" : value;
}

std::string EditEngine::placeholderText(char letter, int32_t position, const RunFrame& frame,
                                        const std::array<int32_t, 100>& fieldsOf) {
    if (letter == 'D') return datePartText(frame[100]);
    if (position < 1 || position > 99) return "xxx";
    int32_t handle = frame[size_t(position)] == 0 ? -1 : fieldsOf[size_t(position)];
    if (handle < 0) return letter == 'V' ? "<BLANK>" : "";
    const FieldEntry& f = m_.layouts().fields()[size_t(handle)];
    RecordLayouts& l = m_.layouts();
    switch (letter) {
    case 'C': return "(" + std::to_string(f.start) + ")";
    case 'F': return l.nameOf(f, NameT);
    case 'L': return l.nameOf(f, NameL);
    case 'N': return l.nameOf(f, NameS) + "/" + l.nameOf(f, NameL);
    case 'S': return l.nameOf(f, NameS);
    case 'V': return fieldValueText(handle);
    case 'W': {
        static const std::string blanks = "_ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _";
        size_t n = std::min<size_t>(size_t(std::max(f.length, 0)) * 2, blanks.size());
        return blanks.substr(0, n);
    }
    default: return "";
    }
}

std::string EditEngine::getMessage(RunFrame frame, size_t n) {
    return guarded(m_.errors(), 473, "EEi_GetMessage", [&]() -> std::string {
        frame[100] = m_.layouts().dateState().partCode;
        if (currentMessage_ != 0) frame[0] = currentMessage_;
        std::string source;
        if (frame[0] == -1) {
            source = m_.errors().messageText();
        } else {
            bool found = false;
            source = messageSource(frame[0], found);
            if (!found) {
                char text[96];
                std::snprintf(text, sizeof text, "<EDITS Message: Error message number %ld not found>", long(frame[0]));
                return std::string(text);
            }
        }
        source = trimRight(source);
        std::array<int32_t, 100> fieldsOf{};
        RecordLayouts& l = m_.layouts();
        for (size_t i = 1; i <= 99; ++i) {
            if (frame[i] == 0) {
                fieldsOf[i] = -1;
                continue;
            }
            int32_t idx = l.fieldIndex(frame[i]);
            if (idx == -2) idx = l.fieldIndexAny(frame[i]);
            fieldsOf[i] = idx;
        }
        // Replaced texts are not scanned again, so a value holding "%V1" cannot make this endless.
        std::string out;
        size_t i = 0;
        while (i < source.size() && out.size() < kWorkMax) {
            char c = source[i];
            if (c != '%') {
                out += c;
                ++i;
                continue;
            }
            if (i + 1 >= source.size()) break;  // a "%" that ends the text is dropped
            char letter = source[i + 1];
            if (letter >= 'a' && letter <= 'z') letter = char(letter - 32);
            i += 2;
            int32_t position = 0;
            if (letter == 'E' || letter == 'K') {
                while (i < source.size() && isDigit(source[i])) ++i;
                out += letter == 'E' ? currentEditName_ : std::to_string(currentErrorCount_);
                continue;
            }
            if (letter == 'D' && i < source.size() && (source[i] == 'C' || source[i] == 'c')) {
                ++i;
                out += datePartText(frame[100]);
                continue;
            }
            bool any = false;
            int64_t value = 0;
            while (i < source.size() && isDigit(source[i])) {
                if (value < 1000) value = value * 10 + (source[i] - '0');
                any = true;
                ++i;
            }
            position = any ? int32_t(value) : 0;
            if (letter == 'D' && (position < 1 || position > 99)) {
                out += "xxx";
                continue;
            }
            out += placeholderText(letter, position, frame, fieldsOf);
        }
        if (out.size() > kWorkMax) out.resize(kWorkMax);
        if (out.size() > n) out.resize(n);
        return out;
    });
}

void EditEngine::addNumberedMessage(int32_t number, int kind) {
    int32_t kept = currentMessage_;
    currentMessage_ = 0;
    struct Restore {
        int32_t& target;
        int32_t value;
        ~Restore() { target = value; }
    } restore{currentMessage_, kept};
    RunFrame copy = frame_;
    copy[0] = number;
    std::string text = getMessage(copy, kMessageMax);
    addMessage(text, kind, number);
}

void EditEngine::addTextMessage(std::string_view text) {
    int32_t kept = currentMessage_;
    std::string keptText = m_.errors().messageText();
    m_.errors().messageText() = std::string(text.substr(0, std::min<size_t>(text.size(), 80)));
    currentMessage_ = -1;
    std::string built;
    try {
        built = getMessage(frame_, kMessageMax);
    } catch (...) {
        currentMessage_ = kept;
        if (kept == -1) m_.errors().messageText() = keptText;
        throw;
    }
    currentMessage_ = kept;
    if (kept == -1) m_.errors().messageText() = keptText;
    addMessage(built, 1, 0);
}

void EditEngine::setErrorText(std::string_view text) {
    m_.errors().messageText() = std::string(text.substr(0, std::min<size_t>(text.size(), 80)));
    currentMessage_ = -1;
}

int32_t EditEngine::getMessageText(std::string& type, int32_t number, std::string& text, int32_t length) {
    return guarded(m_.errors(), 428, "EEi_GetMessageText", [&]() -> int32_t {
        type.clear();
        text.clear();
        size_t room = size_t(std::max(length - 1, 0));
        if (number == -1) {
            const std::string& t = m_.errors().messageText();
            if (!t.empty()) {
                text = t.substr(0, std::min(room, t.size()));
                type = "W";
            }
            return 0;
        }
        if (messageCount_ == 0) {
            int32_t code = m_.errors().lastError();
            char message[128] = {};
            getEngineErrorMessage(code, message, 101, nullptr, 0);
            text = std::string(message).substr(0, room);
            return code;
        }
        if (number < 1) return 314;
        if (number > messageCount_ || number > kMaxMessages) return 313;
        const Message& msg = messages_[size_t(number - 1)];
        if (!msg.stored) return 313;  // its message went to a callback
        type = msg.type == 0 ? "E" : msg.type == 2 ? "W" : "M";
        text = msg.text.substr(0, std::min(room, msg.text.size()));
        return 0;
    });
}

int32_t EditEngine::getEditSetHandle(int32_t number, int32_t& setHandle, int32_t& editIndex, int32_t* outNumber) {
    return guarded(m_.errors(), 424, "EEi_GetEditSetHandle", [&]() -> int32_t {
        setHandle = 0;
        editIndex = 0;
        if (number < 1) return 314;
        if (number > messageCount_ || number > kMaxMessages) return 313;
        if (!set(lastRunSet_)) return 315;
        const Message& msg = messages_[size_t(number - 1)];
        setHandle = lastRunSet_;
        editIndex = msg.editIndex;
        if (outNumber) *outNumber = msg.number;
        return 0;
    });
}

int32_t EditEngine::getMessageTextEx(std::string& type, int32_t number, std::string& text, int32_t length,
                                     int32_t& outNumber, int32_t& setHandle, int32_t& editIndex,
                                     std::string& editName, int32_t& fieldCount) {
    return guarded(m_.errors(), 418, "EEi_GetMessageTextEx", [&]() -> int32_t {
        fieldCount = 0;
        int32_t rc = getMessageText(type, number, text, length);
        if (rc != 0) return rc;
        rc = getEditSetHandle(number, setHandle, editIndex, &outNumber);
        if (rc != 0) return rc;
        int32_t status = 0, options = 0, errors = 0, warnings = 0, skips = 0;
        return getEditInfoEx(setHandle, editIndex, &editName, fieldCount, status, options, errors, warnings, skips);
    });
}

// Flags -------------------------------------------------------------------------------------

int32_t EditEngine::intGetFlag(int32_t flag) const {
    if (flag < 1 || flag > 1000) return INT32_MIN;
    return flags_[size_t(flag)];
}

int32_t EditEngine::intSetFlag(int32_t flag, int32_t value) {
    if (flag < 1 || flag > 1001) return -1;
    flags_[size_t(flag)] = value;
    return 0;
}

int32_t EditEngine::intIncrementFlag(int32_t flag) {
    if (flag < 1 || flag > 1001) return -1;
    flags_[size_t(flag)] = int32_t(uint32_t(flags_[size_t(flag)]) + 1u);
    return 0;
}

int32_t EditEngine::checkFlag(int32_t& value, int32_t flag) {
    value = intGetFlag(flag);
    return value == INT32_MIN ? 320 : 0;
}

int32_t EditEngine::setFlagExport(int32_t flag, int32_t value) { return intSetFlag(flag, value) == -1 ? 322 : 0; }

int32_t EditEngine::clearAllFlagsExport() {
    flags_.fill(0);
    return 0;
}

int32_t EditEngine::countFlags(int32_t& count) {
    count = 0;
    for (int i = 1; i <= 1000; ++i)
        if (flags_[size_t(i)] != 0) ++count;
    return 0;
}

int32_t EditEngine::sumFlags(int32_t& sum) {
    uint32_t s = 0;
    for (int i = 1; i <= 1000; ++i) s += uint32_t(flags_[size_t(i)]);
    sum = int32_t(s);
    return 0;
}

}  // namespace trelka

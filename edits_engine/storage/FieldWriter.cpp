// Field writing: dates through the general form YYYYMMDD into any of the ten stored date
// formats, integers as 32-bit little-endian values, and texts aligned by the field's type.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "edits_engine/storage/RecordLayouts.h"
#include "edits_engine/base/TextHelpers.h"

namespace trelka {

namespace {
// Pads with blanks to exactly len characters, and a start past the end gives all blanks:
// piece('1234', 2, 4) is '34  '.
std::string piece(std::string_view text, size_t pos, size_t len) {
    std::string s = pos < text.size() ? std::string(text.substr(pos, len)) : std::string();
    s.resize(len, ' ');
    return s;
}

// The first four characters are taken as raw little-endian bytes, with missing ones 0, to read the
// binary forms 2 and 4.
int32_t intOf(std::string_view text) {
    uint8_t b[4] = {};
    for (size_t i = 0; i < 4 && i < text.size(); ++i) b[i] = static_cast<uint8_t>(text[i]);
    return static_cast<int32_t>(le32(b));
}

// A code that is not D or d followed by a digit or A falls back to form 1.
char formatCode(std::string_view code) {
    if (code.size() == 2 && (code[0] == 'D' || code[0] == 'd')) {
        char c = code[1];
        if (c >= '0' && c <= '9') return c;
        if (c == 'A' || c == 'a') return 'A';
    }
    return '1';
}

// Writes at most four little-endian bytes, so a shorter field receives only the low bytes.
void putInt(std::span<uint8_t> field, int32_t v) {
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(v >> 24)};
    std::memcpy(field.data(), b, std::min<size_t>(4, field.size()));
}
}  // namespace

std::string RecordLayouts::generalizeDate(int32_t index, std::string_view code, std::string_view value) {
    return guarded(errors_, 494, "EEi_generalizeDate", [&]() -> std::string {
        // The first 11 characters of the date, blanks after its end: every form reads within them.
        char text[11];
        std::string_view source;
        char form;
        // A non-negative index reads that field in its own stored form; an out-of-range or
        // all-blank field gives eight blanks.
        if (index >= 0) {
            if (index >= static_cast<int32_t>(fields_.size())) return std::string(8, ' ');
            const FieldEntry& f = fields_[static_cast<size_t>(index)];
            auto bytes = fieldBytes(f);
            if (std::all_of(bytes.begin(), bytes.end(), [](uint8_t c) { return c == ' '; }))
                return std::string(8, ' ');
            source = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            char c = f.type[1];
            form = formatCode(std::string{'D', c});
        } else {
            // Otherwise value is read in the form of code: at most 19 characters with trailing
            // blanks and line ends dropped, and an empty result returns an empty string.
            form = formatCode(code);
            source = value.substr(0, std::min<size_t>(value.size(), 19));
            size_t n = source.size();
            while (n && (source[n - 1] == ' ' || source[n - 1] == '\n' || source[n - 1] == '\r')) --n;
            source = source.substr(0, n);
            if (source.empty()) return {};
        }
        const size_t used = std::min<size_t>(source.size(), sizeof text);
        std::memcpy(text, source.data(), used);
        // Short input is padded with blanks to 11 characters so each fixed position below can be
        // read.
        std::memset(text + used, ' ', sizeof text - used);
        auto at = [&](size_t pos, size_t len) { return std::string_view(text + pos, len); };
        char buf[32];
        std::string g;
        g.reserve(11);
        auto join = [&](std::initializer_list<std::string_view> parts) {
            for (std::string_view p : parts) g.append(p);
        };
        switch (form) {
        case '1': join({at(0, 8)}); break;
        // %8d pads on the left with blanks.
        case '2': std::snprintf(buf, sizeof buf, "%8d", intOf(std::string_view(text, sizeof text))); g = buf; break;
        case '3': join({"19", at(0, 6)}); break;
        // A stored 991231 gives '19991231', and a stored 0 gives '19000000', which is normalised
        // below.
        case '4': std::snprintf(buf, sizeof buf, "19%06d", intOf(std::string_view(text, sizeof text))); g = buf; break;
        // Form 5 text '12/31/99' gives '19' + '99' + '12' + '31' = '19991231'.
        case '5': join({"19", at(6, 2), at(0, 2), at(3, 2)}); break;
        case '6': join({at(6, 4), at(0, 2), at(3, 2)}); break;
        case '7': join({"19", at(4, 2), at(0, 2), at(2, 2)}); break;
        case '8': join({at(4, 4), at(0, 2), at(2, 2)}); break;
        case '9':
            // The missing day becomes 99; an all-zero or blank input maps to zeros or blanks
            // instead.
            join({at(2, 4), at(0, 2), "99"});
            if (g == "00000099") g = "00000000";
            if (g == "      99") g = std::string(8, ' ');
            break;
        case 'A':
            join({"19", at(2, 2), at(0, 2), "99"});
            if (g == "19000099") g = "00000000";
            if (g == "19    99") g = std::string(8, ' ');
            break;
        default: join({at(0, 8)}); break;
        }
        g.resize(8, ' ');
        // Zero, all-nines and blank results padded with the century are normalised to 00000000,
        // 99999999 and eight blanks.
        if (g == "19000000") g = "00000000";
        if (g == "19999999") g = "99999999";
        if (g == "19      ") g = std::string(8, ' ');
        return g;
    });
}

bool RecordLayouts::writeField(int32_t index, std::string_view value, std::string_view code, int32_t source) {
    return guarded(errors_, 493, "EEi_writefield", [&]() -> bool {
        if (index < 0 || index >= static_cast<int32_t>(fields_.size())) return false;
        const FieldEntry f = fields_[static_cast<size_t>(index)];
        auto field = fieldBytes(f);
        if (field.empty()) return false;
        value = cText(value);
        auto copyIn = [&](std::string_view text) {
            std::memcpy(field.data(), text.data(), std::min(text.size(), field.size()));
        };
        // The byte after the field, where T and Z fields put their NUL, when it is in the buffer.
        auto byteAfter = [&]() -> uint8_t* {
            Address after = f.address + static_cast<uint32_t>(f.length);
            return pool_.roomAt(after) >= 1 ? pool_.resolve(after, 1) : nullptr;
        };

        switch (f.letter()) {
        case 'C':
            // Only the first character is stored, or NUL for an empty value.
            field[0] = value.empty() ? 0 : static_cast<uint8_t>(value[0]);
            break;
        case 'D': {
            std::string g;
            // source chooses the input: a field index converts that field's stored date, -2
            // converts value as written in code, and any other value takes value as YYYYMMDD text.
            if (source >= 0)
                g = generalizeDate(source, {}, {});
            else if (source == -2)
                g = generalizeDate(-2, code, value);
            else
                g = piece(value, 0, 8);
            // Shorter results are padded with blanks to 8 characters, so the substrings below stay
            // in range.
            if (g.empty()) g = std::string(8, ' ');  // an empty value is stored as a blank date
            g.resize(8, ' ');
            char form = f.type[1];
            if (form >= 'a' && form <= 'z') form = static_cast<char>(form - 32);
            std::string_view G(g);
            std::string out;
            switch (form) {
            case '1': out = g; break;
            // Forms 2 and 4 write a binary number and return at once; form 4 parses from the third
            // character, so 19991231 is stored as 991231.
            case '2': putInt(field, numberAt(G, 19)); return true;
            case '3': out = std::string(G.substr(2, 6)); break;
            case '4': putInt(field, numberAt(G.substr(2), 19)); return true;
            // 19991231 becomes '12/31/99'.
            case '5': out = std::string(G.substr(4, 2)) + "/" + std::string(G.substr(6, 2)) + "/" + std::string(G.substr(2, 2)); break;
            case '6': out = std::string(G.substr(4, 2)) + "/" + std::string(G.substr(6, 2)) + "/" + std::string(G.substr(0, 4)); break;
            // 19991231 becomes '123199'.
            case '7': out = std::string(G.substr(4, 4)) + std::string(G.substr(2, 2)); break;
            case '8': out = std::string(G.substr(4, 4)) + std::string(G.substr(0, 4)); break;
            // 19991231 becomes '121999'.
            case '9': out = std::string(G.substr(4, 2)) + std::string(G.substr(0, 4)); break;
            case 'A': out = std::string(G.substr(4, 2)) + std::string(G.substr(2, 2)); break;
            default: return true;
            }
            // At most the field's size is copied, so a longer text is cut and a shorter one leaves
            // the rest of the field unchanged.
            copyIn(out);
            break;
        }
        case 'I': case 'L':
            putInt(field, numberAt(value, 19));
            break;
        case 'R': case 'T': {
            std::string t = trimBoth(value);
            size_t len = field.size();
            // R and T right-align the trimmed value in blanks and keep its first len characters
            // when it is too long: ' 42 ' in a 5-byte field becomes '   42'.
            std::string out = t.size() >= len ? t.substr(0, len) : std::string(len - t.size(), ' ') + t;
            copyIn(out);
            if (f.letter() == 'T')
                if (uint8_t* nul = byteAfter()) *nul = 0;
            break;
        }
        case 'S':
            // S fields are filled with blanks first, so the value ends up left-aligned.
            std::fill(field.begin(), field.end(), uint8_t(' '));
            copyIn(value);
            break;
        case 'Z':
            // Z fields are filled with NUL first, so a value shorter than the field stays
            // terminated inside it.
            std::fill(field.begin(), field.end(), uint8_t(0));
            if (uint8_t* nul = byteAfter()) *nul = 0;
            copyIn(value);
            break;
        default:
            break;
        }
        return true;
    });
}

}  // namespace trelka

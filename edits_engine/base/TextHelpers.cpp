/*
 * String and byte helpers for fixed-width engine data. They trim text, cut a field out of
 * NUL-padded text, read clamped integers and fold ASCII case. They also read 16- and 32-bit
 * little- and big-endian values, classify a table file by its extension, and copy text into C
 * buffers. Returned views point into the input, so the input must outlive them.
 */
#include "edits_engine/base/TextHelpers.h"

#include <cstring>
#include <limits>

namespace trelka {

std::string trimRight(std::string_view text) {
    size_t n = text.size();
    while (n && (text[n - 1] == ' ' || text[n - 1] == '\n' || text[n - 1] == '\r')) --n;
    return std::string(text.substr(0, n));
}

std::string trimBoth(std::string_view text) {
    std::string t = trimRight(text);
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    return t.substr(i);
}

// Cuts the text at its first NUL, takes up to n characters from position from, then drops trailing
// blanks and line ends. An n of 0, or of 512 and up, means 511. Example: "AB  \0xy" with from 0
// and n 0 gives "AB". A from past the end gives an empty string.
std::string copyText(std::string_view text, size_t from, size_t n) {
    if (n == 0 || n >= 512) n = 511;
    text = cText(text);
    if (text.size() < from) return {};
    return trimRight(text.substr(from, n));
}

std::string_view skipBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return text.substr(i);
}

// Reads a signed decimal from the first n characters, stopping at the first non-digit. The
// magnitude is capped at 2147483648, so "-99999999999" gives -2147483648, while "+3000000000" is
// clamped to 2147483647. No digits give 0.
int32_t numberAt(std::string_view text, size_t n) {
    text = cText(text.substr(0, std::min(n, text.size())));
    text = skipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) value = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

std::string_view cText(std::string_view text) {
    size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

std::string upper(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint32_t be16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Only the text after the first dot counts as the extension, so "a.b.dbf" gives 0. DBF, ASC and
// BIN give 1, 2 and 3, in any letter case.
int tableKind(std::string_view name) {
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) return 0;
    std::string ext = upper(name.substr(dot + 1));
    if (ext == "DBF") return 1;
    if (ext == "ASC") return 2;
    if (ext == "BIN") return 3;
    return 0;
}

// target must hold maxChars + 1 bytes.
void copyOut(char* target, std::string_view text, size_t maxChars) {
    size_t n = std::min(text.size(), maxChars);
    if (n) std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

}  // namespace trelka

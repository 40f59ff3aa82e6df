#pragma once
// Text helpers of the engine: trimming, bounded copies and number texts (decimal numbers
// written in characters, as the metafile's records hold them).

#include <cstdint>
#include <string>
#include <string_view>

namespace trelka {

// EEi_TrimRight: removes trailing blanks, line feeds and carriage returns.
std::string trimRight(std::string_view text);
// Cut of trailing blanks/CR/LF and of leading blanks and tabs.
std::string trimBoth(std::string_view text);
// EEi_CopyText: at most n characters (n of 0 or 512 and more: 511) from character `from`,
// trimmed right; empty when text is shorter than from.
std::string copyText(std::string_view text, size_t from, size_t n);
// EEi_SkipBlanks: skips blanks and tabs.
std::string_view skipBlanks(std::string_view text);
// EEi_NumberAt: the value of the number text in the first n characters (leading blanks, an
// optional sign, digits up to the first other character; none: 0), saturated to 32 bits.
int32_t numberAt(std::string_view text, size_t n);
// EEi_ToLong: the number text in the first 19 characters.
inline int32_t toLong(std::string_view text) { return numberAt(text, 19); }
// The text up to its first NUL.
std::string_view cText(std::string_view text);
std::string upper(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
uint32_t le16(const uint8_t* p);
uint32_t le32(const uint8_t* p);
uint32_t be16(const uint8_t* p);
uint32_t be32(const uint8_t* p);
// EEi_TableKind: "DBF" 1, "ASC" 2, "BIN" 3, anything else 0 (the text after the first dot).
int tableKind(std::string_view name);
// Copies text and a NUL into a caller buffer of at least maxChars + 1 bytes.
void copyOut(char* target, std::string_view text, size_t maxChars);

}  // namespace trelka

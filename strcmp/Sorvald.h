#pragma once

// Record-linkage string functions of libSorvald.so: the Soundex code of a name and the
// string comparators. Both take zero-terminated 8-bit texts; a null pointer reads as an
// empty text.

#ifdef __cplusplus
#include <cstdint>
#else
#include <stdint.h>
#endif

#define SORVALD_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// Writes the four-character Soundex code of name and a zero byte into code (at least
// 5 bytes) and returns code. A name without letters gives "0000".
SORVALD_EXPORT char* LINK_Soundex(const char* name, char* code);

// Similarity of two texts from 0 to 1: type 1 Jaro, 2 Jaro-Winkler, 3 to 5 rescaled
// Jaro-Winkler, 6 a nine-character identifier by parts, any other type an exact comparison.
SORVALD_EXPORT double LINK_CRStrCmp(const char* first, const char* second, uint32_t type);

typedef char* (*LINK_Soundex_fn)(const char* name, char* code);
typedef double (*LINK_CRStrCmp_fn)(const char* first, const char* second, uint32_t type);

#ifdef __cplusplus
}

// Kept for callers that expect the library's class; it holds nothing.
class SORVALD_EXPORT CSorvald {
public:
    CSorvald() = default;
    CSorvald(const CSorvald&) = default;
    CSorvald& operator=(const CSorvald& other);
};
#endif

#include "strcmp/Sorvald.h"

namespace {

// Digit of each letter A to Z.
constexpr char kCodes[] = "01230120022455012623010202";

// Upper-case ASCII letter of c, or 0 for any other byte (bytes above 127 included).
inline char letterOf(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c);
    return 0;
}

inline char digitOf(char letter)
{
    return kCodes[letter - 'A'];
}

} // namespace

extern "C" char* LINK_Soundex(const char* name, char* code)
{
    if (code == nullptr)
        return nullptr;
    code[0] = code[1] = code[2] = code[3] = '0';
    code[4] = '\0';
    if (name == nullptr)
        return code;

    const auto* s = reinterpret_cast<const unsigned char*>(name);
    while (*s != 0 && letterOf(*s) == 0)
        ++s;
    if (*s == 0)
        return code;
    code[0] = letterOf(*s);

    // The character right after the first letter is coded whatever the first letter's digit.
    ++s;
    int written = 0;
    char previous = 0;
    if (*s == 0)
        return code;
    if (const char letter = letterOf(*s); letter != 0 && digitOf(letter) != '0') {
        previous = digitOf(letter);
        code[1 + written++] = previous;
    }

    for (++s; *s != 0 && written < 3; ++s) {
        const char letter = letterOf(*s);
        if (letter == 0 || *s == s[-1])
            continue;
        // Vowels, H, W and Y write nothing and keep the previous digit.
        const char digit = digitOf(letter);
        if (digit != '0' && digit != previous) {
            previous = digit;
            code[1 + written++] = digit;
        }
    }
    return code;
}

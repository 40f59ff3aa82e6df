#include "main/edits/EngineDateForms.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace quendle::edits {

namespace {

char upperForm(char form)
{
    return form >= 'a' && form <= 'z' ? static_cast<char>(form - 'a' + 'A') : form;
}

// The engine's general form YYYYMMDD of a date given as MMDDYYYY: read from the first 19
// characters with blanks and line ends cut off the end, every part taken by position from the
// first 11 (blank-filled), so that partial and unknown dates pass as they are; all blanks for an
// empty value. 00/1900 and 99/1999 dates written as the whole unknowns 00000000 and 99999999.
void generalDate(const char* value, std::size_t size, char (&g)[8])
{
    std::size_t n = std::min<std::size_t>(::strnlen(value, size), 19);
    while (n && (value[n - 1] == ' ' || value[n - 1] == '\n' || value[n - 1] == '\r'))
        --n;
    if (n == 0) {
        std::fill_n(g, 8, ' ');
        return;
    }
    char text[11];
    const std::size_t used = std::min(n, sizeof text);
    std::memcpy(text, value, used);
    std::fill(text + used, text + sizeof text, ' ');
    std::memcpy(g, text + 4, 4);
    std::memcpy(g + 4, text, 4);
    const std::string_view whole(g, 8);
    if (whole == "19000000")
        std::memcpy(g, "00000000", 8);
    else if (whole == "19999999")
        std::memcpy(g, "99999999", 8);
    else if (whole == "19      ")
        std::fill_n(g, 8, ' ');
}

} // namespace

bool writesDateForm(char form)
{
    switch (upperForm(form)) {
    case '1': case '3': case '5': case '6': case '7': case '8': case '9': case 'A': return true;
    default: return false;
    }
}

int writeRecordDate(char form, const char* value, std::size_t size, char* field, int length)
{
    if (!writesDateForm(form) || length <= 0)
        return 0;
    char g[8];
    generalDate(value, size, g);
    char out[10];
    int n = 0;
    auto put = [&](int from, int count) {
        std::memcpy(out + n, g + from, static_cast<std::size_t>(count));
        n += count;
    };
    auto slash = [&] { out[n++] = '/'; };
    switch (upperForm(form)) {
    case '1': put(0, 8); break;
    case '3': put(2, 6); break;
    case '5': put(4, 2), slash(), put(6, 2), slash(), put(2, 2); break;
    case '6': put(4, 2), slash(), put(6, 2), slash(), put(0, 4); break;
    case '7': put(4, 4), put(2, 2); break;
    case '8': put(4, 4), put(0, 4); break;
    case '9': put(4, 2), put(0, 4); break;
    case 'A': put(4, 2), put(2, 2); break;
    default: return 0;
    }
    n = std::min(n, length);
    std::memcpy(field, out, static_cast<std::size_t>(n));
    return n;
}

} // namespace quendle::edits

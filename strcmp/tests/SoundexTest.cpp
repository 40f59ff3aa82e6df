#include "strcmp/Sorvald.h"
#include "strcmp/tests/Printable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

std::string soundex(const char* name)
{
    char code[5];
    EXPECT_EQ(LINK_Soundex(name, code), code);
    return std::string(code, 4);
}

struct SoundexCase {
    const char* name;
    const char* code;
};

void PrintTo(const SoundexCase& c, std::ostream* os)
{
    *os << printable(c.name);
}

class SoundexCodes : public ::testing::TestWithParam<SoundexCase> {};

TEST_P(SoundexCodes, CodesTheName)
{
    EXPECT_EQ(soundex(GetParam().name), GetParam().code) << "name: " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Names, SoundexCodes, ::testing::Values(
    SoundexCase{"", "0000"},
    SoundexCase{"1234", "0000"},
    SoundexCase{"  ,.-", "0000"},
    SoundexCase{"A", "A000"},
    SoundexCase{"  o'brien", "O165"},
    SoundexCase{"Lloyd", "L430"},
    SoundexCase{"LLOYD", "L430"},
    SoundexCase{"Pfister", "P123"},
    SoundexCase{"Tymczak", "T520"},
    SoundexCase{"Ashcraft", "A261"},
    SoundexCase{"Abba", "A100"},
    SoundexCase{"Aaron", "A650"},
    SoundexCase{"Smith", "S530"},
    SoundexCase{"SMITH", "S530"},
    // The only letter is the last character: the scan stops at the end of the name.
    SoundexCase{"12a", "A000"},
    SoundexCase{"Ab", "A100"},
    // Letter case makes no difference to the digits.
    SoundexCase{"ABbc", "A120"},
    // A non-letter between equal digits does not clear the previous digit.
    SoundexCase{"Ab-bc", "A120"},
    // Bytes above 127 are non-letters, never letters of another code page.
    SoundexCase{"\xC9mile", "M400"},
    SoundexCase{"M\xFC\xFCller", "M460"},
    SoundexCase{"\xFF\x80\xA0", "0000"},
    SoundexCase{"Washington", "W252"},
    SoundexCase{"Gutierrez", "G362"}));

TEST(Soundex, WritesFourCharactersAndAZeroByteOnly)
{
    for (const char* name : {"", "A", "Washington"}) {
        char buffer[8];
        std::memset(buffer, 'X', sizeof buffer);
        LINK_Soundex(name, buffer);
        EXPECT_EQ(buffer[4], '\0');
        EXPECT_EQ(std::string(buffer + 5, 3), "XXX");
    }
}

TEST(Soundex, LeavesTheNameUnchanged)
{
    char name[] = "  o'brien";
    char code[5];
    LINK_Soundex(name, code);
    EXPECT_STREQ(name, "  o'brien");
}

TEST(Soundex, LongNamesStopAfterThreeDigits)
{
    const std::string name = "Bdgl" + std::string(10000, 'm');
    EXPECT_EQ(soundex(name.c_str()), "B324");
}

TEST(Soundex, NullNameCodesAsEmpty)
{
    EXPECT_EQ(soundex(nullptr), "0000");
    EXPECT_EQ(LINK_Soundex("Smith", nullptr), nullptr);
}

} // namespace

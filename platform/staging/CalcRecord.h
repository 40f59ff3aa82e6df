#pragma once

#include <QByteArray>
#include <array>
#include <cstddef>
#include <cstdint>

namespace quendle::staging {

// The staging library's calculation record: one block of 2204 single-byte characters handed to
// the library by address. Inputs are blank-filled on the right and cut at their width; outputs,
// flags and message are zero when the record is handed over, and texts that come back run to
// their first zero byte (or the whole field).
struct CalcRecord {
    // Inputs.
    char histTypeICDO3[4];
    char pSite[5];
    char behaviorICDO3[1];
    char grade[1];
    char ageDx[3];
    char csTumorSize[3];
    char csExt[3];
    char csSizeExtEval[1];
    char csLymphNodes[2];
    char csNodesEval[1];
    char eodNodPos[2];
    char eodNodExam[2];
    char csMetsDx[2];
    char csMetsEval[1];
    char csSSF[6][3];
    // Outputs: AJCC texts.
    char ajccT[12];
    char ajccTDescriptor[4];
    char ajccN[12];
    char ajccNDescriptor[4];
    char ajccM[12];
    char ajccMDescriptor[4];
    char ajccStageGroup[12];
    char unused1[3][8];
    char ss1977[8];
    char unused2[3][8];
    char ss2000[8];
    // Result codes, in the order of ResultCode.
    char codes[9][3];
    // Signed 32-bit, little-endian.
    unsigned char flags[4];
    char message[2000];

    std::int32_t flagBits() const;
    void setFlagBits(std::int32_t bits);
};

static_assert(sizeof(CalcRecord) == 2204, "the calculation record is exactly 2204 bytes");
static_assert(offsetof(CalcRecord, csSSF) == 31);
static_assert(offsetof(CalcRecord, ajccT) == 49);
static_assert(offsetof(CalcRecord, ajccStageGroup) == 97);
static_assert(offsetof(CalcRecord, ss1977) == 133);
static_assert(offsetof(CalcRecord, ss2000) == 165);
static_assert(offsetof(CalcRecord, codes) == 173);
static_assert(offsetof(CalcRecord, flags) == 200);
static_assert(offsetof(CalcRecord, message) == 204);

// The result codes of the record, in its order.
enum ResultCode {
    kDerivedT,
    kDerivedTDescrip,
    kDerivedN,
    kDerivedNDescrip,
    kDerivedM,
    kDerivedMDescrip,
    kDerivedStageGroup,
    kDerivedSS1977,
    kDerivedSS2000,
    kResultCodeCount
};

// One input field: the item's field name, where it lies and how wide it is.
struct CalcInput {
    const char* fieldName;
    int offset;
    int width;
};
inline constexpr std::array<CalcInput, 20> kCalcInputs{{
    {"HistTypeICDO3", 0, 4}, {"PSite", 4, 5},         {"BehaviorICDO3", 9, 1}, {"Grade", 10, 1},
    {"AgeDx", 11, 3},        {"CSTumorSize", 14, 3},  {"CSExt", 17, 3},        {"CSSizeExtEval", 20, 1},
    {"CSLymphNodes", 21, 2}, {"CSNodesEval", 23, 1},  {"EODNodPos", 24, 2},    {"EODNodExam", 26, 2},
    {"CSMetsDx", 28, 2},     {"CSMetsEval", 30, 1},   {"CSSSF1", 31, 3},       {"CSSSF2", 34, 3},
    {"CSSSF3", 37, 3},       {"CSSSF4", 40, 3},       {"CSSSF5", 43, 3},       {"CSSSF6", 46, 3},
}};

// A zero-filled record.
CalcRecord EmptyCalcRecord();
// Puts text (single-byte) at offset, blank-filled and cut at width.
void PutInput(CalcRecord& record, int offset, int width, const QByteArray& text);
// The bytes of a field up to its first zero byte, the whole field when it has none.
QByteArray FieldText(const char* field, std::size_t width);
template <std::size_t N>
QByteArray FieldText(const char (&field)[N])
{
    return FieldText(field, N);
}
// Writes text into a field, cut at its width; the rest stays zero.
void PutOutput(char* field, std::size_t width, const QByteArray& text);
template <std::size_t N>
void PutOutput(char (&field)[N], const QByteArray& text)
{
    PutOutput(field, N, text);
}

} // namespace quendle::staging

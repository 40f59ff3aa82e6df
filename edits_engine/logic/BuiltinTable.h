#pragma once
// The built-in functions of the edit logic by call code (the stored byte is 'A' + code).

#include <cstdint>
#include <optional>
#include <string_view>

namespace trelka::logic {

namespace builtin {
inline constexpr int kAt = 0, kBinlookup = 1, kCheckFlag = 2, kClearAllFlags = 3, kDateDay = 4,
                     kDateMonth = 5, kDateYear = 6, kDatecmp = 7, kDaydiff = 8, kDayinterval = 9,
                     kEmpty = 10, kErrorMsg = 11, kErrorText = 12, kFmtstr = 13, kGetche = 14,
                     kGetfield = 15, kGetnum = 16, kGetvar = 17, kIlookup = 18, kIncrementFlag = 19,
                     kInlist = 20, kJustified = 21, kLeft = 22, kLookup = 23, kLower = 24, kMatch = 25,
                     kMonthdiff = 26, kMonthinterval = 27, kNameexpr = 28, kPrint = 29, kPutch = 30,
                     kPutfield = 31, kPuts = 32, kQuit = 33, kRead = 34, kRecordempty = 35, kRight = 36,
                     kRlookup = 37, kSaveErrorText = 38, kSaveText = 39, kSetError = 40, kSetFlag = 41,
                     kSetvar = 42, kShow = 43, kStrcat = 44, kStrcmp = 45, kStrcpy = 46, kStrlen = 47,
                     kSubstr = 48, kTrace = 49, kTrim = 50, kUpper = 51, kUse = 52, kUsr1 = 53,
                     kUsr10 = 54, kUsr2 = 55, kUsr9 = 62, kVal = 63, kValidDate = 64, kYeardiff = 65,
                     kYearinterval = 66, kSetWarning = 67, kSaveWarningText = 68, kCopyrecord = 69;
}  // namespace builtin

// Name of a built-in by call code; empty for a code outside 0..69.
std::string_view builtinName(int code);
// Call code of a built-in name (exact, lower case), if there is one.
std::optional<int> builtinCode(std::string_view name);
// User slot (0..9) of usr1..usr10 by call code, if the code is one of them.
std::optional<int> userSlotOf(int code);

}  // namespace trelka::logic

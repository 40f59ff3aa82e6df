/*
 * Checks the engine's error table and the routines built on it. These cover the table's size, its
 * unique codes and its text-length limits. They also cover copying a message and function name
 * into caller buffers within given limits. Further tests show how EngineErrorState records codes
 * and texts, including which code wins inside a guarded call. The CSV export is checked for its
 * line format, the default file name when no path is given, and its failure code. Lookups and
 * exports go through both the EEerr_ and EEi_ entry points.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "edits_engine/base/EngineErrors.h"
#include "edits_engine/frame/Trelka32.h"
#include "edits_engine/tests/TestSupport.h"

using namespace trelka;

TEST(EngineErrorTable, HasAllEntriesWithUniqueCodesAndTextLimits) {
    auto table = engineErrorTable();
    // The table has 303 entries, with code 0 first and placeholder 9999 last.
    ASSERT_EQ(table.size(), 303u);
    EXPECT_EQ(table.front().code, 0);
    EXPECT_EQ(table.back().code, 9999);
    std::set<int32_t> codes;
    for (const auto& e : table) {
        EXPECT_TRUE(codes.insert(e.code).second) << e.code;
        // Function names are at most 49 characters and messages at most 101.
        EXPECT_LE(std::strlen(e.function), 49u);
        EXPECT_LE(std::strlen(e.message), 101u);
    }
}

TEST(EngineErrorTable, LookupCopiesLimitedTexts) {
    char message[128], function[64];
    EXPECT_EQ(EEerr_GetEngineErrorMessage(9999, message, 127, function, 63), 0);
    EXPECT_STREQ(message, "End-of-list placeholder");
    EXPECT_STREQ(function, "none");

    std::memset(message, 'x', sizeof message);
    EXPECT_EQ(EEerr_GetEngineErrorMessage(703, message, 10, nullptr, 0), 0);
    EXPECT_STREQ(message, "RMF Versio");

    std::strcpy(message, "untouched");
    std::strcpy(function, "untouched");
    // Code 700 is not in the table, so the lookup returns 1000 and leaves both buffers as they
    // were.
    EXPECT_EQ(EEerr_GetEngineErrorMessage(700, message, 127, function, 63), 1000);
    EXPECT_STREQ(message, "untouched");
    EXPECT_STREQ(function, "untouched");

    EXPECT_EQ(EEi_GetEngineErrorMessage(1001, message, 127, function, 63), 0);
    EXPECT_STREQ(message, "Variable not found");
    EXPECT_STREQ(function, "EEi_GetVar");
    EXPECT_EQ(EEerr_GetEngineErrorMessage(304, message, 127, nullptr, 0), 0);
    EXPECT_STREQ(message, "Memory allocation falled for COMPPTRS (status=3)");
}

TEST(EngineErrorState, RecordingFollowsTheTable) {
    EngineErrorState s;
    s.record(703);
    EXPECT_EQ(s.lastError(), 703);
    EXPECT_EQ(s.messageText(), "RMF Version is different from Edits Engine version");
    s.messageText() = "overwritten by a run";
    // Recording the code that is already current keeps the text, even when a run has replaced it.
    s.record(703);  // the same code again: the text is not copied again
    EXPECT_EQ(s.messageText(), "overwritten by a run");
    s.record(410);
    s.record(704);
    EXPECT_EQ(s.messageText(), "Couldn't open _RE_EDSE.DBF");
    // An unknown code sets the last error to -1 but keeps the text from the previous known code
    // (704).
    s.record(700);
    EXPECT_EQ(s.lastError(), -1);
    EXPECT_EQ(s.messageText(), "Couldn't open _RE_EDSE.DBF");
}

TEST(EngineErrorState, CatchAllKeepsTheFirstCodeOfACallButNotAnOldOne) {
    EngineErrorState s;
    s.beginCall();
    // fail(409) inside the guarded call comes first. The catch-all's 420 therefore does not
    // replace it.
    EXPECT_THROW(guarded(s, 420, "EEi_GetEditText", [&]() -> int { s.fail(409, "EEi_GetEditMemo"); }), EngineFailure);
    EXPECT_EQ(s.lastError(), 409);
    // A later call whose failure reaches only a catch-all reports its own code.
    s.beginCall();
    EXPECT_THROW(guarded(s, 420, "EEi_GetEditText", []() -> int { throw std::runtime_error("x"); }), EngineFailure);
    EXPECT_EQ(s.lastError(), 420);
}

TEST(EngineErrorList, ExportWritesEveryEntryButThePlaceholder) {
    auto path = (tests::tempDir() / "errors.csv").string();
    ASSERT_EQ(EEerr_ExportErrorList(path.c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    std::vector<std::string> lines;
    size_t at = 0;
    // Each line must end in CRLF. A file whose last line lacks it fails the ASSERT instead of
    // being dropped.
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    // 302 lines are the 303 table entries minus the 9999 placeholder.
    ASSERT_EQ(lines.size(), 302u);
    EXPECT_EQ(lines[0], "0,\"none\",\"No error; this is the default initialization value.\"");
    EXPECT_EQ(lines[1], "-1,\"EEi_SetLastEngineError\",\"An invalid error code was used by the engine programmer.\"");
    EXPECT_EQ(lines[2], "-2,\"bad mfID\",\"Invalid metafile mfID\"");
    EXPECT_EQ(lines.back(), "9000,\"EEi_ExportErrorList\",\"Failure to export list of engine errors\"");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "1001,\"EEi_GetVar\",\"Variable not found\""), lines.end());
}

TEST(EngineErrorList, NullPathWritesEditErrsInTheCurrentFolderAndUnwritablePathGives9000) {
    auto dir = tests::tempDir() / "cwd";
    std::filesystem::create_directories(dir);
    { std::ofstream old(dir / "EditErrs.csv"); old << "old content that is longer than nothing\n"; }
    // The working folder is changed only around the export and restored before any check, so later
    // tests see the usual folder.
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    EXPECT_EQ(EEi_ExportErrorList(nullptr), 0);
    std::filesystem::current_path(previous);
    std::ifstream in(dir / "EditErrs.csv");
    std::string first;
    std::getline(in, first);
    // The old file's first line is replaced by the export. The expected line keeps the '\r' of the
    // CRLF end, since getline splits at '\n'.
    EXPECT_EQ(first, "0,\"none\",\"No error; this is the default initialization value.\"\r");
    // The target folder does not exist, so the export cannot be written and returns 9000.
    EXPECT_EQ(EEerr_ExportErrorList((dir / "missing" / "x.csv").c_str()), 9000);
}

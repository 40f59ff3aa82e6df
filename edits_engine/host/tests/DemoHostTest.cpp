// A host's session on the demo metafile: the library loaded by file name, every operation
// bound by its name, records bound to the demo layouts and the demo edit sets run over them.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The frame's exports, and the operations in their EEx_ form; each operation but
// EEx_GetEncodedEdit also has its EE_ twin, and EE_GetRecordPtr stands alone.
const char* const kFrame[] = {
    "EEx_Init", "EE_Init", "EEx_Exit", "EE_Exit", "EEx_SetEditsMessagesCallback", "EEx_GetLastEngineError",
    "EEx_GetOpenFileList", "EEx_GetmfIDList", "EEx_GetVersion", "EEx_GetShowEditName", "EEx_SetShowEditName",
    "EE_GetRecordPtr", "EEerr_GetEngineErrorMessage", "EEerr_ExportErrorList", "EEi_GetEngineErrorMessage",
    "EEi_ExportErrorList",
};
const char* const kOperations[] = {
    "EEx_AllocRecord", "EEx_FreeRecord", "EEx_SetRecord", "EEx_UpdateRecord", "EEx_UpdateRecordEx",
    "EEx_RetrieveRecord", "EEx_RecWritten", "EEx_RecWriteClear", "EEx_GetRecordLayoutCount",
    "EEx_GetRecordLayoutName", "EEx_InitRecordLayout", "EEx_InitAltRecordLayout", "EEx_FreeRecordLayout",
    "EEx_RecordLayoutOptions", "EEx_GetRecordLayoutInit", "EEx_GetRecordLayoutField", "EEx_FieldHandle",
    "EEx_FieldHandleByLocal", "EEx_FieldName", "EEx_LocalNumFromHnd", "EEx_FieldOptions", "EEx_UpdateField",
    "EEx_GetEditSetCount", "EEx_GetEditSetName", "EEx_LoadEditSet", "EEx_FreeEditSet", "EEx_GetEditSetInfo",
    "EEx_GetEditSetSize", "EEx_GetEditName", "EEx_GetEditHandle", "EEx_GetEditInfo", "EEx_GetEditInfoEx",
    "EEx_GetEditCounts", "EEx_EditOptions", "EEx_GetEditDescript", "EEx_GetEditHelp", "EEx_GetEditLogic",
    "EEx_GetEncodedEdit", "EEx_RunBatch", "EEx_RunSingle", "EEx_RunEditByName", "EEx_GetMessageCount",
    "EEx_GetMessageText", "EEx_GetMessageTextEx", "EEx_GetEditSetHandle", "EEx_CheckFlag", "EEx_SetFlag",
    "EEx_ClearAllFlags", "EEx_CountFlags", "EEx_SumFlags", "EEx_InitChoices", "EEx_InitFieldChoices",
    "EEx_GetChoices", "EEx_FreeChoices", "EEx_GetVar", "EEx_GetVarIndex", "EEx_GetVarSize", "EEx_SetVar",
    "EEx_SetVarIndex",
};

std::vector<std::string> interfaceList() {
    std::vector<std::string> names(std::begin(kFrame), std::end(kFrame));
    for (std::string op : kOperations) {
        names.push_back(op);
        if (op != "EEx_GetEncodedEdit") names.push_back("EE_" + op.substr(4));
    }
    return names;
}

using Callback = void (*)(intptr_t, const char*);

// The engine's functions as a host binds them.
struct Engine {
    void* handle = dlopen(TRELKA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ~Engine() {
        if (handle) dlclose(handle);
    }
    template <class F>
    F bind(const char* name) {
        void* f = dlsym(handle, name);
        if (!f) throw std::runtime_error(std::string("missing ") + name);
        return reinterpret_cast<F>(f);
    }
#define BIND(name, ...) std::type_identity_t<__VA_ARGS__> name = bind<__VA_ARGS__>("EE_" #name)
    BIND(Init, int32_t (*)(const char*, char*));
    BIND(Exit, int32_t (*)());
    BIND(AllocRecord, int32_t (*)(int32_t, int32_t*));
    BIND(FreeRecord, int32_t (*)(int32_t));
    BIND(SetRecord, int32_t (*)(int32_t, int32_t));
    BIND(InitRecordLayout, int32_t (*)(int32_t, const char*));
    BIND(InitAltRecordLayout, int32_t (*)(int32_t, const char*));
    BIND(FreeRecordLayout, int32_t (*)(const char*));
    BIND(FieldHandle, int32_t (*)(const char*, const char*, const char*));
    BIND(UpdateField, int32_t (*)(int32_t, const char*, const char*));
    BIND(GetEditSetCount, int32_t (*)(int32_t*));
    BIND(GetEditSetName, int32_t (*)(int32_t, char*));
    BIND(LoadEditSet, int32_t (*)(int32_t*, const char*, int32_t*, int32_t));
    BIND(GetEditSetInfo, int32_t (*)(int32_t, char*, int32_t*, int32_t*, int32_t*));
    BIND(GetEditSetSize, int32_t (*)(int32_t, int32_t*));
    BIND(GetEditName, int32_t (*)(int32_t, int32_t, char*));
    BIND(GetEditHandle, int32_t (*)(int32_t, int32_t*, const char*));
    BIND(GetEditInfo, int32_t (*)(int32_t, int32_t, const char*, char*, int32_t));
    BIND(GetEditInfoEx, int32_t (*)(int32_t, int32_t, char*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*));
    BIND(GetEditCounts, int32_t (*)(int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*));
    BIND(EditOptions, int32_t (*)(int32_t, int32_t, int32_t*));
    BIND(GetEditDescript, int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t*, char*, int32_t));
    BIND(GetEditHelp, int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t*, char*, int32_t));
    BIND(GetEditLogic, int32_t (*)(int32_t, int32_t, int32_t, const char*, int32_t*, char*));
    BIND(RunBatch, int32_t (*)(int32_t, int32_t, int32_t*, intptr_t, Callback));
    BIND(RunSingle, int32_t (*)(int32_t, int32_t, int32_t, int32_t*, intptr_t, Callback));
    BIND(RunEditByName, int32_t (*)(const char*, intptr_t, Callback));
    BIND(GetMessageCount, int32_t (*)(int32_t*));
    BIND(GetMessageText, int32_t (*)(char*, int32_t, char*, int32_t));
    BIND(GetMessageTextEx, int32_t (*)(char*, int32_t, char*, int32_t, int32_t*, int32_t*, int32_t*, char*, int32_t*));
    BIND(GetEditSetHandle, int32_t (*)(int32_t, int32_t*, int32_t*));
    BIND(CheckFlag, int32_t (*)(int32_t*, int32_t));
    BIND(SetFlag, int32_t (*)(int32_t, int32_t));
    BIND(ClearAllFlags, int32_t (*)());
    BIND(CountFlags, int32_t (*)(int32_t*));
    BIND(SumFlags, int32_t (*)(int32_t*));
#undef BIND
    using Encoded = int32_t (*)(int32_t, int32_t, int32_t, char*, int32_t, char*, int32_t);
    Encoded GetEncodedEdit = bind<Encoded>("EEx_GetEncodedEdit");

    std::vector<std::string> messages() {
        int32_t count = 0;
        GetMessageCount(&count);
        std::vector<std::string> out;
        for (int32_t i = 1; i <= count; ++i) {
            char type[2] = {};
            char text[256] = {};
            GetMessageText(type, i, text, sizeof text);
            out.push_back(std::string(type) + ":" + text);
        }
        return out;
    }
};

constexpr const char* kCodesAndDates = "Quendle Demo - Codes and Dates";
constexpr const char* kRequired = "Quendle Demo - Required";
constexpr const char* kConsolidated = "Quendle Demo - Consolidated";

// A complete, valid abstract: field title to value (dates in the host's form, "D6").
const std::pair<const char*, const char*> kGoodCase[] = {
    {"Record Type", "A"},           {"Registry Type", "2"},         {"Patient ID Number", "00012345"},
    {"Sex", "2"},                   {"Race 1", "01"},               {"Spanish/Hispanic Origin", "0"},
    {"Marital Status at DX", "2"},  {"Age at Diagnosis", "055"},    {"Date of Birth", "03/05/1950"},
    {"Date of Diagnosis", "06/10/2005"}, {"Sequence Number--Central", "00"}, {"Primary Site", "C509"},
    {"Laterality", "1"},            {"Histologic Type ICD-O-3", "8500"}, {"Behavior Code ICD-O-3", "3"},
    {"Grade", "2"},                 {"Diagnostic Confirmation", "1"}, {"Type of Reporting Source", "1"},
    {"Class of Case", "01"},        {"Date of Last Contact", "01/15/2010"}, {"Vital Status", "4"},
};

class DemoSession : public ::testing::Test {
protected:
    Engine e;
    int32_t main = -1;
    int32_t consolidated = -1;

    void SetUp() override {
        ASSERT_NE(e.handle, nullptr) << dlerror();
        char version[5] = {};
        ASSERT_EQ(e.Init(QUENDLE_DEMO_METAFILE, version), 0);
        ASSERT_STREQ(version, "2.00");
        ASSERT_EQ(e.AllocRecord(6000, &main), 0);
        ASSERT_EQ(e.InitRecordLayout(main, "Quendle Record A"), 0);
        ASSERT_EQ(e.SetRecord(main, 32), 0);
        ASSERT_EQ(e.AllocRecord(3339, &consolidated), 0);
        ASSERT_EQ(e.InitAltRecordLayout(consolidated, "Quendle Record C"), 0);
        ASSERT_EQ(e.SetRecord(consolidated, 32), 0);
    }
    void TearDown() override { EXPECT_EQ(e.Exit(), 0); }

    void put(const char* title, const char* value, const char* layout = "Quendle Record A") {
        int32_t field = e.FieldHandle(title, "S", layout);
        ASSERT_GE(field, 0) << title;
        const bool date = std::string(title).find("Date") != std::string::npos;
        ASSERT_EQ(e.UpdateField(field, value, date ? "D6" : ""), 0) << title;
    }
    void fillGoodCase() {
        for (const auto& [title, value] : kGoodCase) put(title, value);
        put("Sex", "2", "Quendle Record C");
    }
    int32_t load(const char* name, int32_t* status = nullptr) {
        int32_t handle = 0, st = -1;
        EXPECT_EQ(e.LoadEditSet(&handle, name, &st, 1), 0);
        if (status) *status = st;
        return handle;
    }
    int32_t editIndex(int32_t set, const char* name) {
        int32_t index = -1;
        EXPECT_EQ(e.GetEditHandle(set, &index, name), 0);
        return index;
    }
    int32_t batch(int32_t set, int32_t flags = 0) {
        int32_t count = -1;
        EXPECT_EQ(e.RunBatch(set, flags, &count, 0, nullptr), 0);
        return count;
    }
};

}  // namespace

TEST(DemoExports, TheLibraryExportsExactlyTheInterfaceList) {
    Engine e;
    ASSERT_NE(e.handle, nullptr) << dlerror();
    const auto names = interfaceList();
    for (const auto& name : names) EXPECT_NE(dlsym(e.handle, name.c_str()), nullptr) << name;
    // The version script lists the same names, so nothing else is exported.
    std::ifstream map(TRELKA_VERSION_SCRIPT);
    ASSERT_TRUE(map.good());
    std::set<std::string> listed;
    for (std::string line; std::getline(map, line);) {
        size_t b = line.find_first_not_of(' ');
        if (b == std::string::npos || line.compare(b, 2, "EE") != 0) continue;
        listed.insert(line.substr(b, line.find(';') - b));
    }
    EXPECT_EQ(listed, std::set<std::string>(names.begin(), names.end()));
    for (const char* internal : {"EEi_RunBatch", "EEi_LoadEditSet", "EE_GetEncodedEdit", "EEi_AddMessage"})
        EXPECT_EQ(dlsym(e.handle, internal), nullptr) << internal;
}

TEST_F(DemoSession, EditSetsAreListedAndLoaded) {
    int32_t count = 0;
    ASSERT_EQ(e.GetEditSetCount(&count), 0);
    ASSERT_EQ(count, 3);
    std::set<std::string> names;
    for (int32_t i = 1; i <= count; ++i) {
        char name[51] = {};
        ASSERT_EQ(e.GetEditSetName(i, name), 0);
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{kCodesAndDates, kRequired, kConsolidated}));
    char name[51];
    EXPECT_EQ(e.GetEditSetName(4, name), 417);

    int32_t status = -1;
    int32_t set = load(kCodesAndDates, &status);
    ASSERT_GT(set, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(load(kCodesAndDates), set);  // cached
    int32_t edits = 0, flags = 0, field = 0;
    ASSERT_EQ(e.GetEditSetInfo(set, name, &edits, &flags, &field), 0);
    EXPECT_STREQ(name, kCodesAndDates);
    EXPECT_EQ(edits, 33);
    EXPECT_EQ(flags, -1);

    // An unknown set: handle 0, which every query refuses.
    int32_t none = load("No Such Edit Set", &status);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(e.GetEditSetSize(none, &edits), 315);
    int32_t messages = -1;
    EXPECT_EQ(e.RunBatch(none, 0, &messages, 0, nullptr), 307);
    EXPECT_EQ(messages, 0);
    EXPECT_EQ(editIndex(set, "no such edit"), -1);
    EXPECT_EQ(editIndex(set, "SEX (naaccr 220)"), editIndex(set, "Sex (NAACCR 220)"));
    EXPECT_EQ(e.GetEditName(set, 33, name), 416);
}

TEST_F(DemoSession, AValidCasePassesEveryEdit) {
    fillGoodCase();
    for (const char* name : {kCodesAndDates, kRequired, kConsolidated}) {
        int32_t set = load(name);
        EXPECT_EQ(batch(set, 1 | 2), 0) << name << ": " << ::testing::PrintToString(e.messages());
        int32_t edits = 0, flags = 0, field = 0;
        char text[51];
        ASSERT_EQ(e.GetEditSetInfo(set, text, &edits, &flags, &field), 0);
        EXPECT_EQ(flags, 3);
        EXPECT_EQ(field, 0);
    }
}

TEST_F(DemoSession, FailedEditsGiveTheirMessagesFlagsAndCounters) {
    fillGoodCase();
    put("Sex", "7");
    put("Date of Birth", "07/01/2006");  // after the diagnosis
    int32_t set = load(kCodesAndDates);
    ASSERT_EQ(e.ClearAllFlags(), 0);
    ASSERT_EQ(batch(set), 3) << ::testing::PrintToString(e.messages());
    const std::vector<std::string> expected = {
        "E:Sex (7) is not a valid code.",
        "E:Date of Birth (20060701) is after Date of Diagnosis (20050610).",
        "E:Age at Diagnosis (055) does not agree with Date of Birth (20060701) and Date of Diagnosis (20050610).",
    };
    EXPECT_EQ(e.messages(), expected);

    // Each message names its edit; the edit keeps its status and counters.
    char type[2], text[256], editName[51];
    int32_t number = 0, setOut = 0, index = 0, fields = 0;
    ASSERT_EQ(e.GetMessageTextEx(type, 1, text, sizeof text, &number, &setOut, &index, editName, &fields), 0);
    EXPECT_EQ(number, 101);
    EXPECT_EQ(setOut, set);
    EXPECT_EQ(index, editIndex(set, "Sex (NAACCR 220)"));
    EXPECT_STREQ(editName, "Sex (NAACCR 220)");
    EXPECT_EQ(fields, 1);
    char name[51];
    int32_t status = 0, options = 0, errors = 0, warnings = 0, skips = 0;
    ASSERT_EQ(e.GetEditInfoEx(set, index, name, &fields, &status, &options, &errors, &warnings, &skips), 0);
    EXPECT_EQ(status, 0x02);
    EXPECT_EQ(options, 512);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(e.GetMessageText(type, 0, text, sizeof text), 314);
    EXPECT_EQ(e.GetMessageText(type, 5, text, sizeof text), 313);
    EXPECT_EQ(e.GetEditSetHandle(2, &setOut, &index), 0);
    EXPECT_EQ(index, editIndex(set, "Date of Birth, Date of Diagnosis"));

    // Failed edits count on the flag of their message number.
    int32_t value = 0;
    ASSERT_EQ(e.CheckFlag(&value, 101), 0);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(e.CheckFlag(&value, 106), 0);
    EXPECT_EQ(value, 0);
    ASSERT_EQ(batch(set), 3);
    int32_t count = 0, sum = 0;
    EXPECT_EQ(e.CountFlags(&count), 0);
    EXPECT_EQ(count, 3);  // 101, 103, 105: runs do not clear them
    EXPECT_EQ(e.SumFlags(&sum), 0);
    EXPECT_EQ(sum, 6);
    EXPECT_EQ(e.SetFlag(1001, 1), 0);
    EXPECT_EQ(e.CheckFlag(&value, 1001), 320);
    EXPECT_EQ(e.SetFlag(0, 1), 322);
    EXPECT_EQ(e.ClearAllFlags(), 0);
    EXPECT_EQ(e.CountFlags(&count), 0);
    EXPECT_EQ(count, 0);

    // The information template of an edit: its field's column, name (kind T) and value.
    char info[128];
    ASSERT_EQ(e.GetEditInfo(set, editIndex(set, "Sex (NAACCR 220)"), "%E: %C1 %F1 = %V1", info, sizeof info), 0);
    EXPECT_STREQ(info, "Sex (NAACCR 220): (133) SEX = 7");
    ASSERT_EQ(e.GetEditInfo(set, editIndex(set, "Date of Birth, Date of Diagnosis"), "%S2 %V2 %W1 %S3 %S", info, 128), 0);
    EXPECT_STREQ(info, "Date of Diagnosis 20050610 _ _ _ _ _ _ _ _   xxx");  // W1, S3 empty, S alone xxx
    char small[8];
    ASSERT_EQ(e.GetEditInfo(set, editIndex(set, "Sex (NAACCR 220)"), "%E", small, sizeof small), 0);
    EXPECT_STREQ(small, "Sex (NA");  // cut so that the NUL fits the given length
}

TEST_F(DemoSession, SingleFieldRunsAndSkipRules) {
    fillGoodCase();
    put("Sex", "7");
    put("Primary Site", "C619");  // a site for males only
    put("Laterality", "0");
    int32_t set = load(kCodesAndDates);
    int32_t count = -1;
    ASSERT_EQ(e.RunSingle(set, 220, 0, &count, 0, nullptr), 0);
    EXPECT_EQ(count, 1);  // only the edit whose one field is Sex
    ASSERT_EQ(e.RunSingle(set, 220, 4, &count, 0, nullptr), 0);
    EXPECT_EQ(count, 2);  // and every edit that uses it
    EXPECT_EQ(e.RunSingle(set, 12345, 0, &count, 0, nullptr), 312);
    EXPECT_EQ(count, 0);
    int32_t edits = 0, flags = 0, field = 0;
    char name[51];
    ASSERT_EQ(e.GetEditSetInfo(set, name, &edits, &flags, &field), 0);
    EXPECT_EQ(field, 12345);

    // Skip failed: the two-field edit after Sex failed is passed over under run flag 2.
    EXPECT_EQ(batch(set, 2), 1) << ::testing::PrintToString(e.messages());
    int32_t index = editIndex(set, "Primary Site, Sex");
    int32_t fields = 0, status = 0, options = 0, errors = 0, warnings = 0, skips = 0;
    ASSERT_EQ(e.GetEditInfoEx(set, index, name, &fields, &status, &options, &errors, &warnings, &skips), 0);
    EXPECT_EQ(status & 0x20, 0x20);
    EXPECT_EQ(skips, 1);

    // Skip empty: a blank field passes its edits over; an edit with option 0 still runs.
    put("Grade", " ");
    int32_t grade = editIndex(set, "Grade (NAACCR 440)");
    EXPECT_EQ(batch(set, 1), 2) << ::testing::PrintToString(e.messages());  // Sex; Primary Site, Sex
    int32_t zero = 0;
    ASSERT_EQ(e.EditOptions(set, grade, &zero), 0);
    EXPECT_EQ(batch(set, 1), 3);
    int32_t read = -1;
    ASSERT_EQ(e.EditOptions(set, grade, &read), 0);
    EXPECT_EQ(read, 0);
    int32_t suppressed = 8;
    ASSERT_EQ(e.EditOptions(set, grade, &suppressed), 0);
    EXPECT_EQ(batch(set, 0), 2);  // Sex and Primary Site, Sex; Grade is not run
    EXPECT_EQ(e.EditOptions(set, 999, &read), 308);
}

TEST_F(DemoSession, WarningsCallbacksAndTheRequiredSet) {
    fillGoodCase();
    put("Histologic Type ICD-O-3", "8000");
    int32_t set = load(kCodesAndDates);
    ASSERT_EQ(batch(set), 1);
    EXPECT_EQ(e.messages()[0],
              "W:Diagnostic Confirmation 1 is unusual with Histologic Type ICD-O-3 8000; please review.");
    EXPECT_EQ(batch(set, 128), 0);  // warnings suppressed

    // A blank record fails every required field; with a callback the messages go to it.
    ASSERT_EQ(e.SetRecord(main, 32), 0);
    int32_t required = load(kRequired);
    std::vector<std::string> seen;
    auto collect = [](intptr_t user, const char* text) { reinterpret_cast<std::vector<std::string>*>(user)->push_back(text); };
    int32_t count = 0;
    ASSERT_EQ(e.RunBatch(required, 0, &count, reinterpret_cast<intptr_t>(&seen), collect), 0);
    EXPECT_EQ(count, 10);
    ASSERT_EQ(seen.size(), 10u);
    EXPECT_EQ(seen[0], "Record Type is required.");
    char type[2], text[256];
    EXPECT_EQ(e.GetMessageText(type, 1, text, sizeof text), 313);  // it went to the callback
    EXPECT_EQ(batch(required), 10);
    EXPECT_EQ(e.messages()[2], "E:Sex is required.");
}

TEST_F(DemoSession, ConsolidatedRecordFlagRoutinesAndRunByName) {
    fillGoodCase();
    put("Sex", "1", "Quendle Record C");
    put("Date of Last Contact", " ");
    int32_t set = load(kConsolidated);
    ASSERT_EQ(e.ClearAllFlags(), 0);
    ASSERT_EQ(batch(set), 3) << ::testing::PrintToString(e.messages());
    const std::vector<std::string> expected = {
        "W:Sex differs between the abstract (2) and the consolidated record.",
        "E:Vital status 4 needs a date of last contact.",
        "E:Edit Flags Raised found a problem with Vital Status.",
    };
    EXPECT_EQ(e.messages(), expected);
    int32_t value = 0;
    ASSERT_EQ(e.CheckFlag(&value, 110), 0);
    EXPECT_EQ(value, 1);

    put("Sex", "7");
    ASSERT_EQ(e.RunEditByName("sex (naaccr 220)", 0, nullptr), 0);
    EXPECT_EQ(e.messages(), std::vector<std::string>{"E:Sex (7) is not a valid code."});
    EXPECT_EQ(e.RunEditByName("no such edit", 0, nullptr), 1);
    EXPECT_EQ(e.messages().size(), 1u);  // the previous run's messages stay
}

TEST_F(DemoSession, EditTexts) {
    int32_t set = load(kCodesAndDates);
    int32_t sex = editIndex(set, "Sex (NAACCR 220)");
    char buffer[512];
    int32_t length = -1;
    ASSERT_EQ(e.GetEditDescript(set, sex, 60, sizeof buffer, &length, buffer, 2), 0);
    EXPECT_STREQ(buffer, "Sex must be 1, 2, 3, 4 or 9.");
    EXPECT_EQ(length, 28);
    ASSERT_EQ(e.GetEditHelp(set, sex, 60, 10, &length, buffer, 2), 0);
    EXPECT_STREQ(buffer, "Sex is co");
    ASSERT_EQ(e.GetEditHelp(set, sex, 60, sizeof buffer, &length, buffer, 0), 0);
    EXPECT_EQ(length, 88);
    int32_t noHelp = editIndex(set, "Registry Type (NAACCR 30)");
    ASSERT_EQ(e.GetEditHelp(set, noHelp, 60, sizeof buffer, &length, buffer, 2), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(length, 0);
    EXPECT_EQ(e.GetEditHelp(0, sex, 60, sizeof buffer, &length, buffer, 2), -2);

    ASSERT_EQ(e.GetEditLogic(set, sex, sizeof buffer, "|", &length, buffer), 0);
    EXPECT_GT(length, 0);
    EXPECT_NE(std::string(buffer).find("lookup"), std::string::npos) << buffer;
    EXPECT_EQ(e.GetEditLogic(set, 99, sizeof buffer, "|", &length, buffer), 69);
    EXPECT_EQ(e.GetEditLogic(0, sex, sizeof buffer, "|", &length, buffer), 68);

    char encoded[10000], name[51];
    ASSERT_EQ(e.GetEncodedEdit(0, set, sex, encoded, sizeof encoded, name, sizeof name), 0);
    EXPECT_STREQ(name, "Sex (NAACCR 220)");
    EXPECT_GT(std::string(encoded).size(), 10u);
}

TEST_F(DemoSession, ARecordTooShortForItsLayoutLeavesEditsWithMissingFields) {
    ASSERT_EQ(e.FreeRecordLayout("Quendle Record A"), 0);
    ASSERT_EQ(e.FreeRecordLayout("Quendle Record C"), 0);
    ASSERT_EQ(e.FreeRecord(main), 0);
    int32_t shortRecord = -1;
    ASSERT_EQ(e.AllocRecord(170, &shortRecord), 0);  // ends before Primary Site
    ASSERT_EQ(e.InitRecordLayout(shortRecord, "Quendle Record A"), 0);
    int32_t status = -1;
    int32_t set = load(kCodesAndDates, &status);
    EXPECT_EQ(status, 5);
    char type[2], text[256];
    ASSERT_EQ(e.GetMessageText(type, -1, text, sizeof text), 0);
    EXPECT_STREQ(type, "W");
    EXPECT_STREQ(text, "Missing field \"Primary Site\" in edit \"Primary Site (NAACCR 400)\"");
    int32_t index = editIndex(set, "Primary Site (NAACCR 400)");
    char name[51];
    int32_t fields, st, options, errors, warnings, skips, counts[4];
    ASSERT_EQ(e.GetEditInfoEx(set, index, name, &fields, &st, &options, &errors, &warnings, &skips), 0);
    EXPECT_EQ(skips, -400);
    ASSERT_EQ(e.GetEditCounts(set, index, &counts[0], &counts[1], &counts[2], &counts[3]), 0);
    EXPECT_EQ(counts[3], 0);
    EXPECT_EQ(e.GetEditCounts(set, 33, &counts[0], &counts[1], &counts[2], &counts[3]), 323);
    int32_t messages = -1;
    EXPECT_EQ(e.RunBatch(set, 0, &messages, 0, nullptr), 0);  // edits with a missing field do not run
}

// The host's view of the engine: libTrelka32.so loaded by file name at run time and every
// operation bound by its name, as the main program binds it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "edits_engine/testkit/MetafileWriter.h"

namespace {

const char* const kExports[] = {
    "EEx_Init", "EE_Init", "EEx_Exit", "EE_Exit", "EEx_SetEditsMessagesCallback", "EEx_GetLastEngineError",
    "EEx_GetOpenFileList", "EEx_GetmfIDList", "EEx_GetVersion", "EEx_GetShowEditName", "EEx_SetShowEditName",
    "EEx_FreeEditSet", "EE_FreeEditSet", "EE_GetRecordPtr", "EEerr_GetEngineErrorMessage", "EEerr_ExportErrorList",
    "EEi_GetEngineErrorMessage", "EEi_ExportErrorList", "EEx_AllocRecord", "EE_AllocRecord", "EEx_FreeRecord",
    "EE_FreeRecord", "EEx_SetRecord", "EE_SetRecord", "EEx_UpdateRecord", "EE_UpdateRecord", "EEx_UpdateRecordEx",
    "EE_UpdateRecordEx", "EEx_RetrieveRecord", "EE_RetrieveRecord", "EEx_RecWritten", "EE_RecWritten",
    "EEx_RecWriteClear", "EE_RecWriteClear", "EEx_GetRecordLayoutCount", "EE_GetRecordLayoutCount",
    "EEx_GetRecordLayoutName", "EE_GetRecordLayoutName", "EEx_InitRecordLayout", "EE_InitRecordLayout",
    "EEx_InitAltRecordLayout", "EE_InitAltRecordLayout", "EEx_FreeRecordLayout", "EE_FreeRecordLayout",
    "EEx_RecordLayoutOptions", "EE_RecordLayoutOptions", "EEx_GetRecordLayoutInit", "EE_GetRecordLayoutInit",
    "EEx_GetRecordLayoutField", "EE_GetRecordLayoutField", "EEx_FieldHandle", "EE_FieldHandle",
    "EEx_FieldHandleByLocal", "EE_FieldHandleByLocal", "EEx_FieldName", "EE_FieldName", "EEx_LocalNumFromHnd",
    "EE_LocalNumFromHnd", "EEx_FieldOptions", "EE_FieldOptions", "EEx_UpdateField", "EE_UpdateField",
    "EEx_GetEditSetCount", "EE_GetEditSetCount", "EEx_GetEditSetName", "EE_GetEditSetName", "EEx_InitChoices",
    "EE_InitChoices", "EEx_InitFieldChoices", "EE_InitFieldChoices", "EEx_GetChoices", "EE_GetChoices",
    "EEx_FreeChoices", "EE_FreeChoices", "EEx_GetVar", "EE_GetVar", "EEx_GetVarIndex", "EE_GetVarIndex",
    "EEx_GetVarSize", "EE_GetVarSize", "EEx_SetVar", "EE_SetVar", "EEx_SetVarIndex", "EE_SetVarIndex",
};

struct Library {
    void* handle = dlopen(TRELKA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ~Library() {
        if (handle) dlclose(handle);
    }
    template <class F>
    F bind(const char* name) {
        return reinterpret_cast<F>(dlsym(handle, name));
    }
};

std::string writeSample() {
    auto path = std::filesystem::temp_directory_path() / ("trelka-host-" + std::to_string(getpid()) + ".rmf");
    trelka::testkit::sampleMetafile().write(path.string());
    return path.string();
}

}  // namespace

TEST(HostLoad, EveryExportIsBoundByNameAndNothingElseIsVisible) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    for (const char* name : kExports) EXPECT_NE(dlsym(lib.handle, name), nullptr) << name;
    for (const char* internal : {"EEi_Init", "EEi_FldAccess", "_ZN6trelka9TMetaFileD1Ev", "EEi_indexseek"})
        EXPECT_EQ(dlsym(lib.handle, internal), nullptr) << internal;
}

TEST(HostLoad, AHostSessionThroughBoundFunctions) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    auto init = lib.bind<int32_t (*)(const char*, char*)>("EE_Init");
    auto exit = lib.bind<int32_t (*)()>("EE_Exit");
    auto alloc = lib.bind<int32_t (*)(int32_t, int32_t*)>("EE_AllocRecord");
    auto bindLayout = lib.bind<int32_t (*)(int32_t, const char*)>("EE_InitRecordLayout");
    auto setRecord = lib.bind<int32_t (*)(int32_t, int32_t)>("EE_SetRecord");
    auto fieldHandle = lib.bind<int32_t (*)(const char*, const char*, const char*)>("EE_FieldHandle");
    auto updateField = lib.bind<int32_t (*)(int32_t, const char*, const char*)>("EE_UpdateField");
    auto retrieve = lib.bind<int32_t (*)(int32_t, char*)>("EE_RetrieveRecord");
    auto message = lib.bind<int32_t (*)(int32_t, char*, int32_t, char*, int32_t)>("EEerr_GetEngineErrorMessage");
    auto lastError = lib.bind<int32_t (*)(int32_t)>("EEx_GetLastEngineError");

    std::string path = writeSample();
    char version[8] = {};
    ASSERT_EQ(init(path.c_str(), version), 0);
    EXPECT_STREQ(version, "2.00");
    int32_t record = -1;
    ASSERT_EQ(alloc(104, &record), 0);
    ASSERT_EQ(setRecord(record, ' '), 0);
    ASSERT_EQ(bindLayout(record, "MAIN"), 0);
    int32_t date = fieldHandle("DATE6", "S", "MAIN");
    ASSERT_GE(date, 0);
    ASSERT_EQ(updateField(date, "072805", "D7"), 0);
    char buffer[104];
    ASSERT_EQ(retrieve(record, buffer), 0);
    EXPECT_EQ(std::string(buffer + 45, 10), "07/28/1905");
    EXPECT_EQ(bindLayout(record, "NOSUCH"), 602);
    EXPECT_EQ(lastError(0), 602);
    char text[128];
    ASSERT_EQ(message(602, text, 127, nullptr, 0), 0);
    EXPECT_STREQ(text, "bufrecfound == 0");
    EXPECT_EQ(exit(), 0);
    std::remove(path.c_str());
}

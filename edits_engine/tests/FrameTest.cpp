#include <gtest/gtest.h>

#include <vector>

#include "edits_engine/runs/TMetaFile.h"
#include "edits_engine/frame/Trelka32.h"
#include "edits_engine/tests/TestSupport.h"

using namespace trelka;
using trelka::tests::OpenInstance;
using trelka::tests::writeTemp;

namespace {
testkit::Bytes sample() {
    static testkit::Bytes bytes = testkit::sampleMetafile().build();
    return bytes;
}

int32_t initCode(const testkit::Bytes& image, const std::string& name, char* version = nullptr) {
    std::string path = writeTemp(name, image);
    int32_t id = 77;
    int32_t rc = EEx_Init(&id, path.c_str(), version, 0, nullptr);
    if (rc == 0)
        EEx_Exit(id);
    else
        EXPECT_EQ(id, -1);
    return rc;
}
}  // namespace

TEST(Frame, InitOpensAGoodMetafileAndReportsItsVersion) {
    char version[8] = "xxxxxxx";
    OpenInstance inst(sample());
    ASSERT_EQ(inst.rc(), 0);
    EXPECT_EQ(inst.id(), 0);
    EXPECT_STREQ(inst.version(), "2.00");
    EXPECT_EQ(EEx_GetLastEngineError(inst.id()), 0);
    (void)version;
}

TEST(Frame, InitRefusesBadMetafilesWithTheirCodes) {
    struct Case {
        const char* label;
        std::set<std::string> omit;
        std::string version;
        uint8_t directoryVersion;
        int32_t code;
    };
    const std::vector<Case> cases = {
        {"good", {}, "2.00", 245, 0},
        {"old version text", {}, "0.23", 245, 0},
        {"other version", {}, "1.00", 245, 703},
        {"directory not a directory", {}, "2.00", 3, 712},
        {"no edit sets", {"_re_edse.dbf"}, "2.00", 245, 704},
        {"no buffers", {"_re_buff.dbf"}, "2.00", 245, 705},
        {"no edits", {"_re_cedi.dbf"}, "2.00", 245, 707},
        {"no dictionary", {"_re_ddic.dbf"}, "2.00", 245, 708},
        {"no messages", {"_re_erms.dbf"}, "2.00", 245, 709},
        {"no edit sets and no buffers", {"_re_edse.dbf", "_re_buff.dbf"}, "2.00", 245, 704},
        {"no components", {"_re_comp.dbf"}, "2.00", 245, 0},
    };
    for (const auto& c : cases) {
        auto b = testkit::sampleMetafile();
        b.options().omit = c.omit;
        b.options().container.version = c.version;
        b.options().container.directoryVersion = c.directoryVersion;
        char version[8] = {};
        EXPECT_EQ(initCode(b.build(), "case.rmf", version), c.code) << c.label;
        if (c.code == 0) {
            EXPECT_STREQ(version, "2.00") << c.label;
        }
    }
    int32_t id = 5;
    EXPECT_EQ(EEx_Init(&id, "/nonexistent/folder/meta.rmf", nullptr, 0, nullptr), 710);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(EEx_Init(&id, nullptr, nullptr, 0, nullptr), 710);
    std::string longPath(300, 'a');
    EXPECT_EQ(EEx_Init(&id, longPath.c_str(), nullptr, 0, nullptr), 710);
    std::vector<int32_t> ids(25);
    EEx_GetmfIDList(ids.data(), 25);
    EXPECT_TRUE(std::all_of(ids.begin(), ids.end(), [](int32_t v) { return v == -1; }));
}

TEST(Frame, OddBlockAndMemoSizesStillOpen) {
    for (uint16_t block : {uint16_t(16), uint16_t(33), uint16_t(100), uint16_t(4096)}) {
        auto b = testkit::sampleMetafile();
        b.options().container.blockSize = block;
        b.options().memoBlockSize = uint16_t(block % 2 ? 37 : 128);
        OpenInstance inst(b.build(), "odd.rmf");
        ASSERT_EQ(inst.rc(), 0) << block;
        int32_t count = 0;
        EXPECT_EQ(EEx_GetRecordLayoutCount(inst.id(), &count), 0);
        EXPECT_EQ(count, 2);
        int32_t rec = -1;
        ASSERT_EQ(EEx_AllocRecord(inst.id(), 100, &rec), 0);
        EXPECT_EQ(EEx_InitRecordLayout(inst.id(), rec, "MAIN"), 0) << block;
        EXPECT_GE(EEx_FieldHandle(inst.id(), "SITE", "S", "MAIN"), 0) << block;
    }
}

TEST(Frame, SlotsAreReusedLowestFirstAndTheTableGrows) {
    std::string path = writeTemp("slots.rmf", sample());
    std::vector<int32_t> ids;
    for (int i = 0; i < 21; ++i) {
        int32_t id = -1;
        ASSERT_EQ(EEx_Init(&id, path.c_str(), nullptr, 0, nullptr), 0);
        ids.push_back(id);
        EXPECT_EQ(id, i);
    }
    EXPECT_EQ(EEx_Exit(1), 0);
    int32_t again = -1;
    EXPECT_EQ(EEx_Init(&again, path.c_str(), nullptr, 0, nullptr), 0);
    EXPECT_EQ(again, 1);
    std::vector<const char*> files(22, reinterpret_cast<const char*>(1));
    EXPECT_EQ(EEx_GetOpenFileList(files.data(), 22), 0);
    EXPECT_STREQ(files[20], path.c_str());
    EXPECT_EQ(files[21], nullptr);
    for (int32_t id : ids) EXPECT_EQ(EEx_Exit(id), 0);
    EXPECT_EQ(EEx_Exit(20), 0);  // an empty slot inside the table
    EXPECT_EQ(EEx_Exit(21), -2);
}

TEST(Frame, IdListShowsOpenSlotsOnly) {
    std::string path = writeTemp("ids.rmf", sample());
    int32_t a = -1, b = -1, c = -1, d = -1;
    EEx_Init(&a, path.c_str(), nullptr, 0, nullptr);
    EEx_Init(&b, path.c_str(), nullptr, 0, nullptr);
    EEx_Init(&c, path.c_str(), nullptr, 0, nullptr);
    EEx_Init(&d, path.c_str(), nullptr, 0, nullptr);
    EEx_Exit(1);
    EEx_Exit(2);
    std::vector<int32_t> list(25, 99);
    EXPECT_EQ(EEx_GetmfIDList(list.data(), 25), 0);
    std::vector<int32_t> expected(25, -1);
    expected[0] = 0;
    expected[3] = 3;
    EXPECT_EQ(list, expected);
    EEx_Exit(0);
    EEx_Exit(3);
}

TEST(Frame, EEInitWorksOnSlotZeroOnce) {
    std::string path = writeTemp("ee.rmf", sample());
    char version[8] = {};
    EXPECT_EQ(EE_Init(path.c_str(), version), 0);
    EXPECT_STREQ(version, "2.00");
    std::strcpy(version, "keep");
    EXPECT_EQ(EE_Init("/missing.rmf", version), 0);
    EXPECT_STREQ(version, "keep");
    int32_t count = 0;
    EXPECT_EQ(EE_GetRecordLayoutCount(&count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(EE_Exit(), 0);
    EXPECT_EQ(EE_GetRecordLayoutCount(&count), -2);
}

TEST(Frame, InvalidInstanceNumbersGiveMinusTwo) {
    OpenInstance inst(sample());
    int32_t count = 0, rec = 0;
    for (int32_t bad : {-1, 20, 5, 1000}) {
        EXPECT_EQ(EEx_GetRecordLayoutCount(bad, &count), -2) << bad;
        EXPECT_EQ(EEx_AllocRecord(bad, 10, &rec), -2) << bad;
        EXPECT_EQ(EEx_GetLastEngineError(bad), -2) << bad;
        EXPECT_EQ(EEx_SetShowEditName(bad, 'x'), -2) << bad;
    }
    EXPECT_EQ(EEx_Exit(-1), -2);
    // A null out argument is refused, not a crash.
    EXPECT_EQ(EEx_GetRecordLayoutCount(inst.id(), nullptr), -2);
}

TEST(Frame, VersionNeedsEightBytes) {
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(EEx_GetVersion(buf, 6), 37);
    EXPECT_EQ(buf[0], 'x');
    // Seven bytes cannot hold the seven characters and the NUL.
    EXPECT_EQ(EEx_GetVersion(buf, 7), 37);
    EXPECT_EQ(EEx_GetVersion(buf, 8), 0);
    EXPECT_STREQ(buf, "2.0.1.6");
    EXPECT_EQ(buf[8], 'x');
}

namespace {
void collect(intptr_t user, const char* text) { reinterpret_cast<std::vector<std::string>*>(user)->push_back(text); }
}  // namespace

TEST(Frame, InstanceSettingsAndNoOps) {
    OpenInstance inst(sample());
    char c = 'x';
    EXPECT_EQ(EEx_GetShowEditName(inst.id(), &c), 0);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(EEx_SetShowEditName(inst.id(), 0x17E), 0);
    EXPECT_EQ(EEx_GetShowEditName(inst.id(), &c), 0);
    EXPECT_EQ(c, '~');
    std::vector<std::string> got;
    EXPECT_EQ(EEx_SetEditsMessagesCallback(inst.id(), reinterpret_cast<intptr_t>(&got), collect), 0);
    EXPECT_EQ(EEx_FreeEditSet(inst.id(), 1234), 0);
    EXPECT_EQ(EE_FreeEditSet(5), 0);
    EXPECT_EQ(EE_GetRecordPtr(300), 0);
    EXPECT_EQ(EEx_FreeEditSet(-9, 0), 0);
}

TEST(Instance, FieldTableStartsWithTheBufferCountButAtLeastTwenty) {
    auto b = testkit::sampleMetafile();
    b.options().buffRecords = 5;
    TMetaFile small(b.build(), nullptr);
    EXPECT_EQ(small.layouts().fields().size(), 20u);
    for (const auto& f : small.layouts().fields()) EXPECT_EQ(f.localNumber, -1);
    b.options().buffRecords = 33;
    TMetaFile large(b.build(), nullptr);
    EXPECT_EQ(large.layouts().fields().size(), 33u);
    EXPECT_EQ(large.exit(), 0);
    EXPECT_FALSE(large.pool().created());
}

TEST(Instance, TwoInstancesKeepSeparateState) {
    OpenInstance a(sample(), "a.rmf");
    OpenInstance b(sample(), "b.rmf");
    int32_t ra = -1, rb = -1;
    ASSERT_EQ(EEx_AllocRecord(a.id(), 10, &ra), 0);
    ASSERT_EQ(EEx_AllocRecord(b.id(), 10, &rb), 0);
    EXPECT_EQ(ra, 0);
    EXPECT_EQ(rb, 0);
    EEx_UpdateRecord(a.id(), ra, "AAAAAAAAAA");
    EEx_UpdateRecord(b.id(), rb, "BB");
    char buf[10];
    EEx_RetrieveRecord(a.id(), ra, buf);
    EXPECT_EQ(std::string(buf, 10), "AAAAAAAAAA");
    EXPECT_EQ(EEx_InitRecordLayout(a.id(), ra, "NOSUCH"), 602);
    EXPECT_EQ(EEx_GetLastEngineError(a.id()), 602);
    EXPECT_EQ(EEx_GetLastEngineError(b.id()), 0);
    EXPECT_EQ(EEx_SetVar(a.id(), "X", "1"), 0);
    char value[80];
    EXPECT_EQ(EEx_GetVar(b.id(), "X", value), 1001);
}

TEST(Instance, ClosingFreesCachedEditSetsAndEveryPool) {
    TMetaFile m(sample(), nullptr);
    m.errors().beginCall();
    std::vector<int32_t> released;
    m.setEditSetReleaser([&](int32_t h) { released.push_back(h); });
    for (const char* name : {"A", "B", "C"}) {
        int32_t h = m.pool().allocMem(1, 10, false, 64);
        EXPECT_GT(h, 1);  // handle 1 is never an edit set: the directory takes it
        EXPECT_EQ(m.pool().handleType(h), 10);
        m.editSetCache()[name] = h;
    }
    m.pool().allocMem(100, 9, false, 8);
    EXPECT_EQ(m.exit(), 0);
    EXPECT_EQ(released.size(), 3u);
    EXPECT_TRUE(m.editSetCache().empty());
    EXPECT_FALSE(m.pool().created());
    EXPECT_FALSE(m.file().isOpen());
}

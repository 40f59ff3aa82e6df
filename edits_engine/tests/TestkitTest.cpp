// The test kit's own output, read back by hand from the container's byte layout.
#include <gtest/gtest.h>

#include <map>

#include "edits_engine/testkit/MetafileWriter.h"

namespace testkit = trelka::testkit;

namespace {
uint32_t le16(const testkit::Bytes& b, size_t at) { return b[at] | (uint32_t(b[at + 1]) << 8); }
uint32_t be16(const testkit::Bytes& b, size_t at) { return (uint32_t(b[at]) << 8) | b[at + 1]; }

struct Stored {
    size_t data = 0;
    int32_t count = 0, length = 0;
    long memo = 0, index = 0;
};

std::map<std::string, Stored> directory(const testkit::Bytes& b) {
    std::map<std::string, Stored> out;
    uint32_t header = le16(b, 512 + 8), recLength = le16(b, 512 + 10), count = le16(b, 512 + 4);
    size_t area = 512 + header + count * recLength + 1;
    uint32_t block = be16(b, area + 6);
    for (uint32_t i = 0; i < count; ++i) {
        std::string rec(reinterpret_cast<const char*>(&b[512 + header + i * 56]), 56);
        std::string name = rec.substr(1, 12);
        name.erase(name.find_last_not_of(' ') + 1);
        Stored s;
        s.count = std::stoi(rec.substr(14, 6));
        s.length = std::stoi(rec.substr(20, 6));
        long data = std::stol(rec.substr(26, 10));
        s.memo = std::stol(rec.substr(36, 10));
        s.index = std::stol(rec.substr(46, 10));
        s.data = data ? area + size_t(data) * block + 8 : 0;
        out[name] = s;
    }
    return out;
}
}  // namespace

TEST(Testkit, EngineTablesHaveTheFixedHeaderAndRecordLengths) {
    auto b = testkit::sampleMetafile().build();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[41]), 4), "2.00");
    EXPECT_EQ(b[512], 245);
    auto dir = directory(b);
    const std::map<std::string, std::pair<uint32_t, uint32_t>> fixed = {
        {"_RE_COMP.DBF", {225, 183}}, {"_RE_DDIC.DBF", {449, 173}},
        {"_RE_EDSE.DBF", {97, 61}},   {"_RE_CEDI.DBF", {225, 95}},
    };
    for (const auto& [name, lengths] : fixed) {
        ASSERT_TRUE(dir.count(name)) << name;
        size_t data = dir[name].data;
        EXPECT_EQ(le16(b, data + 8), lengths.first) << name;
        EXPECT_EQ(le16(b, data + 10), lengths.second) << name;
        EXPECT_EQ(uint32_t(dir[name].length), lengths.second) << name;
        EXPECT_EQ(b[data] & 7, 5) << name;
    }
    EXPECT_TRUE(dir.count("_RE_ERMS.DBF"));
    EXPECT_TRUE(dir.count("_RE_BUFF.DBF"));
    EXPECT_NE(dir["_RE_DDIC.DBF"].index, 0);
    EXPECT_NE(dir["_RE_COMP.DBF"].memo, 0);
    // The first dictionary record: S name at 0, local number as "%8ld" at 29.
    size_t first = dir["_RE_DDIC.DBF"].data + 450;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[first]), 7), "RECTYPE");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[first + 29]), 8), "      10");
    // The first component: "RL", the number in 4 characters, the name from 7.
    size_t comp = dir["_RE_COMP.DBF"].data + 226;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[comp]), 11), "RL   1 MAIN");
}

TEST(Testkit, OptionsLeaveTablesOutAndChangeSizes) {
    auto builder = testkit::sampleMetafile();
    builder.options().omit = {"_re_erms.dbf", "_re_comp.dbf"};
    builder.options().container.blockSize = 100;
    builder.options().container.version = "1.00";
    auto b = builder.build();
    auto dir = directory(b);
    EXPECT_FALSE(dir.count("_RE_ERMS.DBF"));
    EXPECT_FALSE(dir.count("_RE_COMP.DBF"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[41]), 4), "1.00");
    size_t area = 512 + le16(b, 520) + le16(b, 516) * 56 + 1;
    EXPECT_EQ(be16(b, area + 6), 100u);
}

TEST(Testkit, MemoBlocksStartPastTheMemoHeader) {
    testkit::MemoWriter memo(48);
    EXPECT_EQ(memo.add("hello"), 11);  // 512 / 48 rounded up
    EXPECT_EQ(memo.add(std::string(100, 'x')), 12);
    EXPECT_EQ(memo.add(""), 15);
    auto bytes = memo.bytes();
    EXPECT_EQ(be16(bytes, 6), 48u);
    EXPECT_EQ(bytes[11 * 48 + 7], 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[11 * 48 + 8]), 5), "hello");
}

TEST(Testkit, AddedStoredFilesReplaceGeneratedTables) {
    auto builder = testkit::sampleMetafile();
    testkit::DbfWriter cedi({{"NAME", 'C', 50}, {"MSG_NUM", 'C', 4}, {"LOGIC", 'C', 10}, {"DESCRIPT", 'C', 10},
                             {"HELP", 'C', 10}, {"FIELDS", 'C', 10}},
                            0xF5);
    cedi.addRecord({"EDIT ONE", "   1"});
    builder.addStoredFile({"_RE_CEDI.DBF", cedi.bytes(), {}, {}, 1, cedi.recordLength()});
    builder.addEditSet({"Third Set", "list", "component", {1, 2, 3}});
    auto b = builder.build();
    auto dir = directory(b);
    EXPECT_EQ(dir["_RE_CEDI.DBF"].count, 1);
    EXPECT_EQ(dir["_RE_CEDI.DBF"].index, 0);
    EXPECT_EQ(dir["_RE_EDSE.DBF"].count, 3);
    size_t comp = dir["_RE_COMP.DBF"].data + 226 + 4 * 183;  // two layouts, then the sets
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[comp]), 11), "ESThird Set");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[comp + 52]), 24), "       1       2       3");
}

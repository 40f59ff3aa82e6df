// Reading the container: positioned reads, the directory, table images and text files. The
// fixture here is laid out byte by byte from the format's description, not by the test kit.
#include <gtest/gtest.h>

#include <cstring>

#include "edits_engine/storage/MetaDirectory.h"
#include "edits_engine/storage/MetaFileStream.h"
#include "edits_engine/base/TextHelpers.h"

using namespace trelka;

namespace {

struct Image {
    std::vector<uint8_t> b;
    explicit Image(size_t n) : b(n, 0) {}
    void put(size_t at, const std::string& s) { std::memcpy(&b[at], s.data(), s.size()); }
    void put(size_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t v : bytes) b[at++] = v;
    }
};

// Header 0-511 (version at 41). Directory at 512: header length 257 (7 descriptors), three
// 56-byte records, end byte: block area at A = 512 + 257 + 168 + 1 = 938, block size 16.
// Block 1 (938 + 16 = 954): CODES.DBF, 116 bytes, data at 962:
//   header length 97 (2 fields: CODE C3, NAME C5), record length 9, 2 records at 1059.
// Block 9 (938 + 144 = 1082): LIST.ASC, 19 bytes at 1090.
// EMPTY.BIN has no data block.
std::vector<uint8_t> handMadeContainer() {
    Image m(1200);
    m.put(41, "2.00");
    m.put(512, {245});
    m.put(512 + 4, {3, 0, 0, 0});
    m.put(512 + 8, {0x01, 0x01});  // 257
    m.put(512 + 10, {56, 0});
    m.put(769, " CODES.DBF         2     9         1         0         0");
    m.put(825, " LIST.ASC          3    20         9         0         0");
    m.put(881, " EMPTY.BIN         0     0         0         0         0");
    m.put(937, {0x1A});
    m.put(938 + 6, {0x00, 0x10});
    m.put(954 + 4, {0, 0, 0, 116});
    size_t t = 962;
    m.put(t, {0x03});
    m.put(t + 4, {2, 0, 0, 0});
    m.put(t + 8, {97, 0});
    m.put(t + 10, {9, 0});
    m.put(t + 32, "CODE");
    m.put(t + 32 + 11, "C");
    m.put(t + 32 + 16, {3});
    m.put(t + 64, "NAME");
    m.put(t + 64 + 11, "C");
    m.put(t + 64 + 16, {5});
    m.put(t + 96, {0x0D});
    m.put(t + 97, " ABCAlpha*XYZOmega");
    m.put(t + 115, {0x1A});
    m.put(1082 + 4, {0, 0, 0, 19});
    m.put(1090, "one two\nthree\nlast");
    return m.b;
}

}  // namespace

TEST(MetaFileStream, PositionedReadsStayInsideTheFile) {
    MetaFileStream f;
    f.openMemory({'a', 'b', 'c', '\n', 'd', 'e'});
    char buf[8] = {};
    EXPECT_EQ(f.read(buf, 0, 5), 5u);  // size 0 reads nothing and succeeds
    EXPECT_EQ(f.tell(), 0);
    EXPECT_EQ(f.seek(2), 0);
    EXPECT_EQ(f.seek(1, 1), 0);
    EXPECT_EQ(f.tell(), 3);
    EXPECT_EQ(f.seek(7), 1);
    EXPECT_EQ(f.tell(), 3);
    EXPECT_EQ(f.seek(-1), 1);
    EXPECT_EQ(f.read(buf, 2, 2), 0u);  // short read
    EXPECT_EQ(f.tell(), 6);
    f.seek(0);
    std::string line;
    EXPECT_TRUE(f.readLine(line, 10));
    EXPECT_EQ(line, "abc");
    EXPECT_EQ(f.tell(), 4);
    EXPECT_FALSE(f.readLine(line, 10));  // the last line has no newline
    EXPECT_EQ(f.readByte(), -1);
}

TEST(MetaDirectory, ReadsEntriesAndFindsTablesByName) {
    MetaFileStream f;
    EngineErrorState errors;
    f.openMemory(handMadeContainer());
    MetaDirectory dir(f, errors);
    ASSERT_TRUE(dir.read());
    ASSERT_EQ(dir.entries().size(), 3u);
    EXPECT_EQ(dir.blockAreaStart(), 938u);
    EXPECT_EQ(dir.blockSize(), 16u);
    const DirectoryEntry* codes = dir.find("codes.dbf");
    ASSERT_NE(codes, nullptr);
    EXPECT_EQ(codes->dataPos, 962u);
    EXPECT_EQ(codes->storedLength, 116);
    EXPECT_EQ(codes->recordCount, 2);
    EXPECT_EQ(codes->recordLength, 9);
    EXPECT_EQ(dir.find("CODES.DBF.CODE"), codes);
    EXPECT_EQ(dir.find("codes.dbf.tag.more")->name, "CODES.DBF");
    EXPECT_EQ(dir.find("CODES"), nullptr);
    EXPECT_EQ(dir.find("EMPTY.BIN")->dataPos, 0u);
    EXPECT_FALSE(dir.openTable("EMPTY.BIN").has_value());
    EXPECT_FALSE(dir.openTable("MISSING.DBF").has_value());
}

TEST(MetaDirectory, OpensATableImageAndReadsEveryRecord) {
    MetaFileStream f;
    EngineErrorState errors;
    f.openMemory(handMadeContainer());
    MetaDirectory dir(f, errors);
    ASSERT_TRUE(dir.read());
    auto t = dir.openTable("codes.dbf");
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->kind, 1);
    EXPECT_EQ(t->name, "CODES.DBF");
    EXPECT_EQ(t->headerLength, 97);
    EXPECT_EQ(t->fieldCount, 2);
    EXPECT_EQ(t->imageSize, 97 + 18 + 1);
    EXPECT_EQ(t->recordStart, 1059u);
    ASSERT_EQ(t->fields.size(), 2u);
    EXPECT_EQ(t->fields[0].name, "CODE");
    EXPECT_EQ(t->fields[0].offset, 1);
    EXPECT_EQ(t->fields[1].offset, 4);
    EXPECT_EQ(t->fields[1].length, 5);
    EXPECT_EQ(*dir.readRecord(*t, false), "ABCAlpha");
    EXPECT_EQ(*dir.readRecord(*t, false), "XYZOmega");  // marked deleted, read all the same
    EXPECT_FALSE(dir.readRecord(*t, false).has_value());
}

TEST(MetaDirectory, TextFilesYieldLinesUpToTheRecordCount) {
    MetaFileStream f;
    EngineErrorState errors;
    f.openMemory(handMadeContainer());
    MetaDirectory dir(f, errors);
    ASSERT_TRUE(dir.read());
    auto t = dir.openTable("LIST.ASC");
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->kind, 2);
    EXPECT_EQ(*dir.readRecord(*t, false), "one two");
    EXPECT_EQ(*dir.readRecord(*t, false), "three");
    EXPECT_FALSE(dir.readRecord(*t, false).has_value());  // "last" has no newline
}

TEST(MetaDirectory, TableVersionBytesAndCorruptDirectories) {
    for (uint8_t version : {uint8_t(3), uint8_t(131), uint8_t(0xF5), uint8_t(48)}) {
        auto bytes = handMadeContainer();
        bytes[962] = version;
        MetaFileStream f;
        EngineErrorState errors;
        f.openMemory(bytes);
        MetaDirectory dir(f, errors);
        ASSERT_TRUE(dir.read());
        EXPECT_EQ(dir.openTable("CODES.DBF").has_value(), version != 48) << int(version);
    }
    auto bytes = handMadeContainer();
    bytes[512] = 3;
    MetaFileStream f;
    EngineErrorState errors;
    f.openMemory(bytes);
    MetaDirectory dir(f, errors);
    EXPECT_FALSE(dir.read());
    bytes = handMadeContainer();
    bytes.resize(900);  // cut inside the directory's records
    f.openMemory(bytes);
    EXPECT_FALSE(dir.read());
}

TEST(TextHelpers, NumberTextsAndCopies) {
    EXPECT_EQ(numberAt("   42xyz", 8), 42);
    EXPECT_EQ(numberAt("  -17", 5), -17);
    EXPECT_EQ(numberAt("12345", 3), 123);
    EXPECT_EQ(numberAt("abc", 3), 0);
    EXPECT_EQ(numberAt("99999999999999999999", 20), INT32_MAX);
    EXPECT_EQ(numberAt("-99999999999999999999", 21), INT32_MIN);
    EXPECT_EQ(copyText("hello world   ", 6, 0), "world");
    EXPECT_EQ(copyText("abc", 5, 2), "");
    EXPECT_EQ(copyText("abcdef", 1, 2), "bc");
    EXPECT_EQ(trimRight("x \r\n "), "x");
    EXPECT_EQ(tableKind("A.DBF"), 1);
    EXPECT_EQ(tableKind("a.asc"), 2);
    EXPECT_EQ(tableKind("A.BIN"), 3);
    EXPECT_EQ(tableKind("A.TXT"), 0);
}

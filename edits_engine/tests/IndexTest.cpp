#include <gtest/gtest.h>

#include <cstring>

#include "edits_engine/runs/TMetaFile.h"
#include "edits_engine/storage/IndexSearch.h"
#include "edits_engine/testkit/MetafileWriter.h"

using namespace trelka;

namespace {

// An index image searched on its own: the stream starts at the image.
struct Searcher {
    MetaFileStream file;
    EngineErrorState errors;
    MetaDirectory directory{file, errors};
    IndexSearch index{file, directory, errors};
    explicit Searcher(std::vector<uint8_t> image) { file.openMemory(std::move(image)); }
    int32_t seek(const std::string& tag, const std::string& key, int32_t mode) {
        errors.beginCall();
        file.seek(0);
        return index.seek(tag, key, mode);
    }
    std::vector<int32_t> skip(int32_t direction, int32_t count, int32_t* status = nullptr, bool check = false) {
        std::vector<int32_t> list(size_t(count) + 1, 99);
        int32_t found = 0;
        int32_t st = index.skip(direction, list.data(), count, found, check);
        if (status) *status = st;
        EXPECT_EQ(list[size_t(count)], 99);  // nothing written past count
        for (int32_t i = found; i < count; ++i) EXPECT_EQ(list[size_t(i)], -1);
        list.resize(size_t(found));
        return list;
    }
};

// A compact leaf written by hand: keys "ABC" (record 1), "ABD" (2, two bytes shared with the
// key before) and "B" (3, two trailing NULs), key length 3.
std::vector<uint8_t> handLeaf(int width) {
    std::vector<uint8_t> n(512, 0);
    n[0] = 3;           // leaf and root
    n[2] = 3;           // three keys
    std::memset(&n[4], 0xFF, 8);
    if (width == 4) {
        const uint8_t head[] = {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 16, 8, 8, 4};
        std::memcpy(&n[14], head, sizeof head);
        const uint8_t entries[] = {1, 0, 0, 0, /**/ 2, 0, 2, 0, /**/ 3, 0, 0, 2};
        std::memcpy(&n[24], entries, sizeof entries);
    } else {
        const uint8_t head[] = {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 24, 8, 8, 5};
        std::memcpy(&n[14], head, sizeof head);
        const uint8_t entries[] = {1, 0, 0, 0, 0, /**/ 2, 0, 0, 2, 0, /**/ 3, 0, 0, 0, 2};
        std::memcpy(&n[24], entries, sizeof entries);
    }
    std::memcpy(&n[509], "ABC", 3);
    n[508] = 'D';
    n[507] = 'B';
    return n;
}

// A compact (single) index: 1024-byte header, the leaf at 1024.
std::vector<uint8_t> handCompact(int width) {
    std::vector<uint8_t> image(1024, 0);
    image[1] = 0x04;  // root 1024
    image[12] = 3;    // key length
    image[14] = 0x20;
    auto leaf = handLeaf(width);
    image.insert(image.end(), leaf.begin(), leaf.end());
    return image;
}

// A compound index by hand: header (root 1024), tag directory leaf at 1024 with the one key
// "LETTERS" (seven new bytes, three trailing NULs, record 1536), the tag's header at 1536
// (root 2560, key length 3) and the leaf above at 2560.
std::vector<uint8_t> handCompound() {
    std::vector<uint8_t> image(2560, 0);
    image[1] = 0x04;
    image[12] = 10;
    image[14] = 0x60;
    uint8_t* d = &image[1024];
    d[0] = 3;
    d[2] = 1;
    std::memset(d + 4, 0xFF, 8);
    const uint8_t head[] = {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 16, 8, 8, 4};
    std::memcpy(d + 14, head, sizeof head);
    const uint8_t entry[] = {0x00, 0x06, 0, 3};  // record 1536, no shared bytes, 3 trailing
    std::memcpy(d + 24, entry, 4);
    std::memcpy(d + 505, "LETTERS", 7);
    image[1536 + 1] = 0x0A;  // root 2560
    image[1536 + 12] = 3;
    auto leaf = handLeaf(4);
    image.insert(image.end(), leaf.begin(), leaf.end());
    return image;
}

}  // namespace

TEST(IndexSearchByHand, DecodesBothEntryWidthsInEveryMode) {
    for (int width : {4, 5}) {
        Searcher s(handCompact(width));
        EXPECT_EQ(s.seek("", "ABD", SeekExact), 2) << width;
        EXPECT_EQ(s.seek("", "B", SeekExact), 3) << width;
        EXPECT_EQ(s.seek("", "ABE", SeekExact), -1) << width;
        EXPECT_EQ(s.seek("", "AB", SeekPrefix), 1) << width;
        EXPECT_EQ(s.seek("", "AB", SeekNotBelow), 1) << width;
        EXPECT_EQ(s.seek("", "ABZ", SeekNotBelow), 3) << width;
        EXPECT_EQ(s.seek("", "ABZ", SeekNotAbove), 2) << width;
        EXPECT_EQ(s.seek("", "ABD", SeekNotAbove), 2) << width;
        EXPECT_EQ(s.seek("", "A", SeekNotAbove), -2) << width;
        EXPECT_EQ(s.seek("", "C", SeekNotAbove), 3) << width;
    }
}

TEST(IndexSearchByHand, CompoundIndexFindsItsTag) {
    Searcher s(handCompound());
    EXPECT_EQ(s.seek("LETTERS", "ABC", SeekExact), 1);
    EXPECT_EQ(s.seek("LETTERS", "B", SeekExact), 3);
    EXPECT_EQ(s.seek("NUMBERS", "B", SeekExact), -2);
    EXPECT_EQ(s.seek("letters", "B", SeekExact), -2);
}

TEST(IndexSearchByHand, SkipsTurnWithoutRepeatingTheTurningKey) {
    Searcher s(handCompact(4));
    EXPECT_EQ(s.seek("", "ABC", SeekExact), 1);
    int32_t st = 0;
    EXPECT_EQ(s.skip(1, 5, &st), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(st, IndexSearch::kEnd);
    // After the end was reached, turning back starts with the last key.
    EXPECT_EQ(s.skip(-1, 2, &st), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(st, 0);
    EXPECT_EQ(s.skip(-1, 2, &st), (std::vector<int32_t>{1}));
    EXPECT_EQ(st, IndexSearch::kStart);
    EXPECT_EQ(s.skip(1, 1, &st), (std::vector<int32_t>{1}));
    s.index.cleanup();
    EXPECT_EQ(s.index.skip(1, nullptr, 0, st, false), IndexSearch::kNoSearch);
}

TEST(IndexSearchByHand, CorruptNodesFailWithTheSearchCode) {
    auto image = handCompact(4);
    image[1024 + 2] = 200;  // 200 entries cannot fit a node
    Searcher s(image);
    EXPECT_THROW(s.seek("", "ABC", SeekExact), EngineFailure);
    EXPECT_EQ(s.errors.lastError(), 472);
    image = handCompact(4);
    image[1024 + 20] = 8;  // record bits below 16 with wide entries
    image[1024 + 23] = 6;
    Searcher t(image);
    EXPECT_THROW(t.seek("", "ABC", SeekExact), EngineFailure);
    image = handCompact(4);
    image.resize(1300);  // the leaf is cut short
    Searcher u(image);
    EXPECT_THROW(u.seek("", "ABC", SeekExact), EngineFailure);
}

// Trees written by the test kit --------------------------------------------------------------------

namespace {
struct TreeShape {
    const char* label;
    testkit::LeafFormat leaf;
    int keysPerLeaf;
    int keysPerInterior;
};

std::vector<uint8_t> codeIndex(const TreeShape& shape, uint8_t options = 0, bool circularLeaves = false) {
    testkit::IndexTag tag;
    tag.name = "CODE";
    tag.keyLength = 4;
    tag.leaf = shape.leaf;
    tag.keysPerLeaf = shape.keysPerLeaf;
    tag.keysPerInterior = shape.keysPerInterior;
    tag.circularLeaves = circularLeaves;
    for (int i = 0; i < 57; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "C%03d", i * 2);
        tag.keys.push_back({code, i + 1});
    }
    testkit::IndexTag names = tag;
    names.name = "NAME";
    names.keyLength = 12;
    for (auto& k : names.keys) k.key = "Site " + k.key.substr(1);
    if (options) return testkit::IndexWriter::single(tag, options);
    return testkit::IndexWriter::compound({names, tag});
}

const TreeShape kShapes[] = {
    {"one leaf, 4-byte entries", {4, 16, 8, 8, true}, 0, 0},
    {"one leaf, 3-byte entries", {3, 12, 6, 6, true}, 0, 0},
    {"leaves of 4 under one interior node", {4, 16, 8, 8, true}, 4, 0},
    {"three interior levels, 5-byte entries", {5, 24, 8, 8, true}, 4, 3},
    {"two levels, 6-byte entries, no prefix compression", {6, 32, 8, 8, false}, 5, 20},
};
}  // namespace

TEST(IndexSearchTrees, EverySeekModeOnEveryShape) {
    for (const auto& shape : kShapes) {
        Searcher s(codeIndex(shape));
        SCOPED_TRACE(shape.label);
        EXPECT_EQ(s.seek("CODE", "C010", SeekExact), 6);
        EXPECT_EQ(s.seek("CODE", "C000", SeekExact), 1);
        EXPECT_EQ(s.seek("CODE", "C112", SeekExact), 57);
        EXPECT_EQ(s.seek("CODE", "C011", SeekExact), -1);
        EXPECT_EQ(s.seek("CODE", "C2", SeekExact), -1);
        EXPECT_EQ(s.seek("CODE", "C05", SeekPrefix), 26);
        EXPECT_EQ(s.seek("CODE", "C", SeekPrefix), 1);
        EXPECT_EQ(s.seek("CODE", "D", SeekPrefix), -1);
        EXPECT_EQ(s.seek("CODE", "C011", SeekNotBelow), 7);
        EXPECT_EQ(s.seek("CODE", "C113", SeekNotBelow), -1);
        EXPECT_EQ(s.seek("CODE", "C011", SeekNotAbove), 6);
        EXPECT_EQ(s.seek("CODE", "C040", SeekNotAbove), 21);
        EXPECT_EQ(s.seek("CODE", "C039", SeekNotAbove), 20);
        EXPECT_EQ(s.seek("CODE", "B999", SeekNotAbove), -2);
        EXPECT_EQ(s.seek("CODE", "Z", SeekNotAbove), 57);
        EXPECT_EQ(s.seek("NAME", "Site 010", SeekExact), 6);
        EXPECT_EQ(s.seek("NAME", "Site 1", SeekPrefix), 51);
        EXPECT_EQ(s.seek("OTHER", "C010", SeekExact), -2);
    }
}

TEST(IndexSearchTrees, SkipsWalkTheLeavesInBothDirections) {
    for (const auto& shape : kShapes) {
        Searcher s(codeIndex(shape));
        SCOPED_TRACE(shape.label);
        ASSERT_EQ(s.seek("CODE", "", SeekPrefix), 1);
        auto all = s.skip(1, 100);
        ASSERT_EQ(all.size(), 56u);
        for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], int32_t(i + 2));

        ASSERT_EQ(s.seek("CODE", "C010", SeekExact), 6);
        EXPECT_EQ(s.skip(1, 3), (std::vector<int32_t>{7, 8, 9}));
        EXPECT_EQ(s.skip(-1, 2), (std::vector<int32_t>{7, 8}));  // reversed into key order
        EXPECT_EQ(s.skip(0, 2), (std::vector<int32_t>{6, 5}));   // direction 0: not reversed

        int32_t st = 0;
        ASSERT_EQ(s.seek("CODE", "C01", SeekPrefix), 6);
        EXPECT_EQ(s.skip(1, 10, &st, true), (std::vector<int32_t>{7, 8, 9, 10}));
        EXPECT_EQ(st, IndexSearch::kEnd);
        ASSERT_EQ(s.seek("CODE", "C110", SeekExact), 56);
        EXPECT_EQ(s.skip(1, 5, &st), (std::vector<int32_t>{57}));
        EXPECT_EQ(st, IndexSearch::kEnd);
        ASSERT_EQ(s.seek("CODE", "C004", SeekExact), 3);
        EXPECT_EQ(s.skip(-1, 5, &st), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(st, IndexSearch::kStart);
    }
}

TEST(IndexSearchTrees, LeavesLinkedInACircleFailTheWalkInEitherDirection) {
    for (const auto& shape : kShapes) {
        SCOPED_TRACE(shape.label);
        Searcher s(codeIndex(shape, 0, true));
        ASSERT_EQ(s.seek("CODE", "", SeekPrefix), 1);
        EXPECT_THROW(s.skip(1, 100), EngineFailure);
        EXPECT_EQ(s.errors.lastError(), 472);
        ASSERT_EQ(s.seek("CODE", "C010", SeekExact), 6);
        EXPECT_THROW(s.skip(-1, 100), EngineFailure);
        // Walks that turn revisit leaves legitimately: up to the last leaf, back to the first.
        ASSERT_EQ(s.seek("CODE", "", SeekPrefix), 1);
        EXPECT_EQ(s.skip(1, 56).size(), 56u);
        EXPECT_EQ(s.skip(-1, 56).size(), 56u);
        EXPECT_EQ(s.skip(1, 56).size(), 56u);
    }
}

TEST(IndexSearchTrees, CompactAndNeitherOptions) {
    Searcher compact(codeIndex(kShapes[3], 0x20));
    EXPECT_EQ(compact.seek("", "C100", SeekExact), 51);
    Searcher neither(codeIndex(kShapes[3], 0x01));
    EXPECT_EQ(neither.seek("", "C100", SeekExact), -1);
    EXPECT_EQ(neither.seek("", "C100", SeekNotAbove), -1);
}

// Lookups through the instance ---------------------------------------------------------------------

namespace {
testkit::MetafileBuilder lookupMetafile() {
    auto b = testkit::sampleMetafile();
    testkit::DbfWriter odd({{"CODE", 'C', 2}, {"TEXT", 'C', 6}});
    odd.addRecord({"AA", "first"});
    odd.addRecord({"BB", "second"});
    testkit::IndexTag tag{"CODE", 2, {{"XX", 2}}, 0, 0, {}};
    testkit::StoredFile f{"ODD.DBF", odd.bytes(), {}, testkit::IndexWriter::compound({tag}), 2, odd.recordLength()};
    b.addStoredFile(f);
    return b;
}
}  // namespace

TEST(CodeLookup, StrLookUpByTagByColumnAndInTextFiles) {
    TMetaFile m(lookupMetafile().build(), nullptr);
    IndexSearch& ix = m.index();
    m.errors().beginCall();
    m.file().seek(123);
    auto rec = ix.strLookUp("   5", "_RE_ERMS.DBF.NUM", 1, 0, SeekExact);
    ASSERT_TRUE(rec.has_value());
    EXPECT_EQ(*rec, "   5Message 5");
    EXPECT_EQ(m.file().tell(), 123);  // the position is restored
    EXPECT_FALSE(ix.active());        // and the search state cleaned up
    EXPECT_EQ(ix.strLookUp("C010   ", "SITES.DBF.CODE", 1, 0, SeekExact), "C010Site 10             2");
    EXPECT_EQ(ix.strLookUp("C01", "sites.dbf.CODE", 1, 0, SeekPrefix), "C010Site 10             2");
    EXPECT_FALSE(ix.strLookUp("C01", "SITES.DBF.code", 1, 0, SeekPrefix).has_value());  // tags keep their case
    EXPECT_FALSE(ix.strLookUp("C011", "SITES.DBF.CODE", 1, 0, SeekExact).has_value());
    EXPECT_FALSE(ix.strLookUp("C010", "SITES.DBF.NOTAG", 1, 0, SeekExact).has_value());
    EXPECT_FALSE(ix.strLookUp("C010", "NOPE.DBF.CODE", 1, 0, SeekExact).has_value());
    // Without a tag part the records are compared from a start column.
    EXPECT_EQ(ix.strLookUp("Site 12", "SITES.DBF", 5, 20, SeekExact), "C012Site 12             0");
    EXPECT_FALSE(ix.strLookUp("site 12", "SITES.DBF", 5, 20, SeekExact).has_value());
    // The index decides: its key "XX" points at record 2 whatever that record holds.
    EXPECT_EQ(ix.strLookUp("XX", "ODD.DBF.CODE", 1, 0, SeekExact), "BBsecond");
    // Text files: the first word of each line; leading blanks skipped; a delimiter.
    EXPECT_EQ(ix.strLookUp("BETA", "NOTES.ASC", 1, 0, SeekExact), "BETA second line");
    EXPECT_EQ(ix.strLookUp("GAMMA", "NOTES.ASC", 1, 0, SeekExact), "GAMMA indented");
    EXPECT_EQ(ix.strLookUp("DELTA", "NOTES.ASC", 1, -';', SeekExact), "DELTA;semi");
    EXPECT_FALSE(ix.strLookUp("LAST", "NOTES.ASC", 1, 0, SeekExact).has_value());
    EXPECT_FALSE(ix.strLookUp("x", "TABLE.BIN", 1, 0, SeekExact).has_value());
}

TEST(CodeLookup, QualifiedLookupGivesTheRecordPosition) {
    TMetaFile m(lookupMetafile().build(), nullptr);
    m.errors().beginCall();
    int64_t pos = m.index().lookUpQualified("C010", "SITES.DBF.CODE", SeekExact);
    ASSERT_GT(pos, 0);
    char code[5] = {};
    ASSERT_TRUE(m.file().readAt(uint32_t(pos), code, 4));
    EXPECT_STREQ(code, "C010");
    EXPECT_EQ(m.index().lookUpQualified("C011", "SITES.DBF.CODE", SeekExact), -1);
    EXPECT_EQ(m.index().lookUpQualified("C010", "SITES.DBF", SeekExact), -1);
    EXPECT_EQ(m.index().lookUpQualified("C010", "NONE.DBF.CODE", SeekExact), 0);
    EXPECT_EQ(m.index().lookUpQualified("x", "NOTES.ASC.X", SeekExact), 0);
    EXPECT_FALSE(m.index().active());
}

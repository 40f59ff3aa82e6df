#pragma once
// Writes edits metafiles for tests and benchmarks: the 512-byte file header, the directory
// table, the block area with table images, memo images and compound compact indexes.
// It shares no code with the engine, so that a misreading on one side shows up as a failure.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace trelka::testkit {

using Bytes = std::vector<uint8_t>;

struct DbfField {
    std::string name;
    char type = 'C';
    int length = 1;
    int decimals = 0;
};

// A dBASE/FoxPro-style table image: 32-byte header, field descriptors, terminator, records,
// end byte.
class DbfWriter {
public:
    explicit DbfWriter(std::vector<DbfField> fields, uint8_t version = 0x03);
    // One value per field, padded with blanks (or cut) to the field's length.
    void addRecord(const std::vector<std::string>& values, bool deleted = false);
    // The record's bytes after its deletion mark, padded with blanks (or cut) to fit.
    void addRaw(const std::string& afterMark, bool deleted = false);
    int headerLength() const { return 32 + 32 * static_cast<int>(fields_.size()) + 1; }
    int recordLength() const;
    int recordCount() const { return static_cast<int>(records_.size()); }
    const std::vector<DbfField>& fields() const { return fields_; }
    Bytes bytes() const;

private:
    std::vector<DbfField> fields_;
    uint8_t version_;
    std::vector<std::string> records_;  // whole records with their deletion mark
};

// A memo image: 512-byte header (block size at bytes 6 and 7, big-endian), then memos in
// blocks of the block size, each with an 8-byte header (length at bytes 4 to 7, big-endian).
class MemoWriter {
public:
    explicit MemoWriter(uint16_t blockSize = 64);
    int32_t add(const std::string& text);  // the memo's block number
    Bytes bytes() const;
    bool empty() const { return count_ == 0; }

private:
    uint16_t blockSize_;
    Bytes image_;
    int count_ = 0;
};

// How leaf entries are packed: entry width W and the bit counts of record number, duplicate
// count and trailing count.
struct LeafFormat {
    int width = 4;
    int recordBits = 16;
    int duplicateBits = 8;
    int trailingBits = 8;
    bool compress = true;  // duplicate-prefix compression
};

struct IndexKey {
    std::string key;  // NUL-padded to the key length
    int32_t record = 0;
};

struct IndexTag {
    std::string name;
    int keyLength = 8;
    std::vector<IndexKey> keys;  // sorted by the writer
    int keysPerLeaf = 0;         // 0: as many as fit
    int keysPerInterior = 0;     // 0: as many as fit
    LeafFormat leaf;
    bool circularLeaves = false;  // a damaged index: the last leaf links on to the first
};

// Index images: compound (tag directory + one tree per tag) or a single compact tree.
class IndexWriter {
public:
    static Bytes compound(const std::vector<IndexTag>& tags, const LeafFormat& directoryFormat = {});
    // options: 0x20 compact; 0 gives an index that is neither compact nor compound.
    static Bytes single(const IndexTag& tag, uint8_t options = 0x20);
};

struct StoredFile {
    std::string name;  // upper case, at most 12 characters
    Bytes data;
    Bytes memo;
    Bytes index;
    int32_t recordCount = 0;
    int32_t recordLength = 0;
};

// Lays stored files out in a metafile container.
struct ContainerOptions {
    std::string version = "2.00";
    uint16_t blockSize = 512;
    uint8_t directoryVersion = 245;
};
Bytes buildContainer(const std::vector<StoredFile>& files, const ContainerOptions& options);

// The engine's tables, from a small description of fields, layouts, edit sets and messages.
struct DictField {
    int32_t localNumber = 0;
    std::string nameS, nameL, nameT;
    std::string choice;  // choice definition, for example "CODES.DBF.CODE"
};

struct LayoutItem {
    int32_t localNumber = 0;
    std::string type = "C";  // type letter, then the date form for dates ("D1")
    int32_t start = 1;
    int32_t length = 1;
    char flag = ' ';
    int32_t ddicRecord = 0;    // 0: the record of the field with that local number
    int32_t layoutNumber = 0;  // 0: the layout's own number
};

struct Layout {
    int32_t number = 1;
    std::string name;
    std::vector<LayoutItem> items;
};

class MetafileBuilder {
public:
    struct Options {
        ContainerOptions container;
        uint16_t memoBlockSize = 64;
        std::set<std::string> omit;  // lower-case table names left out
        LeafFormat leaf;
        int keysPerLeaf = 0;
        int keysPerInterior = 0;
        bool circularLeaves = false;  // every index tag's leaves link in a circle
        int32_t buffRecords = -1;  // -1: one per dictionary field
    };

    Options& options() { return options_; }
    void addField(DictField field) { fields_.push_back(std::move(field)); }
    void addLayout(Layout layout) { layouts_.push_back(std::move(layout)); }
    // An edit set: its "_re_edse.dbf" record with the memo `editList`, and its "ES" component
    // with the memo `component` and three numbers (written as 8-character number texts).
    struct EditSet {
        std::string name;
        std::string editList;
        std::string component;
        int32_t numbers[3] = {0, 0, 0};
    };
    void addEditSet(const std::string& name, const std::string& editList = {}) {
        editSets_.push_back({name, editList, editList, {0, 0, 0}});
    }
    void addEditSet(EditSet set) { editSets_.push_back(std::move(set)); }
    void addMessage(int32_t number, const std::string& text) { messages_[number] = text; }
    // An edit: its record in "_re_cedi.dbf" (records in the order added) with its memos.
    struct Edit {
        std::string name;
        int32_t message = 0;
        std::vector<int32_t> fields;  // local field numbers, in the edit's order
        std::string logic;            // the stored (compiled) logic
        std::string description;
        std::string help;
    };
    void addEdit(Edit edit) { edits_.push_back(std::move(edit)); }
    // An edit set of edits added with addEdit, named in the set's order: its edit list, its
    // compiled edits and its buffer sizes. logicBuffer < 0 gives room for all of its logic.
    void addEditSetOf(const std::string& name, const std::vector<std::string>& editNames, int32_t logicBuffer = -1);
    // A further stored file; one named like a generated table ("_RE_CEDI.DBF") replaces it.
    void addStoredFile(StoredFile file) { extra_.push_back(std::move(file)); }

    // A code table NAME.DBF with the given columns and rows and a compound index with one
    // tag per entry of `tags` (tag name to column number from 0).
    void addCodeTable(const std::string& name, const std::vector<DbfField>& columns,
                      const std::vector<std::vector<std::string>>& rows,
                      const std::map<std::string, int>& tags);

    std::vector<StoredFile> storedFiles() const;
    Bytes build() const;
    void write(const std::string& path) const;

private:
    Options options_;
    std::vector<DictField> fields_;
    std::vector<Layout> layouts_;
    std::vector<EditSet> editSets_;
    std::map<int32_t, std::string> messages_;
    std::vector<StoredFile> extra_;
    std::vector<Edit> edits_;
};

// A small metafile used by many tests: a dictionary of fields of every type, a main layout
// "MAIN", an alternate layout "ALT", two edit sets, messages and a code table "SITES.DBF".
MetafileBuilder sampleMetafile();

// Text helpers.
std::string pad(const std::string& text, size_t width, char fill = ' ');
std::string right(const std::string& text, size_t width);
std::string number(int64_t value, size_t width);  // right-aligned decimal

}  // namespace trelka::testkit

#pragma once
// The metafile's directory of stored files and the embedded tables (table images, memo images)
// that live in its block area.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "edits_engine/base/EngineErrors.h"
#include "edits_engine/storage/MetaFileStream.h"

namespace trelka {

struct DirectoryEntry {
    std::string name;          // trimmed, as stored (upper case)
    int32_t recordLength = 0;
    uint32_t dataPos = 0;      // first byte of the stored file; 0: none
    int32_t storedLength = 0;  // from the data block's header
    int32_t recordCount = 0;
    uint32_t memoPos = 0;      // start of the memo image; 0: none
    uint32_t indexPos = 0;     // start of the index image; 0: none
    int32_t memoBlockSize = 0;
};

struct TableField {
    std::string name;  // at most 11 characters
    char type = 'C';
    int32_t length = 0;
    int32_t decimals = 0;
    int32_t offset = 0;  // from 1: the first byte after the deletion mark
};

// An open embedded stored file (EEi_OpenMetaTable).
struct OpenTable {
    std::string name;   // first 12 characters of the stored name, upper case
    int kind = 0;       // 1 table, 2 text file, 3 binary, 0 other
    uint32_t recordStart = 0;
    int32_t recordsRead = 0;
    uint8_t version = 0;
    uint8_t flags = 0;
    int32_t recordCount = 0;
    uint32_t indexPos = 0;
    int32_t headerLength = 0;
    int32_t recordLength = 0;
    int32_t fieldCount = 0;
    int32_t imageSize = 0;
    std::vector<TableField> fields;

    const TableField* field(std::string_view fieldName) const;  // ignoring case, first 11 characters
};

// Stored table names the engine requires.
inline constexpr const char* kCompTable = "_re_comp.dbf";
inline constexpr const char* kDdicTable = "_re_ddic.dbf";
inline constexpr const char* kEdseTable = "_re_edse.dbf";
inline constexpr const char* kCediTable = "_re_cedi.dbf";
inline constexpr const char* kErmsTable = "_re_erms.dbf";
inline constexpr const char* kBuffTable = "_re_buff.dbf";

// Offsets, from a table image's start, of the first byte after the first record's deletion
// mark, and record lengths, of the tables read at fixed positions.
inline constexpr uint32_t kCompFirst = 226, kCompStride = 183;
inline constexpr uint32_t kDdicFirst = 450, kDdicStride = 173;
inline constexpr uint32_t kEdseFirst = 98, kEdseStride = 61;
inline constexpr uint32_t kCediFirst = 226, kCediStride = 95;

class MetaDirectory {
public:
    MetaDirectory(MetaFileStream& file, EngineErrorState& errors) : file_(file), errors_(errors) {}

    // EEi_ReadDirectory: false when the directory table cannot be opened or read.
    bool read();
    bool isRead() const { return read_; }
    const std::vector<DirectoryEntry>& entries() const { return entries_; }
    uint32_t blockAreaStart() const { return blockArea_; }
    uint32_t blockSize() const { return blockSize_; }

    // EEi_locMetaTbl: a column or tag part after a second dot is ignored.
    const DirectoryEntry* find(std::string_view name) const;
    // EEi_OpenMetaTable: the descriptor, or none; leaves the file at the first record.
    std::optional<OpenTable> openTable(std::string_view name);
    // EEi_Tblreadrec: the next record (bytes after the deletion mark, or a text line).
    std::optional<std::string> readRecord(OpenTable& table, bool keep);

    // The text of memo block `block` of a memo image; none when it lies outside the file.
    std::optional<std::string> memoText(const DirectoryEntry& entry, int32_t block) const;
    // Position of the text of memo block `block` (memo position + block * size + 8).
    uint32_t memoTextPos(const DirectoryEntry& entry, int32_t block) const;

private:
    bool readTableHeader(OpenTable& table, bool directory);

    MetaFileStream& file_;
    EngineErrorState& errors_;
    std::vector<DirectoryEntry> entries_;
    bool read_ = false;
    uint32_t blockArea_ = 0;
    uint32_t blockSize_ = 0;
};

}  // namespace trelka

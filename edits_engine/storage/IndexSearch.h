#pragma once
// Search of the compact (and compound) B-tree indexes that embedded tables carry, and the
// code lookups built on it: a key found through a named tag, or a record found by scanning.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "edits_engine/base/EngineErrors.h"
#include "edits_engine/storage/MetaDirectory.h"
#include "edits_engine/storage/MetaFileStream.h"

namespace trelka {

enum SeekMode : int32_t { SeekExact = 0, SeekPrefix = 1, SeekNotBelow = 2, SeekNotAbove = 3 };

class IndexSearch {
public:
    static constexpr int32_t kNoKey = -1, kNoTag = -2;
    static constexpr int32_t kStart = -2, kEnd = -3, kNoSearch = -4;

    IndexSearch(MetaFileStream& file, MetaDirectory& directory, EngineErrorState& errors)
        : file_(file), directory_(directory), errors_(errors) {}

    // EEi_indexseek: the index start is the file's current position.
    int32_t seek(std::string_view tag, std::string_view key, int32_t mode);
    // EEi_indexskip: up to count record numbers into list (the rest -1), their number to found.
    int32_t skip(int32_t direction, int32_t* list, int32_t count, int32_t& found, bool check);
    // EEi_indexcleanup.
    void cleanup();
    bool active() const { return active_; }

    // EEi_StrLookUp: the found record's (or line's) text, or none. length < 0 names a delimiter.
    std::optional<std::string> strLookUp(std::string_view value, std::string_view name, int32_t start,
                                         int32_t length, int32_t mode);
    // EEi_LookUpQualified: position of the first byte after the found record's deletion mark;
    // -1 no tag part or no key; 0 no table or no index.
    int64_t lookUpQualified(std::string_view value, std::string_view name, int32_t mode);

private:
    struct Leaf {
        std::vector<int32_t> records;
        std::vector<std::string> keys;  // each keyLength_ bytes
        uint32_t left = 0xFFFFFFFF, right = 0xFFFFFFFF;
        uint32_t page = 0xFFFFFFFF;  // the leaf's own offset in the index
    };

    bool readNode(uint32_t offset, std::vector<uint8_t>& node);
    Leaf decodeLeaf(const std::vector<uint8_t>& node) const;
    int32_t descend(uint32_t root);
    bool passes(const std::string& key) const;
    bool stepForward(int32_t& record);
    bool stepBackward(int32_t& record);
    // Moves to the sibling leaf at page; false when it cannot be read or is no leaf.
    bool enterSibling(uint32_t page);
    // A new one-way walk from the current leaf.
    void restartWalk();
    void rewindWalk(size_t length);
    int32_t keyCompare(const std::string& key) const;  // sign of (search key - key) over L bytes
    [[noreturn]] void corrupt();

    MetaFileStream& file_;
    MetaDirectory& directory_;
    EngineErrorState& errors_;

    bool active_ = false;
    uint32_t indexStart_ = 0;
    int32_t mode_ = 0;
    std::string tag_;
    std::string key_;  // NUL-padded to the key length
    uint32_t keyLength_ = 0;
    Leaf leaf_;
    bool haveLeaf_ = false;
    size_t cursor_ = 0;
    bool forward_ = true;
    int32_t status_ = 0;
    // Leaves entered by the current one-way walk, in order: a walk never enters a leaf twice
    // in a sound index, so a second visit means the sibling links run in a circle.
    std::vector<uint32_t> walk_;
    std::unordered_set<uint32_t> walked_;
};

}  // namespace trelka

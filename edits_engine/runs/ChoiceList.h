#pragma once
// The current choice list of an instance: rows of an embedded table in the order of one of its
// index tags, paged in either direction.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "edits_engine/storage/IndexSearch.h"
#include "edits_engine/storage/MetaDirectory.h"

namespace trelka {

class ChoiceList {
public:
    static constexpr int32_t kColumnSlots = 20;  // the list of columns ends at the first 0
    static constexpr int32_t kGroup = 100;

    ChoiceList(MetaFileStream& file, MetaDirectory& directory, IndexSearch& index, EngineErrorState& errors)
        : file_(file), directory_(directory), index_(index), errors_(errors) {}

    // EEi_InitChoices: widths receives the column count and one byte per column.
    int32_t init(const char* spec, const char* startKey, uint8_t* widths, int32_t* totalWidth, int32_t* entries);
    // EEi_InitFieldChoices.
    int32_t initField(int32_t localNumber, const char* startKey, uint8_t* widths, int32_t* totalWidth,
                      int32_t* entries);
    // EEi_GetChoiceTab: the field's choice definition, or empty.
    std::string choiceTab(int32_t localNumber);
    // EEi_GetChoices.
    int32_t get(char* rows, int32_t direction, int32_t wanted, int32_t* written);
    // EEi_FreeChoices.
    int32_t free();

    bool hasTable() const { return table_.has_value(); }
    const std::vector<int32_t>& columns() const { return columns_; }

private:
    int32_t open(const std::string& spec, const char* startKey, uint8_t* widths, int32_t* totalWidth,
                 int32_t* entries);

    MetaFileStream& file_;
    MetaDirectory& directory_;
    IndexSearch& index_;
    EngineErrorState& errors_;
    std::optional<OpenTable> table_;
    std::vector<int32_t> columns_;  // field numbers from 1, at most 19
};

}  // namespace trelka

#pragma once
// The library's one table of instance slots; a slot's position is its instance's mfID.

#include <cstdint>
#include <memory>
#include <vector>

#include "edits_engine/runs/TMetaFile.h"

namespace trelka {

class InstanceTable {
public:
    static constexpr size_t kInitialSlots = 20;

    InstanceTable() : slots_(kInitialSlots) {}
    // Library unload: deletes the remaining instances in slot order, each on its own.
    ~InstanceTable();

    static InstanceTable& global();

    size_t slotCount() const { return slots_.size(); }
    TMetaFile* at(int32_t mfID) const;  // null for an invalid mfID or an empty slot
    int32_t lowestEmpty() const;        // slotCount() when none is empty
    int32_t place(std::unique_ptr<TMetaFile> instance);
    // Closes and deletes the instance; a failed closing keeps it in its slot and rethrows.
    void close(int32_t mfID);

private:
    std::vector<std::unique_ptr<TMetaFile>> slots_;
};

}  // namespace trelka

#pragma once
// The 256 record buffers of an instance. Each buffer is a block of the handle pool (kind 1,
// tag 3) of length + 1 bytes, so the record text is always followed by a NUL.

#include <array>
#include <cstdint>
#include <string_view>

#include "edits_engine/storage/HandlePool.h"

namespace trelka {

class RecordSlots {
public:
    static constexpr int32_t kSlots = 256;
    struct Slot {
        Address address = 0;
        int32_t length = 0;  // 0: free
        int32_t handle = 0;
    };

    RecordSlots(HandlePool& pool, EngineErrorState& errors) : pool_(pool), errors_(errors) {}

    void reset() { slots_.fill(Slot{}); }
    const Slot* slot(int32_t number) const;  // null for a number outside 0..255 or a free slot

    // EEi_AllocRecord: 0, or -1 when every slot is in use.
    int32_t alloc(int32_t length, int32_t& number);
    // EEi_FreeRecord: 0, or -1. The caller clears field addresses into the freed buffer.
    int32_t free(int32_t number);
    int32_t retrieve(int32_t number, char* target);
    int32_t set(int32_t number, char fill);
    int32_t update(int32_t number, const char* text);
    int32_t updateEx(int32_t number, const char* text, int32_t start, int32_t width);

    std::span<uint8_t> bytes(int32_t number);  // the record's characters (its length)

private:
    HandlePool& pool_;
    EngineErrorState& errors_;
    std::array<Slot, kSlots> slots_{};
};

}  // namespace trelka

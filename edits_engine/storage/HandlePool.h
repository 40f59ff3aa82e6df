#pragma once
// The handle table of one engine instance: every variable-sized block of the instance is
// reached through a small integer handle, grouped by pool kind so that whole groups can be
// released at once. Each block also owns a range of the instance's 32-bit address space:
// values that edit logic carries as text addresses are such addresses, resolved and
// bounds-checked here, so nothing depends on the host's pointer size.

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "edits_engine/base/EngineErrors.h"

namespace trelka {

using Address = uint32_t;  // 0 is the null address

class HandlePool {
public:
    static constexpr int32_t kTableHandle = 65533;     // names the handle table itself
    static constexpr int32_t kTableNotCreated = 65534;  // stands for a table not yet created
    static constexpr int32_t kInitialCapacity = 400;
    static constexpr int32_t kGrowth = 10;

    explicit HandlePool(EngineErrorState& errors) : errors_(errors) {}

    // Limits used to report memory exhaustion as the engine's own codes.
    void setMaxCapacity(int32_t capacity) { maxCapacity_ = capacity; }
    void setMaxBlockSize(size_t bytes) { maxBlockSize_ = bytes; }

    bool created() const { return created_; }
    int32_t capacity() const { return created_ ? static_cast<int32_t>(entries_.size()) : 0; }
    int32_t highestInUse() const { return highest_; }
    int32_t searchStart() const { return searchStart_; }

    // EEi_AllocMem: handle >= 1, or 0 when the table cannot grow and quiet is set.
    int32_t allocMem(int32_t kind, int32_t tag, bool quiet, size_t size);
    // EEi_ReAllocMem: 65534 creates the table and answers 65533.
    int32_t reallocMem(int32_t handle, int32_t kind, int32_t tag, bool quiet, size_t size);
    // EEi_Lock: the block's address (0 for handle 0 or a free entry).
    Address lock(int32_t handle) const;
    void unlock(int32_t) const {}
    Address allocLock(int32_t kind, int32_t tag, size_t size);
    Address reallocLock(Address address, int32_t kind, int32_t tag, size_t size);
    // EEi_intFree; 65533 releases the whole table.
    void intFree(int32_t handle);
    // EEi_Free: an address no handle holds is ignored.
    void free(Address address);
    // EEi_FreePool: kinds k..99, or every kind from k up for 100 and 200.
    void freePool(int32_t kind);
    // EEi_HandleType: the tag for 1 < handle < capacity, else 0.
    int32_t handleType(int32_t handle) const;

    bool valid(int32_t handle) const;
    int32_t kindOf(int32_t handle) const;
    int32_t tagOf(int32_t handle) const;
    // The block's bytes; valid until the block is resized or released.
    std::span<uint8_t> bytes(int32_t handle);
    std::span<const uint8_t> bytes(int32_t handle) const;
    int32_t handleAt(Address address) const;  // the handle whose block starts at address, or 0

    // Resolves [address, address + length) inside one live block; throws InvalidAddress.
    uint8_t* resolve(Address address, size_t length);
    // The longest text that starts at address and stays inside its block (up to maxLength),
    // ending at the first NUL.
    std::span<const uint8_t> textAt(Address address, size_t maxLength) const;
    // Bytes available from address to the end of its block; 0 for an invalid address.
    size_t roomAt(Address address) const;
    // Copies bytes to address; throws InvalidAddress unless they all fit inside its block.
    void write(Address address, std::span<const uint8_t> bytes);

    class InvalidAddress : public std::out_of_range {
    public:
        using std::out_of_range::out_of_range;
    };

private:
    struct Entry {
        int32_t kind = 0;  // 0: free
        int32_t tag = 0;
        int32_t locked = 0;
        std::vector<uint8_t> block;
        Address address = 0;
        uint32_t reserved = 0;  // size of the address range the block holds
    };

    void createTable(size_t capacity);
    int32_t chooseHandle(int32_t kind, bool quiet);
    void release(int32_t handle);
    Address reserveRange(size_t size, uint32_t& reserved);
    void releaseRange(Address base, uint32_t reserved);
    const Entry* entryAt(Address address, size_t& offset) const;

    EngineErrorState& errors_;
    std::vector<Entry> entries_;
    bool created_ = false;
    int32_t highest_ = 1;
    int32_t searchStart_ = 1;
    int32_t maxCapacity_ = kTableHandle;
    size_t maxBlockSize_ = size_t(1) << 30;

    // Address space: live ranges by base (to the handle), free ranges by base (to their size).
    std::map<Address, int32_t> live_;
    std::map<Address, uint32_t> freeRanges_;
    Address next_ = kFirstAddress;
    static constexpr Address kFirstAddress = 0x00100000;
    static constexpr Address kLastAddress = 0xFFF00000;
};

}  // namespace trelka

/*
 * Gives each variable-sized block a small integer handle in a growable table, and a base address
 * in a private 32-bit address space. Allocation picks a free table entry, fills it with a zeroed
 * byte vector and reserves an address range. The range comes first-fit from freeRanges_, or else
 * from the space above next_. Releasing a block gives its range back and merges it with free
 * neighbours. live_ maps each block's base back to its handle, so free, reallocLock and the bounds
 * checks of resolve, textAt, write and roomAt all go through it.
 */
#include "edits_engine/storage/HandlePool.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace trelka {

namespace {
constexpr uint32_t kAlign = 16;
// Rounds size plus one up to a multiple of kAlign, in 64 bits so that sizes near the 32-bit limit
// cannot wrap: 0 and 15 bytes take 16, and 16 bytes take 32.
uint32_t rangeFor(size_t size) {
    // One guard byte past the end so that an end address never resolves into the next block.
    uint64_t n = (static_cast<uint64_t>(size) + 1 + kAlign - 1) / kAlign * kAlign;
    return static_cast<uint32_t>(n);
}
}  // namespace

void HandlePool::createTable(size_t capacity) {
    entries_.clear();
    entries_.resize(capacity);
    entries_[0].kind = static_cast<int32_t>(capacity);  // the header holds the capacity
    entries_[0].tag = 16;
    created_ = true;
    // Entry 0 is the header and is never handed out, so highest_ and searchStart_ start at 1.
    highest_ = 1;
    searchStart_ = 1;
}

// First fit in address order: the unused tail of the chosen range stays free at base + need.
// Example: a free range of 64 at 0x100000 with need 32 returns 0x100000 and leaves 32 free at
// 0x100020. Only when no free range is large enough is the space above next_ taken, and bad_alloc
// is thrown if that would pass kLastAddress.
Address HandlePool::reserveRange(size_t size, uint32_t& reserved) {
    uint32_t need = rangeFor(size);
    for (auto it = freeRanges_.begin(); it != freeRanges_.end(); ++it) {
        if (it->second >= need) {
            Address base = it->first;
            uint32_t left = it->second - need;
            freeRanges_.erase(it);
            if (left) freeRanges_[base + need] = left;
            reserved = need;
            return base;
        }
    }
    if (static_cast<uint64_t>(next_) + need > kLastAddress) throw std::bad_alloc();
    Address base = next_;
    next_ += need;
    reserved = need;
    return base;
}

void HandlePool::releaseRange(Address base, uint32_t reserved) {
    // A null base or an empty range is ignored, which covers entries whose allocation failed.
    if (!base || !reserved) return;
    auto it = freeRanges_.emplace(base, reserved).first;
    // Merge with the following and the preceding free range.
    auto nextIt = std::next(it);
    if (nextIt != freeRanges_.end() && it->first + it->second == nextIt->first) {
        it->second += nextIt->second;
        freeRanges_.erase(nextIt);
    }
    if (it != freeRanges_.begin()) {
        auto prev = std::prev(it);
        if (prev->first + prev->second == it->first) {
            prev->second += it->second;
            freeRanges_.erase(it);
            it = prev;
        }
    }
    // A free range at the top returns to the unreserved space.
    if (it->first + it->second == next_) {
        next_ = it->first;
        freeRanges_.erase(it);
    }
}

// Kind 1 entries are searched from handle 1. Any other kind starts just past the highest kind-1
// entry at or below highest_, and that start is kept in searchStart_ for freePool. Example: with
// highest_ 7 and kind 1 at handles 1 to 3 and 6, searchStart_ becomes 7.
int32_t HandlePool::chooseHandle(int32_t kind, bool quiet) {
    int32_t cap = static_cast<int32_t>(entries_.size());
    int32_t from = 1;
    if (kind != 1) {
        int32_t h = std::min(highest_, cap - 1);
        while (h >= 1 && entries_[h].kind != 1) --h;
        searchStart_ = h >= 1 ? h + 1 : 1;
        from = searchStart_;
    }
    for (int32_t h = from; h < cap; ++h)
        if (entries_[h].kind == 0) return h;
    // With no free entry the table grows by kGrowth unless that would pass maxCapacity_; quiet
    // callers then get handle 0, and others have error 3000 reported.
    if (cap + kGrowth > maxCapacity_) {
        if (quiet) return 0;
        errors_.fail(3000, "EEi_AllocMem");
    }
    // The first new entry, at the old capacity, is the handle returned, and the header's kind
    // follows the new size.
    entries_.resize(cap + kGrowth);
    entries_[0].kind = cap + kGrowth;
    return cap;
}

int32_t HandlePool::allocMem(int32_t kind, int32_t tag, bool quiet, size_t size) {
    // The table is created on first use with kInitialCapacity entries.
    if (!created_) createTable(kInitialCapacity);
    return guarded(errors_, 467, "EEi_AllocMem", [&]() -> int32_t {
        int32_t h = chooseHandle(kind, quiet);
        if (h == 0) return 0;
        Entry& e = entries_[h];
        // An oversized request, or a failed byte or address allocation, leaves the entry with no
        // bytes and address 0, and reports error 3001.
        try {
            if (size > maxBlockSize_) throw std::bad_alloc();
            e.block.assign(size, 0);
            e.address = reserveRange(size, e.reserved);
        } catch (const std::bad_alloc&) {
            e.block = {};
            e.address = 0;
            e.reserved = 0;
            errors_.fail(3001, "EEi_AllocMem");
        }
        e.kind = kind;
        e.tag = tag;
        e.locked = 1;
        // live_ lets address-based calls and resolve find this block, and highest_ bounds the
        // later scans of chooseHandle and freePool.
        live_[e.address] = h;
        if (h > highest_) highest_ = h;
        return h;
    });
}

int32_t HandlePool::reallocMem(int32_t handle, int32_t kind, int32_t tag, bool quiet, size_t size) {
    if (handle == kTableNotCreated) {
        // Sized to size when that exceeds kInitialCapacity.
        createTable(std::max<size_t>(kInitialCapacity, size ? size : kInitialCapacity));
        return kTableHandle;
    }
    // A handle that is not live falls back to a fresh allocation, so the caller may get a
    // different handle number.
    if (!created_ || handle <= 0 || handle >= capacity() || entries_[handle].kind == 0)
        return allocMem(kind, tag, quiet, size);
    return guarded(errors_, 468, "EEi_ReAllocMem", [&]() -> int32_t {
        Entry& e = entries_[handle];
        try {
            if (size > maxBlockSize_) throw std::bad_alloc();
            e.block.resize(size);  // added bytes are zero here; callers clear them anyway
            // The reserved range is kept while the new size still fits in it. Otherwise the new
            // range is reserved before the old one is released, so it cannot overlap the old
            // range, and live_ is rekeyed to the new base. Example: growing from 10 to 20 bytes
            // needs 32, more than the 16 reserved, so the block moves.
            if (rangeFor(size) > e.reserved) {
                uint32_t reserved = 0;
                Address moved = reserveRange(size, reserved);
                live_.erase(e.address);
                releaseRange(e.address, e.reserved);
                e.address = moved;
                e.reserved = reserved;
                live_[moved] = handle;
            }
        } catch (const std::bad_alloc&) {
            release(handle);  // the handle is lost, as the engine has always done
            errors_.fail(3002, "EEi_ReAllocMem");
        }
        e.kind = kind;
        e.tag = tag;
        e.locked = 1;
        return handle;
    });
}

Address HandlePool::lock(int32_t handle) const {
    if (!valid(handle)) return 0;
    return entries_[handle].address;
}

Address HandlePool::allocLock(int32_t kind, int32_t tag, size_t size) {
    return lock(allocMem(kind, tag, false, size));
}

Address HandlePool::reallocLock(Address address, int32_t kind, int32_t tag, size_t size) {
    // Only an exact block base maps to a handle; any other address, or 0, leads to a new
    // allocation.
    int32_t h = address ? handleAt(address) : 0;
    if (!h) return allocLock(kind, tag, size);
    return lock(reallocMem(h, kind, tag, false, size));
}

// Resets the entry to its free state and gives its address range back. When the top entry goes,
// highest_ drops to the next entry still in use, never below 1.
void HandlePool::release(int32_t handle) {
    Entry& e = entries_[handle];
    if (e.kind == 0) return;
    live_.erase(e.address);
    releaseRange(e.address, e.reserved);
    e = Entry{};
    if (handle == highest_) {
        while (highest_ > 1 && entries_[highest_].kind == 0) --highest_;
    }
}

void HandlePool::intFree(int32_t handle) {
    if (handle == 0) return;
    // kTableHandle discards every entry and the whole address space, so addresses handed out
    // earlier no longer resolve; the next allocMem recreates the table.
    if (handle == kTableHandle) {
        entries_.clear();
        live_.clear();
        freeRanges_.clear();
        next_ = kFirstAddress;
        created_ = false;
        highest_ = 1;
        searchStart_ = 1;
        return;
    }
    if (!valid(handle)) return;
    release(handle);
}

void HandlePool::free(Address address) {
    if (!address) return;
    guarded(errors_, 925, "EEi_Free", [&] {
        // An address inside a block but not at its base matches no handle and is ignored.
        int32_t h = handleAt(address);
        if (h) release(h);
    });
}

void HandlePool::freePool(int32_t kind) {
    if (kind <= 0 || !created_) return;
    // Kind 1 scans from handle 1, and other kinds from searchStart_ as left by chooseHandle.
    // Example: freePool(5) releases kinds 5 to 99 and keeps kinds 1 to 4 and 100 up.
    int32_t first = kind == 1 ? 1 : std::max(1, searchStart_);
    int32_t last = std::min(highest_, capacity() - 1);
    int32_t kept = 0;
    for (int32_t h = first; h <= last; ++h) {
        int32_t d = entries_[h].kind;
        if (d == 0) continue;
        bool drop = (kind == 100 || kind == 200) ? d >= kind : (d >= kind && d <= 99);
        if (drop)
            release(h);
        else
            kept = h;
    }
    // highest_ becomes the last entry kept in the scanned range, or the first scanned handle when
    // none was kept.
    highest_ = kept ? kept : first;
}

int32_t HandlePool::handleType(int32_t handle) const {
    // Handle 1 is excluded; a free entry answers the tag 0 that release leaves in it.
    if (handle > 1 && handle < capacity()) return entries_[handle].tag;
    return 0;
}

bool HandlePool::valid(int32_t handle) const {
    return created_ && handle > 0 && handle < capacity() && entries_[handle].kind != 0;
}
int32_t HandlePool::kindOf(int32_t handle) const { return valid(handle) ? entries_[handle].kind : 0; }
int32_t HandlePool::tagOf(int32_t handle) const { return valid(handle) ? entries_[handle].tag : 0; }

std::span<uint8_t> HandlePool::bytes(int32_t handle) {
    if (!valid(handle)) return {};
    return entries_[handle].block;
}
std::span<const uint8_t> HandlePool::bytes(int32_t handle) const {
    if (!valid(handle)) return {};
    return entries_[handle].block;
}

int32_t HandlePool::handleAt(Address address) const {
    auto it = live_.find(address);
    return it == live_.end() ? 0 : it->second;
}

// upper_bound finds the first base above address, so the entry before it is the only block that
// can contain it. The offset may equal the block size, allowing an end address, and the guard byte
// from rangeFor keeps that end below the next base. Example: a 16-byte block at 0x100000 accepts
// 0x100010 with offset 16 but rejects 0x100011.
const HandlePool::Entry* HandlePool::entryAt(Address address, size_t& offset) const {
    if (!address) return nullptr;
    auto it = live_.upper_bound(address);
    if (it == live_.begin()) return nullptr;
    --it;
    const Entry& e = entries_[it->second];
    size_t off = address - it->first;
    if (off > e.block.size()) return nullptr;
    offset = off;
    return &e;
}

uint8_t* HandlePool::resolve(Address address, size_t length) {
    size_t offset = 0;
    const Entry* e = entryAt(address, offset);
    // The subtraction cannot wrap because entryAt guarantees offset <= size; length 0 at an end
    // address is accepted.
    if (!e || length > e->block.size() - offset) throw InvalidAddress("address outside any block");
    // entryAt returns a const entry, and the cast gives this non-const method write access to the
    // block.
    return const_cast<uint8_t*>(e->block.data()) + offset;
}

std::span<const uint8_t> HandlePool::textAt(Address address, size_t maxLength) const {
    size_t offset = 0;
    const Entry* e = entryAt(address, offset);
    if (!e) return {};
    // The scan stops at maxLength or the block end, whichever comes first, so text without a NUL
    // ends there.
    size_t room = std::min(maxLength, e->block.size() - offset);
    const uint8_t* p = e->block.data() + offset;
    const void* nul = std::memchr(p, 0, room);
    size_t n = nul ? static_cast<const uint8_t*>(nul) - p : room;
    return {p, n};
}

void HandlePool::write(Address address, std::span<const uint8_t> bytes) {
    uint8_t* p = resolve(address, bytes.size());
    // A zero-length write still has its address checked by resolve.
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
}

size_t HandlePool::roomAt(Address address) const {
    size_t offset = 0;
    const Entry* e = entryAt(address, offset);
    return e ? e->block.size() - offset : 0;
}

}  // namespace trelka

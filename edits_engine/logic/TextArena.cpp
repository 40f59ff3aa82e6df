#include "edits_engine/logic/TextArena.h"

#include <cstring>

namespace trelka::logic {

namespace {
// Blocks are 16-byte aligned with at least one unused byte between them, so the byte
// after a block never belongs to the next one.
uint64_t span16(size_t size) { return (static_cast<uint64_t>(size) + 16) & ~uint64_t{15}; }
}  // namespace

uint32_t TextArena::place(size_t size) {
    uint64_t need = span16(size);
    if (next_ + need <= kLimit) {
        uint32_t at = next_;
        next_ = static_cast<uint32_t>(next_ + need);
        return at;
    }
    // The top is used up: take the first gap large enough.
    uint64_t candidate = kBase;
    for (const auto& [start, block] : blocks_) {
        if (candidate + need <= start) return static_cast<uint32_t>(candidate);
        candidate = start + span16(block.bytes.size());
    }
    if (candidate + need <= kLimit) return static_cast<uint32_t>(candidate);
    return 0;
}

int32_t TextArena::allocate(size_t size, int32_t owner) {
    if (size == 0 || size > maxBytes_ || bytes_ + size > maxBytes_) return 0;
    uint32_t at = place(size);
    if (at == 0) return 0;
    Block b;
    b.bytes.assign(size, 0);
    b.owner = owner;
    blocks_.emplace(at, std::move(b));
    owners_[owner].push_back(at);
    bytes_ += size;
    return static_cast<int32_t>(at);
}

int32_t TextArena::allocateText(std::string_view text, int32_t owner) {
    int32_t at = allocate(text.size() + 1, owner);
    if (at != 0 && !text.empty()) std::memcpy(blocks_.at(static_cast<uint32_t>(at)).bytes.data(), text.data(), text.size());
    return at;
}

void TextArena::releaseOwner(int32_t owner) {
    auto it = owners_.find(owner);
    if (it == owners_.end()) return;
    for (uint32_t at : it->second) {
        auto b = blocks_.find(at);
        if (b != blocks_.end()) {
            bytes_ -= b->second.bytes.size();
            blocks_.erase(b);
        }
    }
    owners_.erase(it);
    if (blocks_.empty()) next_ = kBase;
}

void TextArena::clear() {
    blocks_.clear();
    owners_.clear();
    bytes_ = 0;
    next_ = kBase;
}

std::map<uint32_t, TextArena::Block>::iterator TextArena::find(int32_t address) {
    if (address <= 0) return blocks_.end();
    auto a = static_cast<uint32_t>(address);
    auto it = blocks_.upper_bound(a);
    if (it == blocks_.begin()) return blocks_.end();
    --it;
    if (a - it->first >= it->second.bytes.size()) return blocks_.end();
    return it;
}

std::optional<std::span<uint8_t>> TextArena::bytesAt(int32_t address) {
    auto it = find(address);
    if (it == blocks_.end()) return std::nullopt;
    size_t off = static_cast<uint32_t>(address) - it->first;
    return std::span<uint8_t>(it->second.bytes).subspan(off);
}

uint8_t* TextArena::element(int32_t base, int64_t offset, size_t width) {
    auto it = find(base);
    if (it == blocks_.end()) return nullptr;
    int64_t start = static_cast<int64_t>(static_cast<uint32_t>(base) - it->first) + offset;
    if (start < 0 || start + static_cast<int64_t>(width) > static_cast<int64_t>(it->second.bytes.size())) return nullptr;
    return it->second.bytes.data() + start;
}

std::optional<std::string> TextArena::readText(int32_t address, size_t maxLength) {
    auto bytes = bytesAt(address);
    if (!bytes) return std::nullopt;
    std::string out;
    for (uint8_t b : *bytes) {
        if (b == 0 || out.size() >= maxLength) break;
        out.push_back(static_cast<char>(b));
    }
    return out;
}

}  // namespace trelka::logic

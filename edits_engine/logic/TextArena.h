#pragma once
// Text blocks that edit logic reaches through 32-bit values: arrays, texts made by
// built-ins, working buffers. Every block gets its own range of a 32-bit address space
// (never small numbers, always positive), and every access is checked against the block
// that holds the address, so a wrong value in the logic raises an error instead of
// touching memory it does not own.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace trelka::logic {

class TextArena {
public:
    static constexpr uint32_t kBase = 0x00100000;
    static constexpr uint32_t kLimit = 0x7FFF0000;
    static constexpr size_t kDefaultMaxBytes = size_t{64} << 20;

    explicit TextArena(size_t maxBytes = kDefaultMaxBytes) : maxBytes_(maxBytes) {}

    // A zeroed block of size bytes (at least 1) owned by owner; 0 when it does not fit.
    int32_t allocate(size_t size, int32_t owner);
    // A block holding the text and a NUL.
    int32_t allocateText(std::string_view text, int32_t owner);
    // Releases every block of the owner.
    void releaseOwner(int32_t owner);
    void clear();

    // The bytes from address to the end of its block; nullopt when no block holds it.
    std::optional<std::span<uint8_t>> bytesAt(int32_t address);
    // Width bytes at base + offset, when base lies in a block and that range stays inside it.
    uint8_t* element(int32_t base, int64_t offset, size_t width);
    // The text at address up to its NUL, the block's end or maxLength; nullopt for a bad address.
    std::optional<std::string> readText(int32_t address, size_t maxLength);

    size_t blockCount() const { return blocks_.size(); }
    size_t bytesInUse() const { return bytes_; }

private:
    struct Block {
        std::vector<uint8_t> bytes;
        int32_t owner = 0;
    };
    std::map<uint32_t, Block>::iterator find(int32_t address);
    uint32_t place(size_t size);

    std::map<uint32_t, Block> blocks_;
    std::unordered_map<int32_t, std::vector<uint32_t>> owners_;
    uint32_t next_ = kBase;
    size_t bytes_ = 0;
    size_t maxBytes_;
};

}  // namespace trelka::logic

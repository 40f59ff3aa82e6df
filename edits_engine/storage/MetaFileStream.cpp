#include "edits_engine/storage/MetaFileStream.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace trelka {

bool MetaFileStream::open(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff n = in.tellg();
    if (n < 0 || n >= 0x7FFFFFFF) return false;
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    if (n && !in.read(reinterpret_cast<char*>(bytes.data()), n)) return false;
    openMemory(std::move(bytes));
    return true;
}

void MetaFileStream::openMemory(std::vector<uint8_t> bytes) {
    data_ = std::move(bytes);
    pos_ = 0;
    open_ = true;
}

int32_t MetaFileStream::close() {
    if (!open_) return 1;
    data_.clear();
    data_.shrink_to_fit();
    open_ = false;
    pos_ = 0;
    return 0;
}

int32_t MetaFileStream::seek(int64_t offset, int origin) {
    if (!open_) return 1;
    int64_t target = origin == 1 ? pos_ + offset : offset;
    if (target < 0 || target > static_cast<int64_t>(data_.size())) return 1;
    pos_ = static_cast<int32_t>(target);
    return 0;
}

size_t MetaFileStream::read(void* buffer, size_t size, size_t count) {
    if (size == 0 || count == 0) return count;
    size_t want = size * count;
    if (want / size != count) return 0;
    size_t have = open_ ? data_.size() - static_cast<size_t>(pos_) : 0;
    size_t n = std::min(want, have);
    if (n) std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += static_cast<int32_t>(n);
    return n == want ? count : 0;
}

int MetaFileStream::readByte() {
    if (!open_ || static_cast<size_t>(pos_) >= data_.size()) return -1;
    return data_[pos_++];
}

bool MetaFileStream::readLine(std::string& line, size_t n) {
    line.clear();
    if (!open_) return false;
    size_t start = static_cast<size_t>(pos_);
    size_t have = std::min(n, data_.size() - start);
    if (have == 0) return false;
    const uint8_t* p = data_.data() + start;
    const void* nl = std::memchr(p, '\n', have);
    if (!nl) {
        pos_ = static_cast<int32_t>(start + have);
        return false;
    }
    size_t len = static_cast<const uint8_t*>(nl) - p;
    line.assign(reinterpret_cast<const char*>(p), len);
    // The bytes read form a C text: it also ends at an embedded NUL.
    line.resize(std::strlen(line.c_str()));
    pos_ = static_cast<int32_t>(start + len + 1);
    return true;
}

bool MetaFileStream::readAt(uint32_t offset, void* buffer, size_t length) const {
    if (!open_ || offset > data_.size() || length > data_.size() - offset) return false;
    if (length) std::memcpy(buffer, data_.data() + offset, length);
    return true;
}

bool MetaFileStream::be16At(uint32_t offset, uint32_t& value) const {
    uint8_t b[2];
    if (!readAt(offset, b, 2)) return false;
    value = (uint32_t(b[0]) << 8) | b[1];
    return true;
}
bool MetaFileStream::be32At(uint32_t offset, uint32_t& value) const {
    uint8_t b[4];
    if (!readAt(offset, b, 4)) return false;
    value = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    return true;
}
bool MetaFileStream::le32At(uint32_t offset, uint32_t& value) const {
    uint8_t b[4];
    if (!readAt(offset, b, 4)) return false;
    value = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return true;
}

}  // namespace trelka

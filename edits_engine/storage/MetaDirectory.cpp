#include "edits_engine/storage/MetaDirectory.h"

#include <algorithm>
#include <cstring>

#include "edits_engine/base/TextHelpers.h"

namespace trelka {

namespace {
constexpr uint32_t kDirectoryOffset = 512;
constexpr size_t kDirectoryRecord = 56;

// Offsets computed from corrupt numbers must not wrap: anything past 4 GiB is "nowhere".
uint32_t clampPos(uint64_t pos) { return pos > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(pos); }
}  // namespace

const TableField* OpenTable::field(std::string_view fieldName) const {
    std::string_view want = fieldName.substr(0, std::min<size_t>(fieldName.size(), 11));
    for (const auto& f : fields)
        if (equalsIgnoreCase(f.name, want)) return &f;
    return nullptr;
}

bool MetaDirectory::readTableHeader(OpenTable& t, bool directory) {
    uint8_t h[32];
    if (file_.read(h, 32, 1) != 1) return false;
    t.version = h[0];
    if (directory ? t.version != 245 : ((t.version & 7) != 3 && (t.version & 7) != 5)) return false;
    t.recordCount = static_cast<int32_t>(le32(h + 4) & 0x7FFFFFFF);
    t.headerLength = static_cast<int32_t>(le16(h + 8));
    t.recordLength = static_cast<int32_t>(le16(h + 10));
    t.flags = h[28];
    t.fieldCount = t.headerLength >= 33 ? (t.headerLength - 33) / 32 : 0;
    t.imageSize = static_cast<int32_t>(std::min<int64_t>(
        int64_t(t.headerLength) + int64_t(t.recordLength) * t.recordCount + 1, 0x7FFFFFFF));
    t.fields.clear();
    t.fields.reserve(t.fieldCount);
    int32_t offset = 1;
    for (int32_t i = 0; i < t.fieldCount; ++i) {
        uint8_t d[32];
        if (file_.read(d, 32, 1) != 1) return false;
        TableField f;
        f.name = std::string(cText(std::string_view(reinterpret_cast<const char*>(d), 11)));
        f.type = static_cast<char>(d[11]);
        f.length = d[16];
        f.decimals = d[17];
        f.offset = directory ? static_cast<int32_t>(le32(d + 12)) : offset;
        offset += f.length;
        t.fields.push_back(std::move(f));
    }
    return file_.readByte() >= 0;  // the terminator
}

bool MetaDirectory::read() {
    read_ = false;
    entries_.clear();
    if (file_.seek(kDirectoryOffset) != 0) return false;
    OpenTable dir;
    if (!readTableHeader(dir, true)) return false;
    uint32_t recordsStart = kDirectoryOffset + static_cast<uint32_t>(dir.headerLength);
    blockArea_ = clampPos(uint64_t(kDirectoryOffset) + uint32_t(dir.imageSize));
    blockSize_ = 0;
    file_.be16At(blockArea_ + 6, blockSize_);  // read when that position can be reached

    entries_.reserve(std::min<int32_t>(dir.recordCount, 4096));
    for (int32_t i = 0; i < dir.recordCount; ++i) {
        char r[kDirectoryRecord];
        if (!file_.readAt(clampPos(recordsStart + uint64_t(i) * kDirectoryRecord), r, kDirectoryRecord))
            return false;
        std::string_view rec(r, kDirectoryRecord);
        DirectoryEntry e;
        e.name = trimRight(cText(rec.substr(1, 12)));
        e.recordCount = numberAt(rec.substr(14), 6);
        e.recordLength = numberAt(rec.substr(20), 6);
        int32_t dataBlock = numberAt(rec.substr(26), 10);
        int32_t memoBlock = numberAt(rec.substr(36), 10);
        int32_t indexBlock = numberAt(rec.substr(46), 10);
        auto blockPos = [&](int32_t n) {
            return clampPos(uint64_t(blockArea_) + uint64_t(uint32_t(n)) * blockSize_ + 8);
        };
        if (dataBlock != 0) {
            e.dataPos = blockPos(dataBlock);
            // Read when the position can be reached; a table beyond the file opens as none.
            uint32_t len = 0;
            e.storedLength = file_.be32At(e.dataPos - 4, len) ? static_cast<int32_t>(len & 0x7FFFFFFF) : 0;
        }
        if (memoBlock != 0) {
            e.memoPos = blockPos(memoBlock);
            uint32_t m = 0;
            e.memoBlockSize = file_.be16At(e.memoPos + 6, m) ? static_cast<int32_t>(m) : 0;
        }
        if (indexBlock != 0) e.indexPos = blockPos(indexBlock);
        entries_.push_back(std::move(e));
    }
    read_ = true;
    return true;
}

const DirectoryEntry* MetaDirectory::find(std::string_view name) const {
    size_t dot = name.find('.');
    if (dot != std::string_view::npos) {
        size_t second = name.find('.', dot + 1);
        if (second != std::string_view::npos) name = name.substr(0, second);
    }
    std::string key = upper(name);
    for (const auto& e : entries_)
        if (e.name == key) return &e;
    return nullptr;
}

std::optional<OpenTable> MetaDirectory::openTable(std::string_view name) {
    const DirectoryEntry* e = find(name);
    if (!e || e->dataPos == 0 || file_.seek(e->dataPos) != 0) return std::nullopt;
    OpenTable t;
    t.name = upper(std::string_view(e->name).substr(0, std::min<size_t>(e->name.size(), 12)));
    t.kind = tableKind(e->name);
    t.indexPos = e->indexPos;
    if (t.kind == 1) {
        if (!readTableHeader(t, false)) return std::nullopt;
        t.recordStart = static_cast<uint32_t>(file_.tell());
    } else {
        t.recordCount = e->recordCount;
        t.recordLength = e->recordLength;
        t.fieldCount = 0;
        t.imageSize = e->storedLength;
        t.recordStart = e->dataPos;
    }
    return t;
}

std::optional<std::string> MetaDirectory::readRecord(OpenTable& t, bool keep) {
    return guarded(errors_, 479, "EEi_Tblreadrec", [&]() -> std::optional<std::string> {
        if (t.recordsRead >= t.recordCount) return std::nullopt;
        ++t.recordsRead;
        if (t.kind == 1) {
            if (t.recordLength < 1) return std::nullopt;
            std::string rec(static_cast<size_t>(t.recordLength), '\0');
            if (file_.read(rec.data(), rec.size(), 1) != 1) return std::nullopt;
            return rec.substr(1);
        }
        if (t.kind == 2) {
            std::string line;
            if (!file_.readLine(line, 1024)) return std::nullopt;
            return keep ? line : trimRight(line);
        }
        return std::nullopt;
    });
}

uint32_t MetaDirectory::memoTextPos(const DirectoryEntry& e, int32_t block) const {
    return clampPos(uint64_t(e.memoPos) + uint64_t(uint32_t(block)) * uint32_t(e.memoBlockSize) + 8);
}

std::optional<std::string> MetaDirectory::memoText(const DirectoryEntry& e, int32_t block) const {
    if (e.memoPos == 0 || block < 0) return std::nullopt;
    uint32_t pos = memoTextPos(e, block);
    uint32_t len = 0;
    if (!file_.be32At(pos - 4, len)) return std::nullopt;
    if (len > file_.size()) return std::nullopt;
    std::string text(len, '\0');
    if (!file_.readAt(pos, text.data(), len)) return std::nullopt;
    return text;
}

}  // namespace trelka

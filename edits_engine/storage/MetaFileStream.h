#pragma once
// The instance's one read-only view of its edits metafile. The file is read into memory once
// when the instance opens it; every read below is positioned and bounds-checked, so a
// truncated or corrupt file gives short reads, never an access outside the file.

#include <cstdint>
#include <string>
#include <vector>

namespace trelka {

class MetaFileStream {
public:
    // EEi_OpenFile: false when the file cannot be read (or is 2 GiB or larger).
    bool open(const std::string& path);
    // Opens an image held in memory (tests, fuzzing).
    void openMemory(std::vector<uint8_t> bytes);
    // EEi_CloseFile: 0, or 1 when no file is open.
    int32_t close();
    bool isOpen() const { return open_; }

    // EEi_Seek: origin 0 from the start, 1 from the current position; 0 on success, 1 when
    // the position would leave the file.
    int32_t seek(int64_t offset, int origin = 0);
    // EEi_Tell.
    int32_t tell() const { return pos_; }
    // EEi_Read: count when size * count bytes were read, 0 after a short read (what could be
    // read is copied; the position then stands at the end of the file).
    size_t read(void* buffer, size_t size, size_t count);
    // EEi_ReadByte: the next byte, or -1 at the end.
    int readByte();
    // EEi_ReadLine: reads n bytes; true with the text cut at the first newline (the position
    // then just past it); false when nothing was read or no newline was among the bytes.
    bool readLine(std::string& line, size_t n);

    // Bounds-checked reads at absolute offsets that leave the position alone.
    bool readAt(uint32_t offset, void* buffer, size_t length) const;
    bool be16At(uint32_t offset, uint32_t& value) const;
    bool be32At(uint32_t offset, uint32_t& value) const;
    bool le32At(uint32_t offset, uint32_t& value) const;

    uint32_t size() const { return static_cast<uint32_t>(data_.size()); }
    const std::vector<uint8_t>& data() const { return data_; }

private:
    std::vector<uint8_t> data_;
    int32_t pos_ = 0;
    bool open_ = false;
};

}  // namespace trelka

/*
 * Searches a paged B-tree index read from file_, and looks up records in tables found through
 * directory_. seek reads the index header at the current file position and descends interior nodes
 * to a leaf. It decodes that leaf's prefix-compressed keys and returns the first matching record
 * number, leaving leaf_ and cursor_ positioned for skip. skip steps through sibling leaves in
 * either direction, and walk_ and walked_ record the leaves entered so that a sibling loop is
 * detected. strLookUp and lookUpQualified either seek through a table's index or scan its records,
 * and call cleanup after each seek they start.
 */
#include "edits_engine/storage/IndexSearch.h"

#include <algorithm>
#include <cstring>

#include "edits_engine/base/TextHelpers.h"

namespace trelka {

namespace {
// Every index node is 512 bytes, and kNone marks a missing sibling or child offset. kMaxDepth and
// kMaxSiblingHops bound the tree descent and the sibling walks, so looping links in the file
// cannot loop forever.
constexpr size_t kNode = 512;
constexpr uint32_t kNone = 0xFFFFFFFF;
// Key lengths above this are rejected, so at least one interior entry of keyLength_ + 8 bytes fits
// after the 12-byte node header.
constexpr uint32_t kMaxKeyLength = 480;
constexpr int kMaxDepth = 64;
constexpr int kMaxSiblingHops = 4096;

// strncmp over two texts of at most n bytes that need not be NUL-terminated.
int textCompare(std::string_view a, std::string_view b, size_t n) {
    // Bytes past either text's end count as NUL, so a shorter text compares as if padded: AB
    // equals AB followed by two NULs for n 4. The comparison stops at the first NUL or after n
    // bytes.
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
    return 0;
}

// Tag names in a compound index are matched after dropping trailing spaces and NULs.
std::string trimTag(std::string_view key) {
    size_t n = key.size();
    while (n && (key[n - 1] == ' ' || key[n - 1] == '\0')) --n;
    return std::string(key.substr(0, n));
}
}  // namespace

void IndexSearch::corrupt() { errors_.fail(472, "EEi_indexseek"); }

bool IndexSearch::readNode(uint32_t offset, std::vector<uint8_t>& node) {
    // The buffer is reset to zeros before every read. Offsets are relative to indexStart_, and
    // kNone or an offset past the 32-bit range fails.
    node.assign(kNode, 0);
    uint64_t at = uint64_t(indexStart_) + offset;
    if (offset == kNone || at > 0xFFFFFFFFull) return false;
    return file_.readAt(static_cast<uint32_t>(at), node.data(), kNode);
}

// Leaf layout as read here: attributes at 0, entry count at 2, left and right sibling offsets at 4
// and 8, record mask at 14, duplicate and trailing masks at 18 and 19, record and duplicate bit
// counts at 20 and 21, entry width at 23, and entries from byte 24.
IndexSearch::Leaf IndexSearch::decodeLeaf(const std::vector<uint8_t>& node) const {
    Leaf leaf;
    const uint8_t* n = node.data();
    uint32_t count = le16(n + 2);
    leaf.left = le32(n + 4);
    leaf.right = le32(n + 8);
    uint32_t recMask = le32(n + 14);
    uint32_t dupMask = n[18], trailMask = n[19];
    uint32_t recBits = n[20], dupBits = n[21];
    uint32_t width = n[23];
    uint32_t L = keyLength_;
    if (width == 0 || 24 + uint64_t(count) * width > kNode) throw std::out_of_range("leaf entries");
    // Each entry packs the record number in its low bits, then the count of bytes shared with the
    // previous key, then the count of trailing bytes. With width 5 or more those counts come from
    // a word two bytes later, so their shifts drop by 16.
    uint32_t dupShift = recBits, trailShift = recBits + dupBits;
    if (width >= 5) {
        if (recBits < 16) throw std::out_of_range("leaf bit counts");
        dupShift -= 16;
        trailShift -= 16;
    }
    if (dupShift > 31 || trailShift > 31) throw std::out_of_range("leaf bit counts");
    leaf.records.reserve(count);
    leaf.keys.reserve(count);
    std::string previous(L, '\0');
    size_t end = kNode;  // new bytes of key 0 end at the node's end
    size_t entriesEnd = 24 + size_t(count) * width;
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = 24 + size_t(i) * width;
        if (at + 4 > kNode || (width >= 5 && at + 6 > kNode)) throw std::out_of_range("leaf entry");
        uint32_t v = le32(n + at);
        uint32_t packed = width >= 5 ? le32(n + at + 2) : v;
        uint32_t d = (packed >> dupShift) & dupMask;
        uint32_t t = (packed >> trailShift) & trailMask;
        if (d > L || t > L - d) throw std::out_of_range("leaf counts");
        // Only bytes neither shared nor trailing are stored, packed backwards from the node's end,
        // and the check keeps them clear of the entry area. Example: with key length 10, 3 shared
        // and 2 trailing, 5 bytes are read at end - 5. The key is then 3 bytes of the previous
        // key, those 5 bytes and 2 NULs.
        size_t fresh = L - d - t;
        if (fresh > end - entriesEnd) throw std::out_of_range("leaf key bytes");
        end -= fresh;
        std::string key = previous.substr(0, d);
        key.append(reinterpret_cast<const char*>(n + end), fresh);
        key.append(t, '\0');
        leaf.records.push_back(static_cast<int32_t>(v & recMask));
        leaf.keys.push_back(key);
        previous = std::move(key);
    }
    return leaf;
}

int32_t IndexSearch::keyCompare(const std::string& key) const {
    // setKey makes key_ at least keyLength_ bytes, so this memcmp stays inside it.
    return std::memcmp(key_.data(), key.data(), keyLength_);
}

// An interior entry is keyLength_ bytes of key and then 8 bytes, whose last four hold the child
// offset big-endian. The first entry whose key is not below key_ is followed. A node with
// attribute bit 2 is a leaf: it is decoded, starts a fresh walk, and 0 is returned.
int32_t IndexSearch::descend(uint32_t root) {
    std::vector<uint8_t> node;
    uint32_t offset = root;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        if (!readNode(offset, node)) corrupt();
        uint32_t attributes = le16(node.data());
        if (attributes & 2) {
            leaf_ = decodeLeaf(node);
            leaf_.page = offset;
            haveLeaf_ = true;
            restartWalk();
            return 0;
        }
        uint32_t count = le16(node.data() + 2);
        uint32_t entry = keyLength_ + 8;
        if (12 + uint64_t(count) * entry > kNode) corrupt();
        int32_t chosen = -1;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = node.data() + 12 + size_t(i) * entry;
            if (std::memcmp(e, key_.data(), keyLength_) >= 0) {
                chosen = static_cast<int32_t>(i);
                break;
            }
        }
        // Past every key only SeekNotAbove continues, into the last child, so it can still reach
        // the leaf holding the greatest keys.
        if (chosen < 0) {
            if (mode_ != SeekNotAbove || count == 0) return kNoKey;
            chosen = static_cast<int32_t>(count - 1);
        }
        offset = be32(node.data() + 12 + size_t(chosen) * entry + keyLength_ + 4);
    }
    // Going deeper than kMaxDepth levels is reported through corrupt.
    corrupt();
}

// SeekExact compares the full key length, and SeekPrefix only the search key up to its first NUL.
// Any other mode accepts the first key not below the search key.
bool IndexSearch::passes(const std::string& key) const {
    switch (mode_) {
    case SeekExact: return textCompare(key, key_, keyLength_) == 0;
    case SeekPrefix: {
        size_t n = std::min<size_t>(std::strlen(key_.c_str()), keyLength_);
        return textCompare(key, key_, n) == 0;
    }
    default: return textCompare(key_, key, keyLength_) <= 0;
    }
}

int32_t IndexSearch::seek(std::string_view tag, std::string_view key, int32_t mode) {
    return guarded(errors_, 472, "EEi_indexseek", [&]() -> int32_t {
        mode_ = mode;
        // Node offsets are relative to the file position at the time of this call, so the caller
        // must place file_ at the index header first.
        indexStart_ = static_cast<uint32_t>(file_.tell());
        forward_ = true;
        cursor_ = 0;
        haveLeaf_ = false;
        leaf_ = Leaf{};
        restartWalk();
        status_ = 0;
        active_ = true;
        // Tags are capped at 10 bytes and search keys at 79.
        tag_ = std::string(tag.substr(0, std::min<size_t>(tag.size(), 10)));
        std::string searchKey(cText(key.substr(0, std::min<size_t>(key.size(), 79))));

        uint8_t header[1024];
        // The header gives the root offset at 0, the key length at 12 and option bits at 14.
        if (!file_.readAt(indexStart_, header, 512)) corrupt();
        uint32_t root = le32(header);
        keyLength_ = le16(header + 12);
        uint8_t options = header[14];
        if (keyLength_ == 0 || keyLength_ > kMaxKeyLength) corrupt();
        // key_ ends up at least 80 bytes long and at least keyLength_, so memcmp and c_str over it
        // stay in bounds. With space padding and keyLength_ 10, key AB becomes AB, 8 spaces, then
        // NULs up to 80 bytes.
        auto setKey = [&](char pad) {
            key_ = searchKey;
            if (pad == ' ' && keyLength_ < 80) key_.resize(std::max<size_t>(key_.size(), keyLength_), ' ');
            key_.resize(std::max<size_t>(keyLength_, 80), '\0');
        };

        // Compound index: the root must be a leaf listing tags. Each tag's record value is the
        // offset, from indexStart_, of that tag's own header, which supplies the root and key
        // length for the real search. A missing tag, or a root that is not a leaf, answers kNoTag.
        if (options & 0x40) {
            if (!file_.readAt(indexStart_ + 512, header + 512, 512)) corrupt();
            std::vector<uint8_t> node;
            if (!readNode(root, node)) corrupt();
            if (!(le16(node.data()) & 2)) return kNoTag;
            Leaf tags = decodeLeaf(node);
            bool foundTag = false;
            for (size_t i = 0; i < tags.keys.size(); ++i) {
                if (trimTag(cText(tags.keys[i])) != tag_) continue;
                uint64_t at = uint64_t(indexStart_) + uint32_t(tags.records[i]);
                if (at > 0xFFFFFFFFull || file_.seek(int64_t(at)) != 0) corrupt();
                if (file_.read(header, 1024, 1) != 1) corrupt();
                root = le32(header);
                keyLength_ = le16(header + 12);
                if (keyLength_ == 0 || keyLength_ > kMaxKeyLength) corrupt();
                foundTag = true;
                break;
            }
            if (!foundTag) return kNoTag;
            setKey('\0');
        } else if (options & 0x20) {
            if (!file_.readAt(indexStart_ + 512, header + 512, 512)) corrupt();
            setKey('\0');
        } else {
            // Neither compound nor compact: every node is read as an interior node, so no
            // key is ever found.
            setKey(' ');
            std::vector<uint8_t> node;
            uint32_t offset = root;
            for (int depth = 0; depth < kMaxDepth; ++depth) {
                if (!readNode(offset, node)) return kNoKey;
                uint32_t count = le16(node.data() + 2);
                uint32_t entry = keyLength_ + 8;
                if (count == 0 || 12 + uint64_t(count) * entry > kNode) return kNoKey;
                int32_t chosen = -1;
                for (uint32_t i = 0; i < count && chosen < 0; ++i)
                    if (std::memcmp(node.data() + 12 + size_t(i) * entry, key_.data(), keyLength_) >= 0)
                        chosen = static_cast<int32_t>(i);
                if (chosen < 0) {
                    if (mode_ != SeekNotAbove) return kNoKey;
                    chosen = static_cast<int32_t>(count - 1);
                }
                offset = be32(node.data() + 12 + size_t(chosen) * entry + keyLength_ + 4);
            }
            return kNoKey;
        }

        int32_t descent = descend(root);
        // For SeekNotAbove a failed descent is not final, but with no leaf reached it still
        // answers kNoKey.
        if (descent < 0 && mode_ != SeekNotAbove) return descent;
        if (!haveLeaf_) return kNoKey;
        int32_t lastRecord = kNoKey;
        for (size_t i = 0; i < leaf_.keys.size(); ++i) {
            const std::string& k = leaf_.keys[i];
            // lastRecord follows the greatest key scanned so far, for when no key passes.
            if (mode_ == SeekNotAbove) lastRecord = leaf_.records[i];
            if (!passes(k)) continue;
            // cursor_ sits just after the returned record, where a forward skip resumes.
            cursor_ = i + 1;
            // An inexact SeekNotAbove hit means the search key falls between keys, so one backward
            // skip fetches the record before it. Example: keys A, C, E and search B stop at C with
            // cursor_ 2; the direction change steps back over C, and the counted step yields A.
            // With no earlier key, the skip status is returned instead.
            if (mode_ == SeekNotAbove && textCompare(k, key_, keyLength_) != 0) {
                int32_t before = 0, found = 0;
                int32_t st = skip(0, &before, 1, found, false);
                return found ? before : st;
            }
            return leaf_.records[i];
        }
        // When nothing passes, SeekNotAbove answers the leaf's last record and leaves the cursor
        // at the leaf's end.
        if (mode_ == SeekNotAbove && !leaf_.keys.empty()) {
            cursor_ = leaf_.keys.size();
            return lastRecord;
        }
        return kNoKey;
    });
}

// walked_ holds each leaf page entered since the last restart, seeded with the current leaf, so
// that entering one of them again is seen as a cycle.
void IndexSearch::restartWalk() {
    walk_.clear();
    walked_.clear();
    if (haveLeaf_) {
        walk_.push_back(leaf_.page);
        walked_.insert(leaf_.page);
    }
}

// Forgets the leaves entered after the walk had the given length, so a checked skip can undo its
// step.
void IndexSearch::rewindWalk(size_t length) {
    while (walk_.size() > length) {
        walked_.erase(walk_.back());
        walk_.pop_back();
    }
}

// A sibling that cannot be read, or is not a leaf, ends the walk with false; one already entered
// in this walk goes to corrupt.
bool IndexSearch::enterSibling(uint32_t page) {
    std::vector<uint8_t> node;
    if (!readNode(page, node) || !(le16(node.data()) & 2)) return false;
    if (walked_.count(page)) corrupt();
    Leaf next = decodeLeaf(node);
    next.page = page;
    walked_.insert(page);
    walk_.push_back(page);
    leaf_ = std::move(next);
    return true;
}

// cursor_ is a position between records: a forward step returns the record at cursor_ and moves
// past it, and a backward step returns the one before. Entering a right sibling puts the cursor at
// its start, and a left sibling at its end.
bool IndexSearch::stepForward(int32_t& record) {
    for (int hop = 0; hop < kMaxSiblingHops; ++hop) {
        if (haveLeaf_ && cursor_ < leaf_.keys.size()) {
            record = leaf_.records[cursor_++];
            return true;
        }
        if (!haveLeaf_ || leaf_.right == kNone || !enterSibling(leaf_.right)) return false;
        cursor_ = 0;
    }
    return false;
}

bool IndexSearch::stepBackward(int32_t& record) {
    for (int hop = 0; hop < kMaxSiblingHops; ++hop) {
        if (haveLeaf_ && cursor_ > 0) {
            record = leaf_.records[--cursor_];
            return true;
        }
        if (!haveLeaf_ || leaf_.left == kNone || !enterSibling(leaf_.left)) return false;
        cursor_ = leaf_.keys.size();
    }
    return false;
}

// list must hold count entries, and status_ keeps kStart or kEnd from the previous call. On a
// change of direction the cursor still sits past the record last returned, so one uncounted step
// is taken first to avoid returning it again. That step is skipped when the previous call stopped
// at kStart before a forward skip, or at kEnd before a backward one.
int32_t IndexSearch::skip(int32_t direction, int32_t* list, int32_t count, int32_t& found, bool check) {
    found = 0;
    if (!active_) return kNoSearch;
    return guarded(errors_, 478, "EEi_indexskip", [&]() -> int32_t {
        bool forward = direction > 0;
        int32_t last = status_;
        status_ = 0;
        int32_t record = 0;
        if (forward != forward_) {
            forward_ = forward;
            restartWalk();
            bool extra = forward ? last != kStart : last != kEnd;
            if (extra && !(forward ? stepForward(record) : stepBackward(record)))
                status_ = forward ? kEnd : kStart;
        }
        int32_t n = 0;
        for (; n < count; ++n) {
            Leaf savedLeaf;
            size_t savedCursor = cursor_, savedWalk = walk_.size();
            // With check set, the position is saved before each step, so a key that no longer
            // passes is not used up and the next skip resumes at it.
            if (check) savedLeaf = leaf_;
            if (!(forward ? stepForward(record) : stepBackward(record))) {
                status_ = forward ? kEnd : kStart;
                break;
            }
            if (check) {
                // The key just returned sits before the cursor when moving forward, and at the
                // cursor when moving backward.
                const std::string& k = leaf_.keys[forward ? cursor_ - 1 : cursor_];
                if (!passes(k)) {
                    leaf_ = std::move(savedLeaf);
                    cursor_ = savedCursor;
                    rewindWalk(savedWalk);
                    status_ = forward ? kEnd : kStart;
                    break;
                }
            }
            list[n] = record;
        }
        // Unused slots are set to -1, and a negative direction reverses the results so that list
        // runs in ascending key order.
        for (int32_t i = n; i < count; ++i) list[i] = -1;
        found = n;
        if (direction < 0) std::reverse(list, list + n);
        return status_;
    });
}

// Ends the search, so skip answers kNoSearch until the next seek; with no leaf, restartWalk
// empties the walk.
void IndexSearch::cleanup() {
    active_ = false;
    haveLeaf_ = false;
    leaf_ = Leaf{};
    cursor_ = 0;
    forward_ = true;
    status_ = 0;
    mode_ = 0;
    restartWalk();
}

std::optional<std::string> IndexSearch::strLookUp(std::string_view value, std::string_view name, int32_t start,
                                                  int32_t length, int32_t mode) {
    // The file position is restored on every exit, exceptions included, because seek and
    // readRecord move it.
    int32_t saved = file_.tell();
    struct Restore {
        MetaFileStream& f;
        int32_t pos;
        ~Restore() { f.seek(pos); }
    } restore{file_, saved};

    return guarded(errors_, 480, "EEi_StrLookUp", [&]() -> std::optional<std::string> {
        // Only a second dot splits the name: lib.table.col gives table lib.table and column col,
        // while a name with one dot or none is all table.
        std::string_view tablePart = name, columnPart;
        bool hasColumn = false;
        size_t dot = name.find('.');
        if (dot != std::string_view::npos) {
            size_t second = name.find('.', dot + 1);
            if (second != std::string_view::npos) {
                tablePart = name.substr(0, second);
                columnPart = name.substr(second + 1);
                hasColumn = true;
            }
        }
        // A negative length gives the delimiter as its negated character code, for example -44 for
        // a comma. Otherwise the delimiter is a space, which only the kind-2 scan uses.
        bool hasDelimiter = length < 0;
        char delimiter = hasDelimiter ? static_cast<char>(-length) : ' ';
        std::string key = copyText(value, 0, 511);
        // start is 1-based, and 0 or below means the first byte.
        size_t from = start > 0 ? static_cast<size_t>(start - 1) : 0;

        auto table = directory_.openTable(tablePart);
        if (!table) return std::nullopt;

        // A kind-1 table with an index and a named column is looked up through the index, and the
        // Cleanup guard ends that search on every exit.
        if (table->kind == 1 && hasColumn && table->indexPos) {
            if (file_.seek(table->indexPos) != 0) return std::nullopt;
            struct Cleanup {
                IndexSearch& s;
                ~Cleanup() { s.cleanup(); }
            } done{*this};
            int32_t r = seek(columnPart, key, mode);
            if (r < 1) return std::nullopt;
            // Index record numbers are 1-based: record r starts r - 1 record lengths past
            // recordStart.
            uint64_t at = table->recordStart + uint64_t(r - 1) * uint32_t(table->recordLength);
            if (at > 0xFFFFFFFFull || file_.seek(int64_t(at)) != 0) return std::nullopt;
            table->recordsRead = 0;
            auto rec = directory_.readRecord(*table, false);
            if (!rec) return std::nullopt;
            return trimRight(cText(*rec));
        }
        if (table->kind == 1) {
            // Without an index, each record is scanned in turn. The field comes from the named
            // column's 1-based offset and length, else from a fixed slice from start, else from
            // start up to the delimiter.
            const TableField* field = hasColumn ? table->field(columnPart) : nullptr;
            while (auto rec = directory_.readRecord(*table, false)) {
                std::string_view r(*rec);
                std::string text;
                if (field) {
                    size_t off = static_cast<size_t>(std::max(field->offset - 1, 0));
                    if (off <= r.size()) text = std::string(r.substr(off, uint32_t(field->length)));
                } else if (!hasDelimiter) {
                    text = copyText(r, from, static_cast<size_t>(std::max(length, 0)));
                } else if (from <= r.size()) {
                    size_t pos = r.find(delimiter, from);
                    text = std::string(pos == std::string_view::npos ? r.substr(from) : r.substr(from, pos - from));
                }
                // The first record whose right-trimmed field equals key is returned whole,
                // right-trimmed.
                if (trimRight(cText(text)) == key) return trimRight(cText(r));
            }
            return std::nullopt;
        }
        if (table->kind == 2) {
            // For text lines, start 1 with length 0 means the field begins at the first non-blank
            // character.
            bool skipLeading = start == 1 && length == 0;
            while (auto line = directory_.readRecord(*table, false)) {
                std::string_view s(*line);
                if (skipLeading) s = skipBlanks(s);
                size_t at = skipLeading ? 0 : from;
                std::string text;
                if (at <= s.size()) {
                    // The field ends at the first delimiter. Without one it runs to the line end
                    // for a negative length, and otherwise takes length bytes.
                    size_t pos = s.find(delimiter, at);
                    if (pos != std::string_view::npos)
                        text = std::string(s.substr(at, pos - at));
                    else if (length < 0)
                        text = std::string(s.substr(at));
                    else
                        text = copyText(s, at, static_cast<size_t>(length));
                }
                if (trimRight(text) == key) return trimRight(s);
            }
            return std::nullopt;
        }
        return std::nullopt;
    });
}

int64_t IndexSearch::lookUpQualified(std::string_view value, std::string_view name, int32_t mode) {
    std::string_view head = name.substr(0, std::min<size_t>(name.size(), 30));
    size_t dot = head.find('.');
    size_t second = dot == std::string_view::npos ? dot : head.find('.', dot + 1);
    // The name, cut to 30 bytes, must hold two dots. The part before the second dot names the
    // directory entry, and the rest names the index tag.
    if (second == std::string_view::npos) return -1;
    std::string key = trimRight(value);
    const DirectoryEntry* e = directory_.find(head.substr(0, second));
    // No entry, no index or a failed seek answers 0, while a seek with no match answers -1.
    if (!e || !e->indexPos) return 0;
    if (file_.seek(e->indexPos) != 0) return 0;
    int32_t r = 0;
    try {
        r = seek(head.substr(second + 1), key, mode);
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
    if (r < 1) return -1;
    // Records are taken to fill the end of the entry's stored data, so the first one starts
    // recordCount record lengths before that end. Example: dataPos 1000, storedLength 500, 4
    // records of 100 and r 2 give 1100 + 100 = 1200.
    return int64_t(e->dataPos) + e->storedLength - int64_t(e->recordCount) * e->recordLength +
           int64_t(r - 1) * e->recordLength;
}

}  // namespace trelka

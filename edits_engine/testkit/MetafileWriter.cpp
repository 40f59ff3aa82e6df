#include "edits_engine/testkit/MetafileWriter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace trelka::testkit {

namespace {
constexpr size_t kNode = 512;

void putLE16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void putLE32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void putBE16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
void putBE32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
void append(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
}  // namespace

std::string pad(const std::string& text, size_t width, char fill) {
    std::string s = text.substr(0, std::min(text.size(), width));
    s.resize(width, fill);
    return s;
}

std::string right(const std::string& text, size_t width) {
    std::string s = text.substr(0, std::min(text.size(), width));
    return std::string(width - s.size(), ' ') + s;
}

std::string number(int64_t value, size_t width) { return right(std::to_string(value), width); }

// Table images ----------------------------------------------------------------------------------

DbfWriter::DbfWriter(std::vector<DbfField> fields, uint8_t version) : fields_(std::move(fields)), version_(version) {}

int DbfWriter::recordLength() const {
    int n = 1;
    for (const auto& f : fields_) n += f.length;
    return n;
}

void DbfWriter::addRecord(const std::vector<std::string>& values, bool deleted) {
    std::string rec;
    for (size_t i = 0; i < fields_.size(); ++i)
        rec += pad(i < values.size() ? values[i] : std::string(), size_t(fields_[i].length));
    addRaw(rec, deleted);
}

void DbfWriter::addRaw(const std::string& afterMark, bool deleted) {
    records_.push_back(std::string(1, deleted ? '*' : ' ') + pad(afterMark, size_t(recordLength() - 1)));
}

Bytes DbfWriter::bytes() const {
    Bytes b(size_t(headerLength()), 0);
    b[0] = version_;
    b[1] = 126;  // date of last update: 2026-12-12, as a table tool would write it
    b[2] = 12;
    b[3] = 12;
    putLE32(b, 4, uint32_t(records_.size()));
    putLE16(b, 8, uint32_t(headerLength()));
    putLE16(b, 10, uint32_t(recordLength()));
    uint32_t displacement = 1;
    for (size_t i = 0; i < fields_.size(); ++i) {
        size_t at = 32 + 32 * i;
        const auto& f = fields_[i];
        std::memcpy(&b[at], f.name.data(), std::min<size_t>(f.name.size(), 10));
        b[at + 11] = uint8_t(f.type);
        putLE32(b, at + 12, displacement);
        b[at + 16] = uint8_t(f.length);
        b[at + 17] = uint8_t(f.decimals);
        displacement += uint32_t(f.length);
    }
    b[size_t(headerLength()) - 1] = 0x0D;
    for (const auto& r : records_) append(b, r);
    b.push_back(0x1A);
    return b;
}

// Memo images -----------------------------------------------------------------------------------

MemoWriter::MemoWriter(uint16_t blockSize) : blockSize_(blockSize), image_(512, 0) {
    size_t firstBlock = (512 + blockSize - 1) / blockSize;
    image_.resize(firstBlock * blockSize, 0);
    putBE16(image_, 6, blockSize);
}

int32_t MemoWriter::add(const std::string& text) {
    int32_t block = int32_t(image_.size() / blockSize_);
    size_t at = image_.size();
    size_t used = 8 + text.size();
    size_t blocks = (used + blockSize_ - 1) / blockSize_;
    image_.resize(at + blocks * blockSize_, 0);
    putBE32(image_, at, 1);
    putBE32(image_, at + 4, uint32_t(text.size()));
    std::memcpy(&image_[at + 8], text.data(), text.size());
    putBE32(image_, 0, uint32_t(image_.size() / blockSize_));
    ++count_;
    return block;
}

Bytes MemoWriter::bytes() const { return image_; }

// Index images ----------------------------------------------------------------------------------

namespace {

struct Node {
    Bytes bytes = Bytes(kNode, 0);
};

// Encodes one leaf; false when the keys do not fit.
bool encodeLeaf(const std::vector<IndexKey>& keys, size_t from, size_t count, int L, const LeafFormat& f,
                bool root, Bytes& node) {
    node.assign(kNode, 0);
    putLE16(node, 0, root ? 3 : 2);
    putLE16(node, 2, uint32_t(count));
    putLE32(node, 4, 0xFFFFFFFF);
    putLE32(node, 8, 0xFFFFFFFF);
    uint32_t recMask = f.recordBits >= 32 ? 0xFFFFFFFF : ((1u << f.recordBits) - 1);
    putLE32(node, 14, recMask);
    node[18] = uint8_t((1u << f.duplicateBits) - 1);
    node[19] = uint8_t((1u << f.trailingBits) - 1);
    node[20] = uint8_t(f.recordBits);
    node[21] = uint8_t(f.duplicateBits);
    node[22] = uint8_t(f.trailingBits);
    node[23] = uint8_t(f.width);
    size_t end = kNode;
    std::string previous;
    for (size_t i = 0; i < count; ++i) {
        std::string key = pad(keys[from + i].key, size_t(L), '\0');
        size_t t = 0;
        while (t < size_t(L) && key[size_t(L) - 1 - t] == '\0') ++t;
        t = std::min<size_t>(t, (1u << f.trailingBits) - 1);
        size_t d = 0;
        if (f.compress && i > 0)
            while (d < size_t(L) - t && key[d] == previous[d]) ++d;
        d = std::min<size_t>(d, (1u << f.duplicateBits) - 1);
        size_t fresh = size_t(L) - d - t;
        size_t entryEnd = 24 + (i + 1) * size_t(f.width);
        if (end < entryEnd + fresh) return false;
        end -= fresh;
        std::memcpy(&node[end], key.data() + d, fresh);
        uint64_t v = uint64_t(uint32_t(keys[from + i].record)) | (uint64_t(d) << f.recordBits) |
                     (uint64_t(t) << (f.recordBits + f.duplicateBits));
        for (int b = 0; b < f.width; ++b) node[24 + i * size_t(f.width) + size_t(b)] = uint8_t(v >> (8 * b));
        previous = key;
    }
    putLE16(node, 12, uint32_t(end - (24 + count * size_t(f.width))));
    return true;
}

// Writes the tree of one tag at `base` (an offset in the image); returns the root's offset.
uint32_t writeTree(Bytes& image, const IndexTag& tag, bool withHeader, uint8_t options) {
    std::vector<IndexKey> keys = tag.keys;
    for (auto& k : keys) k.key = pad(k.key, size_t(tag.keyLength), '\0');
    std::stable_sort(keys.begin(), keys.end(), [](const IndexKey& a, const IndexKey& b) { return a.key < b.key; });
    int L = tag.keyLength;
    size_t headerAt = image.size();
    if (withHeader) image.resize(image.size() + 1024, 0);

    // Leaves.
    struct Child {
        uint32_t offset;
        std::string lastKey;
        int32_t lastRecord;
    };
    std::vector<Child> level;
    std::vector<size_t> leafOffsets;
    size_t i = 0;
    Bytes node;
    do {
        size_t limit = tag.keysPerLeaf > 0 ? size_t(tag.keysPerLeaf) : keys.size();
        size_t n = std::min(limit, keys.size() - i);
        if (n > 0 && !encodeLeaf(keys, i, n, L, tag.leaf, false, node)) {
            // The most keys that fit: encodeLeaf fails early, so each try is cheap.
            size_t fits = 0, fails = n;
            while (fails - fits > 1) {
                size_t mid = (fits + fails) / 2;
                (encodeLeaf(keys, i, mid, L, tag.leaf, false, node) ? fits : fails) = mid;
            }
            n = fits;
        }
        if (n == 0 && i < keys.size()) throw std::runtime_error("key does not fit a leaf");
        encodeLeaf(keys, i, n, L, tag.leaf, false, node);
        size_t at = image.size();
        image.insert(image.end(), node.begin(), node.end());
        leafOffsets.push_back(at);
        level.push_back({uint32_t(at), n ? keys[i + n - 1].key : std::string(size_t(L), '\0'),
                         n ? keys[i + n - 1].record : 0});
        i += n;
    } while (i < keys.size());
    for (size_t k = 0; k < leafOffsets.size(); ++k) {
        putLE32(image, leafOffsets[k] + 4, k ? uint32_t(leafOffsets[k - 1]) : 0xFFFFFFFF);
        putLE32(image, leafOffsets[k] + 8, k + 1 < leafOffsets.size() ? uint32_t(leafOffsets[k + 1]) : 0xFFFFFFFF);
    }
    if (tag.circularLeaves) {
        putLE32(image, leafOffsets.front() + 4, uint32_t(leafOffsets.back()));
        putLE32(image, leafOffsets.back() + 8, uint32_t(leafOffsets.front()));
    }
    if (level.size() == 1) putLE16(image, level[0].offset, 3);

    // Interior levels: each entry holds the last key of its child.
    size_t fanout = (kNode - 12) / size_t(L + 8);
    if (tag.keysPerInterior > 0) fanout = std::min(fanout, size_t(tag.keysPerInterior));
    while (level.size() > 1) {
        std::vector<Child> up;
        std::vector<size_t> offsets;
        for (size_t c = 0; c < level.size(); c += fanout) {
            size_t n = std::min(fanout, level.size() - c);
            Bytes in(kNode, 0);
            putLE16(in, 0, 0);
            putLE16(in, 2, uint32_t(n));
            putLE32(in, 4, 0xFFFFFFFF);
            putLE32(in, 8, 0xFFFFFFFF);
            for (size_t e = 0; e < n; ++e) {
                size_t at = 12 + e * size_t(L + 8);
                std::memcpy(&in[at], level[c + e].lastKey.data(), size_t(L));
                putBE32(in, at + size_t(L), uint32_t(level[c + e].lastRecord));
                putBE32(in, at + size_t(L) + 4, level[c + e].offset);
            }
            size_t at = image.size();
            image.insert(image.end(), in.begin(), in.end());
            offsets.push_back(at);
            up.push_back({uint32_t(at), level[c + n - 1].lastKey, level[c + n - 1].lastRecord});
        }
        for (size_t k = 0; k < offsets.size(); ++k) {
            putLE32(image, offsets[k] + 4, k ? uint32_t(offsets[k - 1]) : 0xFFFFFFFF);
            putLE32(image, offsets[k] + 8, k + 1 < offsets.size() ? uint32_t(offsets[k + 1]) : 0xFFFFFFFF);
        }
        if (up.size() == 1) putLE16(image, up[0].offset, 1);
        level = std::move(up);
    }
    uint32_t root = level[0].offset;
    if (withHeader) {
        putLE32(image, headerAt, root);
        putLE16(image, headerAt + 12, uint32_t(L));
        image[headerAt + 14] = options;
    }
    return root;
}

}  // namespace

Bytes IndexWriter::compound(const std::vector<IndexTag>& tags, const LeafFormat& directoryFormat) {
    Bytes image(1024, 0);
    std::vector<size_t> headers;
    // Tag trees first, each after its own 1024-byte header; the directory leaf goes last.
    std::vector<IndexKey> directory;
    for (const auto& tag : tags) {
        size_t headerAt = image.size();
        writeTree(image, tag, true, 0xE0);
        directory.push_back({tag.name, int32_t(headerAt)});
    }
    IndexTag dir{"", 10, directory, 0, 0, directoryFormat};
    std::vector<IndexKey> sorted = directory;
    for (auto& k : sorted) k.key = pad(k.key, 10, '\0');
    std::sort(sorted.begin(), sorted.end(), [](const IndexKey& a, const IndexKey& b) { return a.key < b.key; });
    Bytes node;
    if (!encodeLeaf(sorted, 0, sorted.size(), 10, directoryFormat, true, node))
        throw std::runtime_error("too many tags");
    size_t at = image.size();
    image.insert(image.end(), node.begin(), node.end());
    putLE32(image, 0, uint32_t(at));
    putLE16(image, 12, 10);
    image[14] = 0x60;
    return image;
}

Bytes IndexWriter::single(const IndexTag& tag, uint8_t options) {
    Bytes image(1024, 0);
    uint32_t root = writeTree(image, tag, false, options);
    putLE32(image, 0, root);
    putLE16(image, 12, uint32_t(tag.keyLength));
    image[14] = options;
    return image;
}

// The container ---------------------------------------------------------------------------------

Bytes buildContainer(const std::vector<StoredFile>& files, const ContainerOptions& options) {
    const uint32_t B = options.blockSize;
    DbfWriter directory({{"NAME", 'C', 12}, {"SPARE", 'C', 1}, {"RECCOUNT", 'C', 6}, {"RECLEN", 'C', 6},
                         {"DATABLK", 'C', 10}, {"MEMOBLK", 'C', 10}, {"INDEXBLK", 'C', 10}},
                        options.directoryVersion);
    // Blocks: block 0 holds the block size; each stored part takes whole blocks after it.
    Bytes area(B, 0);
    if (B >= 8) putBE16(area, 6, B);
    auto place = [&](const Bytes& part) -> int64_t {
        if (part.empty()) return 0;
        int64_t block = int64_t(area.size() / B);
        size_t at = area.size();
        size_t blocks = (8 + part.size() + B - 1) / B;
        area.resize(at + blocks * B, 0);
        putBE32(area, at + 4, uint32_t(part.size()));
        std::memcpy(&area[at + 8], part.data(), part.size());
        return block;
    };
    for (const auto& f : files) {
        int64_t data = place(f.data), memo = place(f.memo), index = place(f.index);
        directory.addRecord({f.name, " ", number(f.recordCount, 6), number(f.recordLength, 6), number(data, 10),
                             number(memo, 10), number(index, 10)});
    }
    Bytes out(512, 0);
    std::string banner = "Quendle edits metafile";
    std::memcpy(out.data(), banner.data(), banner.size());
    std::memcpy(&out[41], options.version.data(), std::min<size_t>(4, options.version.size()));
    Bytes dir = directory.bytes();
    out.insert(out.end(), dir.begin(), dir.end());
    out.insert(out.end(), area.begin(), area.end());
    return out;
}

// The engine's tables ---------------------------------------------------------------------------

void MetafileBuilder::addCodeTable(const std::string& name, const std::vector<DbfField>& columns,
                                   const std::vector<std::vector<std::string>>& rows,
                                   const std::map<std::string, int>& tags) {
    DbfWriter table(columns, 0x03);
    for (const auto& r : rows) table.addRecord(r);
    std::vector<IndexTag> indexTags;
    for (const auto& [tag, column] : tags) {
        IndexTag t;
        t.name = tag;
        t.keyLength = columns[size_t(column)].length;
        t.leaf = options_.leaf;
        t.keysPerLeaf = options_.keysPerLeaf;
        t.keysPerInterior = options_.keysPerInterior;
        t.circularLeaves = options_.circularLeaves;
        for (size_t i = 0; i < rows.size(); ++i) {
            std::string key = pad(rows[i][size_t(column)], size_t(t.keyLength));
            while (!key.empty() && key.back() == ' ') key.pop_back();
            t.keys.push_back({key, int32_t(i + 1)});
        }
        indexTags.push_back(std::move(t));
    }
    StoredFile f;
    f.name = name;
    f.data = table.bytes();
    f.index = indexTags.empty() ? Bytes{} : IndexWriter::compound(indexTags);
    f.recordCount = table.recordCount();
    f.recordLength = table.recordLength();
    extra_.push_back(std::move(f));
}

void MetafileBuilder::addEditSetOf(const std::string& name, const std::vector<std::string>& editNames,
                                   int32_t logicBuffer) {
    EditSet set;
    set.name = name;
    int64_t nameBytes = 0, logicBytes = 0, refs = 0;
    for (const auto& editName : editNames) {
        auto it = std::find_if(edits_.begin(), edits_.end(), [&](const Edit& e) { return e.name == editName; });
        if (it == edits_.end()) throw std::runtime_error("no edit " + editName);
        uint32_t record = uint32_t(it - edits_.begin() + 1);
        for (int i = 0; i < 4; ++i) set.editList += char((record >> (8 * i)) & 0xFF);
        std::string description = number(int64_t(it->name.size()), 2) + it->name + number(it->message, 4) +
                                  number(int64_t(it->fields.size()), 2);
        for (int32_t f : it->fields) description += number(f, 8);
        description += number(int64_t(it->logic.size()), 4);
        set.component += number(int64_t(description.size()), 4) + description + it->logic;
        nameBytes += int64_t(it->name.size()) + 1;
        logicBytes += int64_t(it->logic.size()) + 1;
        refs += int64_t(it->fields.size());
    }
    set.numbers[0] = int32_t(nameBytes);
    set.numbers[1] = logicBuffer >= 0 ? logicBuffer : int32_t(logicBytes);
    set.numbers[2] = int32_t(refs);
    editSets_.push_back(std::move(set));
}

std::vector<StoredFile> MetafileBuilder::storedFiles() const {
    std::vector<StoredFile> files;
    auto tagOf = [&](const std::string& name, int length) {
        IndexTag t;
        t.name = name;
        t.keyLength = length;
        t.leaf = options_.leaf;
        t.keysPerLeaf = options_.keysPerLeaf;
        t.keysPerInterior = options_.keysPerInterior;
        t.circularLeaves = options_.circularLeaves;
        return t;
    };
    auto include = [&](const std::string& name) { return !options_.omit.count(name); };

    // _re_ddic.dbf: 13 columns, 172 characters after the deletion mark.
    DbfWriter ddic({{"NAME_S", 'C', 25}, {"NUM1", 'C', 4}, {"LOCAL_NUM", 'C', 8}, {"NAME_L", 'C', 25},
                    {"NUM2", 'C', 4}, {"CODE1", 'C', 2}, {"NUM3", 'C', 8}, {"CHOICES", 'C', 50},
                    {"NAME_T", 'C', 25}, {"CODE2", 'C', 1}, {"SPARE1", 'C', 8}, {"SPARE2", 'C', 8},
                    {"SPARE3", 'C', 4}},
                   0xF5);
    IndexTag localTag = tagOf("CLOCAL_NUM", 8);
    std::map<int32_t, int32_t> ddicRecordOf;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const auto& f = fields_[i];
        ddic.addRecord({f.nameS, "   0", number(f.localNumber, 8), f.nameL, "   0", "  ", number(0, 8), f.choice,
                        f.nameT, " "});
        localTag.keys.push_back({number(f.localNumber, 8), int32_t(i + 1)});
        ddicRecordOf[f.localNumber] = int32_t(i + 1);
    }

    // _re_comp.dbf: 6 columns, 182 characters; its memo holds the layouts' items.
    MemoWriter compMemo(options_.memoBlockSize);
    DbfWriter comp({{"COMP_ID", 'C', 52}, {"NUM1", 'C', 8}, {"NUM2", 'C', 8}, {"NUM3", 'C', 8},
                    {"INFO", 'C', 76}, {"MEMO", 'C', 30}},
                   0xF5);
    for (const auto& l : layouts_) {
        std::string items;
        for (const auto& it : l.items) {
            int32_t ddicRecord = it.ddicRecord ? it.ddicRecord : ddicRecordOf[it.localNumber];
            items += number(it.localNumber, 8) + pad(it.type, 2) + number(it.layoutNumber ? it.layoutNumber : l.number, 4) +
                     number(it.start, 4) + "    " + number(it.length, 4) + std::string(1, it.flag) +
                     number(ddicRecord, 7);
        }
        int32_t block = compMemo.add(items);
        comp.addRaw("RL" + number(l.number, 4) + " " + pad(l.name, 45) + number(34, 4) +
                    number(int64_t(l.items.size()), 4) + std::string(92, ' ') + number(block, 10));
    }
    // _re_edse.dbf: 2 columns, 60 characters; the memo holds each set's edit list.
    MemoWriter edseMemo(options_.memoBlockSize);
    DbfWriter edse({{"NAME", 'C', 50}, {"MEMO", 'C', 10}}, 0xF5);
    for (const auto& set : editSets_) {
        int32_t block = edseMemo.add(set.editList);
        edse.addRecord({set.name, number(block, 10)});
        int32_t compBlock = compMemo.add(set.component);
        comp.addRaw("ES" + pad(set.name, 50) + number(set.numbers[0], 8) + number(set.numbers[1], 8) +
                    number(set.numbers[2], 8) + std::string(76, ' ') + number(compBlock, 10));
    }
    // _re_cedi.dbf: 6 columns, 94 characters.
    DbfWriter cedi({{"NAME", 'C', 50}, {"MSG_NUM", 'C', 4}, {"LOGIC", 'C', 10}, {"DESCRIPT", 'C', 10},
                    {"HELP", 'C', 10}, {"FIELDS", 'C', 10}},
                   0xF5);
    MemoWriter cediMemo(options_.memoBlockSize);
    IndexTag editNameTag = tagOf("EDIT_NAME", 50);
    for (size_t i = 0; i < edits_.size(); ++i) {
        const Edit& e = edits_[i];
        auto memo = [&](const std::string& text) { return text.empty() ? 0 : cediMemo.add(text); };
        std::string fieldList;
        for (int32_t f : e.fields)
            for (int b = 0; b < 4; ++b) fieldList += char((uint32_t(f) >> (8 * b)) & 0xFF);
        cedi.addRecord({e.name, number(e.message, 4), number(memo(e.logic), 10), number(memo(e.description), 10),
                        number(memo(e.help), 10), number(memo(fieldList), 10)});
        std::string key;
        for (char c : e.name.substr(0, 50)) key += char(std::toupper(static_cast<unsigned char>(c)));
        editNameTag.keys.push_back({key, int32_t(i + 1)});
    }
    // _re_erms.dbf: the number and the text.
    DbfWriter erms({{"NUM", 'C', 4}, {"TEXT", 'C', 120}}, 0x03);
    IndexTag numTag = tagOf("NUM", 4);
    int32_t r = 0;
    for (const auto& [num, text] : messages_) {
        erms.addRecord({number(num, 4), text});
        numTag.keys.push_back({number(num, 4), ++r});
    }
    // _re_buff.dbf: only its record count is used.
    DbfWriter buff({{"NAME", 'C', 10}}, 0x03);
    int32_t buffCount = options_.buffRecords >= 0 ? options_.buffRecords : int32_t(fields_.size());
    for (int32_t i = 0; i < buffCount; ++i) buff.addRecord({"F" + std::to_string(i + 1)});

    auto table = [&](const char* name, const DbfWriter& t, const MemoWriter* memo, const Bytes& index) {
        StoredFile f;
        f.name = name;
        f.data = t.bytes();
        if (memo) f.memo = memo->bytes();
        f.index = index;
        f.recordCount = t.recordCount();
        f.recordLength = t.recordLength();
        return f;
    };
    if (include("_re_comp.dbf")) files.push_back(table("_RE_COMP.DBF", comp, &compMemo, {}));
    if (include("_re_ddic.dbf")) files.push_back(table("_RE_DDIC.DBF", ddic, nullptr, IndexWriter::compound({localTag})));
    if (include("_re_edse.dbf")) files.push_back(table("_RE_EDSE.DBF", edse, &edseMemo, {}));
    if (include("_re_cedi.dbf"))
        files.push_back(table("_RE_CEDI.DBF", cedi, cediMemo.empty() ? nullptr : &cediMemo,
                              IndexWriter::compound({editNameTag})));
    if (include("_re_erms.dbf")) files.push_back(table("_RE_ERMS.DBF", erms, nullptr, IndexWriter::compound({numTag})));
    if (include("_re_buff.dbf")) files.push_back(table("_RE_BUFF.DBF", buff, nullptr, {}));
    for (const auto& f : extra_) {
        auto same = std::find_if(files.begin(), files.end(), [&](const StoredFile& g) { return g.name == f.name; });
        if (same != files.end())
            *same = f;
        else
            files.push_back(f);
    }
    return files;
}

Bytes MetafileBuilder::build() const { return buildContainer(storedFiles(), options_.container); }

void MetafileBuilder::write(const std::string& path) const {
    Bytes b = build();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// The sample metafile -----------------------------------------------------------------------------

MetafileBuilder sampleMetafile() {
    MetafileBuilder b;
    struct SampleField {
        int32_t local;
        const char* nameS;
        const char* nameL;
        const char* nameT;
        const char* type;
        int32_t length;
        const char* choice;
    };
    const SampleField sampleFields[] = {
        {10, "RECTYPE", "Record Type", "RTYP", "C", 1, ""},
        {20, "NAMELAST", "Name--Last", "NAMELAST", "S", 10, ""},
        {30, "SITE", "Primary Site", "PSITE", "S", 4, "SITES.DBF.CODE"},
        {40, "DATE1", "Date Form 1", "DT1", "D1", 8, ""},
        {41, "DATE2", "Date Form 2", "DT2", "D2", 4, ""},
        {42, "DATE3", "Date Form 3", "DT3", "D3", 6, ""},
        {43, "DATE4", "Date Form 4", "DT4", "D4", 4, ""},
        {44, "DATE5", "Date Form 5", "DT5", "D5", 8, ""},
        {45, "DATE6", "Date Form 6", "DT6", "D6", 10, ""},
        {46, "DATE7", "Date Form 7", "DT7", "D7", 6, ""},
        {47, "DATE8", "Date Form 8", "DT8", "D8", 8, ""},
        {48, "DATE9", "Date Form 9", "DT9", "D9", 6, ""},
        {49, "DATEA", "Date Form A", "DTA", "DA", 4, ""},
        {50, "COUNT", "Count", "CNT", "I", 4, ""},
        {51, "TOTAL", "Total", "TOT", "L", 4, ""},
        {60, "AMOUNT", "Amount", "AMT", "R", 6, ""},
        {62, "CODEZ", "Code Z", "CDZ", "Z", 5, ""},
        {61, "COMMENT", "Comment", "CMT", "T", 6, ""},
        {70, "ALTONLY", "Alternate Only", "ALTO", "S", 3, ""},
    };
    Layout main{1, "MAIN", {}};
    int32_t start = 1;
    for (const auto& s : sampleFields) {
        b.addField({s.local, s.nameS, s.nameL, s.nameT, s.choice});
        if (s.local == 70) continue;
        main.items.push_back({s.local, s.type, start, s.length});
        start += s.length;
    }
    b.addLayout(main);
    b.addLayout({2, "ALT", {{10, "C", 1, 1}, {20, "S", 2, 10}, {70, "S", 12, 3}}});
    b.addEditSet("Default Set");
    b.addEditSet("Second Set");
    for (int i = 1; i <= 5; ++i) b.addMessage(i, "Message " + std::to_string(i));

    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 57; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "C%03d", i * 2);
        rows.push_back({code, "Site " + std::to_string(i * 2), std::to_string(i % 3)});
    }
    b.addCodeTable("SITES.DBF", {{"CODE", 'C', 4}, {"NAME", 'C', 20}, {"GROUPNO", 'C', 2}}, rows,
                   {{"CODE", 0}, {"NAME", 1}});

    StoredFile notes;
    notes.name = "NOTES.ASC";
    std::string text = "ALPHA first line\r\nBETA second line\r\n  GAMMA indented\r\nDELTA;semi\r\nLAST no newline";
    notes.data.assign(text.begin(), text.end());
    notes.recordCount = 5;
    notes.recordLength = 80;
    b.addStoredFile(notes);

    StoredFile bin;
    bin.name = "TABLE.BIN";
    bin.data = {1, 0, 0, 0, 2, 0, 0, 0};
    bin.recordCount = 2;
    bin.recordLength = 4;
    b.addStoredFile(bin);
    return b;
}

}  // namespace trelka::testkit

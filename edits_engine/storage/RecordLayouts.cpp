#include "edits_engine/storage/RecordLayouts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "edits_engine/base/TextHelpers.h"

namespace trelka {

namespace {
constexpr size_t kCompRecord = 182;   // a component record after its deletion mark
constexpr size_t kDdicRecord = 172;
constexpr size_t kItemMinimum = 34;   // positions the engine reads in a layout item
constexpr size_t kNamesPerField = 78;
constexpr size_t kNameRoom = 26;
constexpr size_t kLayoutNameMax = 31;

std::string rlPrefix(int32_t number) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "RL%4d", number);
    return std::string(buf).substr(0, 6);
}
}  // namespace

int nameKindOf(const char* kindText) {
    if (!kindText) return -1;
    switch (kindText[0]) {
    case 'S': case 's': return NameS;
    case 'L': case 'l': return NameL;
    case 'T': case 't': return NameT;
    default: return -1;
    }
}

char FieldEntry::letter() const {
    char c = type[0];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

void RecordLayouts::reset(int32_t entries) {
    fields_.assign(static_cast<size_t>(std::max(entries, 20)), FieldEntry{});
    layouts_.clear();
    layoutTableCreated_ = false;
    layoutTableHandle_ = 0;
    fieldTableHandle_ = pool_.allocMem(1, 2, false, fields_.size() * sizeof(FieldEntry));
    enumCursor_ = -1;
    enumLayout_ = -1;
    invalidateCache();
    emptyMark_ = 0;
    date_ = DateState{};
}

void RecordLayouts::growFields(size_t by) {
    fields_.resize(fields_.size() + by, FieldEntry{});
    fieldTableHandle_ = pool_.reallocMem(fieldTableHandle_, 1, 25, false, fields_.size() * sizeof(FieldEntry));
}

std::vector<std::string> RecordLayouts::componentRecords(const char* type) const {
    std::vector<std::string> out;
    const DirectoryEntry* comp = directory_.find(kCompTable);
    if (!comp || !comp->dataPos) return out;
    uint32_t count = 0;
    if (!file_.le32At(comp->dataPos + 4, count)) return out;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t at = uint64_t(comp->dataPos) + kCompFirst + uint64_t(i) * kCompStride;
        std::string rec(kCompRecord, '\0');
        if (at > 0xFFFFFFFFull || !file_.readAt(static_cast<uint32_t>(at), rec.data(), rec.size())) break;
        if (!type || rec.compare(0, 2, type) == 0) out.push_back(std::move(rec));
    }
    return out;
}

LayoutEntry* RecordLayouts::findLayout(std::string_view name, bool last) {
    name = name.substr(0, std::min<size_t>(name.size(), kLayoutNameMax));  // as the table keeps it
    LayoutEntry* found = nullptr;
    for (auto& l : layouts_) {
        if (!l.inUse() || !equalsIgnoreCase(l.name, name)) continue;
        found = &l;
        if (!last) break;
    }
    return found;
}

int32_t RecordLayouts::allocLayoutEntry() {
    for (size_t i = 0; i < layouts_.size(); ++i)
        if (!layouts_[i].inUse()) return static_cast<int32_t>(i);
    layouts_.resize(layouts_.size() + 2);
    layoutTableHandle_ = pool_.reallocMem(layoutTableHandle_, 1, 24, false, layouts_.size() * sizeof(LayoutEntry));
    return static_cast<int32_t>(layouts_.size() - 2);
}

int32_t RecordLayouts::freeFieldEntry(int32_t from) {
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < fields_.size(); ++i)
        if (!fields_[i].inUse()) return static_cast<int32_t>(i);
    size_t first = fields_.size();
    growFields(5);
    return static_cast<int32_t>(first);
}

int32_t RecordLayouts::layoutNumber(std::string_view name) {
    if (LayoutEntry* l = findLayout(name)) return l->number;
    std::string want = upper(name);
    want.resize(std::max<size_t>(want.size(), 46), ' ');
    for (const auto& rec : componentRecords("RL")) {
        if (equalsIgnoreCase(std::string_view(rec).substr(7, 30), std::string_view(want).substr(0, 30)))
            return numberAt(std::string_view(rec).substr(2), 4);
    }
    return 0;
}

int32_t RecordLayouts::optInitRecordLayout(int32_t record, const char* name, int32_t kind) {
    const RecordSlots::Slot* slot = records_.slot(record);
    if (!slot) return -1;
    if (!name) throw InvalidArgument("layout name");
    try {
        return initRecordLayout(slot->address, slot->length, name, kind);
    } catch (const InvalidArgument&) {
        throw;
    } catch (...) {
        errors_.failCatchAll(435, "EEi_OptInitRecordLayout");
    }
}

void RecordLayouts::bindAddresses(const LayoutEntry& layout) {
    for (size_t i = 0; i < fields_.size(); ++i) {
        FieldEntry& f = fields_[i];
        if (!f.inUse() || f.layoutNumber != layout.number) continue;
        f.address = (layout.buffer && f.start > 0) ? layout.buffer + static_cast<uint32_t>(f.start - 1) : 0;
        fieldAccess(static_cast<int32_t>(i));  // read once, as binding always has
    }
}

std::string RecordLayouts::nameOf(const FieldEntry& f, int kind) const {
    if (kind < 0 || kind > 2) return {};
    std::string name;
    for (const auto& l : layouts_) {
        if (!l.inUse() || l.number != f.layoutNumber) continue;
        auto block = pool_.bytes(l.namesHandle);
        size_t off = static_cast<size_t>(f.nameOffset[kind]);
        if (off >= block.size()) {
            name.clear();
            continue;
        }
        std::string_view rest(reinterpret_cast<const char*>(block.data()) + off, block.size() - off);
        name = std::string(cText(rest));
    }
    return name;
}

void RecordLayouts::buildNames(LayoutEntry& layout) {
    if (layout.namesHandle) pool_.intFree(layout.namesHandle);
    layout.namesHandle = 0;
    size_t size = static_cast<size_t>(std::max(layout.itemCount, 0)) * kNamesPerField + 1;
    int32_t h = pool_.allocMem(1, 914, false, size);
    layout.namesHandle = h;
    size_t pos = 1;  // byte 0: the empty name
    bool stop = false;
    for (auto& f : fields_) {
        if (stop) break;
        if (!f.inUse() || f.layoutNumber != layout.number) continue;
        f.nameOffset[0] = f.nameOffset[1] = f.nameOffset[2] = 0;
        std::string rec(kDdicRecord, ' ');
        if (!file_.readAt(f.ddicPos, rec.data(), rec.size())) continue;
        std::string names[3] = {trimRight(cText(std::string_view(rec).substr(0, 25))),
                                trimRight(cText(std::string_view(rec).substr(37, 25))),
                                trimRight(cText(std::string_view(rec).substr(126, 25)))};
        for (int k = 0; k < 3 && !stop; ++k) {
            if (k >= 1 && names[k] == names[0]) {
                f.nameOffset[k] = f.nameOffset[0];
                continue;
            }
            if (k == 2 && names[2] == names[1]) {
                f.nameOffset[2] = f.nameOffset[1];
                continue;
            }
            auto block = pool_.bytes(h);
            if (block.size() - pos < kNameRoom) {
                stop = true;
                break;
            }
            f.nameOffset[k] = static_cast<int32_t>(pos);
            std::memcpy(block.data() + pos, names[k].data(), names[k].size());
            block[pos + names[k].size()] = 0;
            pos += names[k].size() + 1;
        }
    }
    pool_.reallocMem(h, 1, 914, false, pos);
}

int32_t RecordLayouts::initRecordLayout(Address buffer, int32_t bufferLength, std::string_view name, int32_t kind) {
    return guarded(errors_, 469, "EEi_InitRecordLayout", [&]() -> int32_t {
        if (!layoutTableCreated_) {
            layouts_.assign(10, LayoutEntry{});
            layoutTableHandle_ = pool_.allocMem(1, 1, false, layouts_.size() * sizeof(LayoutEntry));
            layoutTableCreated_ = true;
        }
        invalidateCache();
        enumCursor_ = -1;
        enumLayout_ = -1;

        if (LayoutEntry* existing = findLayout(name)) {
            existing->buffer = buffer;
            existing->bufferLength = bufferLength;
            bindAddresses(*existing);
            if (kind == BindMeasure) return 0;
            buildNames(*existing);
            return 0;
        }

        int32_t number = layoutNumber(name);
        int32_t index = allocLayoutEntry();
        {
            LayoutEntry& l = layouts_[index];
            l.number = number;
            l.buffer = buffer;
            l.bufferLength = bufferLength;
            l.name = std::string(name.substr(0, std::min<size_t>(name.size(), kLayoutNameMax)));
        }

        const DirectoryEntry* comp = directory_.find(kCompTable);
        if (!comp || !comp->dataPos) errors_.fail(601, "EEi_InitRecordLayout");
        std::string prefix = rlPrefix(number);
        std::string component;
        for (auto& rec : componentRecords(nullptr)) {
            if (rec.compare(0, 6, prefix) == 0) {
                component = std::move(rec);
                break;
            }
        }
        if (component.empty()) errors_.fail(602, "EEi_InitRecordLayout");

        std::string_view c(component);
        int32_t itemLength = numberAt(c.substr(52), 4);
        int32_t itemCount = numberAt(c.substr(56), 4);
        int32_t memoBlock = numberAt(c.substr(152), 10);
        if (itemLength < 1 || itemCount < 0 || uint64_t(itemLength) * uint32_t(itemCount) > file_.size())
            throw std::out_of_range("layout items");
        layouts_[index].itemCount = itemCount;
        const DirectoryEntry* ddic = directory_.find(kDdicTable);
        uint32_t ddicData = ddic ? ddic->dataPos : 0;
        if (file_.seek(directory_.memoTextPos(*comp, memoBlock)) != 0) throw std::out_of_range("layout memo");

        int32_t free = 0;
        for (const auto& f : fields_) free += f.inUse() ? 0 : 1;
        if (free < itemCount) growFields(static_cast<size_t>(itemCount - free) + 5);

        int32_t largestEnd = 0;
        int32_t next = 0;
        std::string item(static_cast<size_t>(itemLength), '\0');
        for (int32_t k = 0; k < itemCount; ++k) {
            if (file_.read(item.data(), item.size(), 1) != 1) throw std::out_of_range("layout item");
            std::string it = item;
            if (it.size() < kItemMinimum) it.resize(kItemMinimum, '\0');
            std::string_view v(it);
            int32_t start = numberAt(v.substr(14), 4);
            int32_t length = numberAt(v.substr(22), 4);
            int32_t end = start + length - 1;
            largestEnd = std::max(largestEnd, end);
            if (end > bufferLength) continue;
            int32_t slot = freeFieldEntry(next);
            FieldEntry f;
            f.localNumber = numberAt(v, 8);
            f.type[0] = it[8];
            f.type[1] = it[9] == ' ' ? '\0' : it[9];
            f.type[2] = '\0';
            f.layoutNumber = numberAt(v.substr(10), 4);
            f.start = start;
            f.length = length;
            f.flags = kind == BindAlternate ? uint8_t(FieldAlternate) : static_cast<uint8_t>(it[26]);
            int32_t ddicRecord = numberAt(v.substr(27), 7);
            uint64_t ddicPos = uint64_t(ddicData) + kDdicFirst + (int64_t(ddicRecord) - 1) * int64_t(kDdicStride);
            f.ddicPos = ddicPos > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(ddicPos);
            char letter = f.letter();
            f.displayLength = (letter == 'D' || letter == 'L' || letter == 'I') ? std::max(length, 9) : length;
            fields_[slot] = f;
            next = slot;
        }

        bindAddresses(layouts_[index]);
        if (kind == BindMeasure) return largestEnd;
        buildNames(layouts_[index]);
        return 0;
    });
}

int32_t RecordLayouts::measureLayout(int32_t number) {
    const DirectoryEntry* comp = directory_.find(kCompTable);
    if (!comp) return 0;
    std::string prefix = rlPrefix(number);
    for (const auto& rec : componentRecords(nullptr)) {
        if (rec.compare(0, 6, prefix) != 0) continue;
        std::string_view c(rec);
        int32_t itemLength = numberAt(c.substr(52), 4);
        int32_t itemCount = numberAt(c.substr(56), 4);
        uint32_t pos = directory_.memoTextPos(*comp, numberAt(c.substr(152), 10));
        if (itemLength < 1 || itemCount < 0) return 0;
        int32_t largest = 0;
        std::string item(std::max<size_t>(size_t(itemLength), kItemMinimum), '\0');
        for (int32_t k = 0; k < itemCount; ++k) {
            uint64_t at = pos + uint64_t(k) * uint32_t(itemLength);
            if (at > 0xFFFFFFFFull || !file_.readAt(static_cast<uint32_t>(at), item.data(), size_t(itemLength)))
                throw std::out_of_range("layout item");
            std::string_view v(item);
            largest = std::max(largest, numberAt(v.substr(14), 4) + numberAt(v.substr(22), 4) - 1);
        }
        return largest;
    }
    return 0;
}

int32_t RecordLayouts::freeRecordLayout(std::string_view name) {
    return guarded(errors_, 607, "EEi_FreeRecordLayout", [&]() -> int32_t {
        LayoutEntry* l = findLayout(name);
        if (!l) return 605;
        int32_t cleared = 0;
        for (auto& f : fields_) {
            if (!f.inUse() || f.layoutNumber != l->number) continue;
            f = FieldEntry{};
            f.layoutNumber = -1;
            f.start = -1;
            ++cleared;
        }
        if (l->namesHandle) pool_.intFree(l->namesHandle);
        *l = LayoutEntry{};
        invalidateCache();
        return cleared ? 0 : 606;
    });
}

int32_t RecordLayouts::getRecordLayoutCount(int32_t& count) {
    return guarded(errors_, 429, "EEi_GetRecordLayoutCount", [&] {
        count = static_cast<int32_t>(componentRecords("RL").size());
        return 0;
    });
}

int32_t RecordLayouts::getEditSetCount(int32_t& count) {
    return guarded(errors_, 423, "EEi_GetEditSetCount", [&] {
        count = static_cast<int32_t>(componentRecords("ES").size());
        return 0;
    });
}

int32_t RecordLayouts::getRecordLayoutName(int32_t index, std::string& name, int32_t& length) {
    return guarded(errors_, 432, "EEi_GetRecordLayoutName", [&]() -> int32_t {
        auto rls = componentRecords("RL");
        if (index < 1 || index > static_cast<int32_t>(rls.size())) return -1;
        std::string_view rec(rls[static_cast<size_t>(index - 1)]);
        name = trimRight(cText(rec.substr(7, 30)));
        // Measured from the stored items: a layout bound at the time stays bound.
        length = measureLayout(numberAt(rec.substr(2), 4));
        return 0;
    });
}

int32_t RecordLayouts::getEditSetName(int32_t index, std::string& name) {
    return guarded(errors_, 425, "EEi_GetEditSetName", [&]() -> int32_t {
        auto sets = componentRecords("ES");
        if (index < 1 || index > static_cast<int32_t>(sets.size())) return 417;
        name = trimRight(cText(std::string_view(sets[static_cast<size_t>(index - 1)]).substr(2, 50)));
        return 0;
    });
}

int32_t RecordLayouts::getRecordLayoutInit(std::string_view name, int32_t& count) {
    return guarded(errors_, 431, "EEi_GetRecordLayoutInit", [&]() -> int32_t {
        LayoutEntry* l = findLayout(name, true);
        if (!l) return 605;
        count = l->itemCount;
        enumCursor_ = -1;
        enumLayout_ = l->number;
        return 0;
    });
}

int32_t RecordLayouts::getRecordLayoutField(FieldInfo& info) {
    return guarded(errors_, 430, "EEi_GetRecordLayoutField", [&]() -> int32_t {
        for (size_t i = static_cast<size_t>(enumCursor_ + 1); i < fields_.size(); ++i) {
            const FieldEntry& f = fields_[i];
            if (!f.inUse() || f.layoutNumber != enumLayout_) continue;
            enumCursor_ = static_cast<int32_t>(i);
            info.start = f.start;
            info.localNumber = f.localNumber;
            info.length = f.length;
            info.handle = static_cast<int32_t>(i);
            info.type = std::string(cText(std::string_view(f.type, 2)));
            info.nameS = nameOf(f, NameS);
            info.nameL = nameOf(f, NameL);
            info.nameT = nameOf(f, NameT);
            return 0;
        }
        enumCursor_ = static_cast<int32_t>(fields_.size());
        return 606;
    });
}

int32_t RecordLayouts::fieldHandle(std::string_view name, const char* kind, const char* layout) {
    return guarded(errors_, 920, "EEi_FieldHandle", [&]() -> int32_t {
        int k = nameKindOf(kind);
        if (k < 0) return -1;
        bool all = !layout || !*layout;
        int32_t fallback = -1;
        for (const auto& l : layouts_) {
            if (!l.inUse() || (!all && !equalsIgnoreCase(l.name, layout))) continue;
            for (size_t i = 0; i < fields_.size(); ++i) {
                const FieldEntry& f = fields_[i];
                if (!f.inUse() || f.layoutNumber != l.number || !equalsIgnoreCase(nameOf(f, k), name)) continue;
                if (!all || !(f.flags & FieldAlternate)) return static_cast<int32_t>(i);
                fallback = static_cast<int32_t>(i);
            }
        }
        return fallback;
    });
}

int32_t RecordLayouts::fieldHandleByLocal(int32_t localNumber, const char* layout) {
    return guarded(errors_, 921, "EEi_FieldHandleByLocal", [&]() -> int32_t {
        bool all = !layout;
        int32_t fallback = -1;
        for (const auto& l : layouts_) {
            if (!l.inUse() || (!all && !equalsIgnoreCase(l.name, layout))) continue;
            for (size_t i = 0; i < fields_.size(); ++i) {
                const FieldEntry& f = fields_[i];
                if (!f.inUse() || f.layoutNumber != l.number || f.localNumber != localNumber) continue;
                if (!all || !(f.flags & FieldAlternate)) return static_cast<int32_t>(i);
                fallback = static_cast<int32_t>(i);
            }
        }
        return fallback;
    });
}

int32_t RecordLayouts::localNumFromHandle(int32_t handle) const {
    if (handle < 0 || handle >= static_cast<int32_t>(fields_.size())) return -1;
    return fields_[static_cast<size_t>(handle)].localNumber;
}

int32_t RecordLayouts::fieldName(int32_t handle, const char* kind, std::string& name) {
    return guarded(errors_, 922, "EEi_FieldName", [&]() -> int32_t {
        if (handle < 0 || handle >= static_cast<int32_t>(fields_.size()) || !fields_[size_t(handle)].inUse())
            return -1;
        int k = nameKindOf(kind);
        if (k >= 0) name = nameOf(fields_[size_t(handle)], k);
        return 0;
    });
}

void RecordLayouts::applyOptions(FieldEntry& f, int32_t options) {
    if (options == 0) {
        f.flags &= static_cast<uint8_t>(~(FieldSkipEdits | FieldNotInEmpty));
        return;
    }
    if (options & 8) f.flags |= FieldSkipEdits; else f.flags &= static_cast<uint8_t>(~FieldSkipEdits);
    if (options & 4) f.flags |= FieldNotInEmpty; else f.flags &= static_cast<uint8_t>(~FieldNotInEmpty);
}

int32_t RecordLayouts::fieldOptions(int32_t handle, int32_t options) {
    return guarded(errors_, 608, "EEi_FieldOptions", [&]() -> int32_t {
        if (handle < 0 || handle >= static_cast<int32_t>(fields_.size())) return 606;
        applyOptions(fields_[size_t(handle)], options);
        invalidateCache();
        if (optionsChanged_) optionsChanged_();
        return 0;
    });
}

int32_t RecordLayouts::recordLayoutOptions(std::string_view name, int32_t options) {
    return guarded(errors_, 609, "EEi_RecordLayoutOptions", [&]() -> int32_t {
        LayoutEntry* l = findLayout(name);
        if (!l) return 605;
        int32_t n = 0;
        for (auto& f : fields_) {
            if (!f.inUse() || f.layoutNumber != l->number) continue;
            applyOptions(f, options);
            ++n;
        }
        if (!n) return 606;
        invalidateCache();
        if (optionsChanged_) optionsChanged_();
        return 0;
    });
}

int32_t RecordLayouts::fieldIndex(int32_t localNumber) {
    int32_t n = localNumber < 0 && localNumber != INT32_MIN ? -localNumber : localNumber;
    if (cacheKind_ == 1 && cacheNumber_ == n) return cacheIndex_;
    bool alternate = false;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const FieldEntry& f = fields_[i];
        if (!f.inUse() || f.localNumber != n) continue;
        if ((f.flags & FieldAlternate) != FieldAlternate) {
            cacheKind_ = 1, cacheNumber_ = n, cacheIndex_ = static_cast<int32_t>(i);
            return cacheIndex_;
        }
        alternate = true;
    }
    return alternate ? -2 : -1;
}

int32_t RecordLayouts::fieldIndexAny(int32_t localNumber) {
    int32_t n = localNumber < 0 && localNumber != INT32_MIN ? -localNumber : localNumber;
    if (cacheKind_ == 2 && cacheNumber_ == n) return cacheIndex_;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].inUse() && fields_[i].localNumber == n) {
            cacheKind_ = 2, cacheNumber_ = n, cacheIndex_ = static_cast<int32_t>(i);
            return cacheIndex_;
        }
    }
    return -1;
}

int32_t RecordLayouts::fieldIndexIn(int32_t localNumber, int32_t layout) {
    int32_t n = localNumber < 0 && localNumber != INT32_MIN ? -localNumber : localNumber;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].inUse() && fields_[i].localNumber == n && fields_[i].layoutNumber == layout)
            return static_cast<int32_t>(i);
    return -1;
}

void RecordLayouts::unbindBuffer(Address buffer, int32_t length) {
    if (!buffer) return;
    for (auto& f : fields_)
        if (f.address >= buffer && f.address <= buffer + static_cast<uint32_t>(length)) f.address = 0;
    for (auto& l : layouts_)
        if (l.buffer == buffer) l.buffer = 0;
    invalidateCache();
}

std::span<uint8_t> RecordLayouts::fieldBytes(const FieldEntry& f) {
    if (!f.address || f.length <= 0) return {};
    if (pool_.roomAt(f.address) < static_cast<size_t>(f.length)) return {};
    return {pool_.resolve(f.address, static_cast<size_t>(f.length)), static_cast<size_t>(f.length)};
}

}  // namespace trelka

#include "edits_engine/runs/ChoiceList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "edits_engine/base/TextHelpers.h"

namespace trelka {

int32_t ChoiceList::init(const char* spec, const char* startKey, uint8_t* widths, int32_t* totalWidth,
                         int32_t* entries) {
    if (!spec) throw InvalidArgument("table definition");
    return guarded(errors_, 436, "EEi_InitChoices",
                   [&] { return open(spec, startKey, widths, totalWidth, entries); });
}

int32_t ChoiceList::initField(int32_t localNumber, const char* startKey, uint8_t* widths, int32_t* totalWidth,
                              int32_t* entries) {
    return guarded(errors_, 437, "EEi_InitFieldChoices", [&]() -> int32_t {
        std::string spec = choiceTab(localNumber);
        if (spec.empty()) return 437;
        return open(spec, startKey, widths, totalWidth, entries);
    });
}

std::string ChoiceList::choiceTab(int32_t localNumber) {
    return guarded(errors_, 55, "EEi_GetChoiceTab", [&]() -> std::string {
        char key[32];
        std::snprintf(key, sizeof key, "%8d", localNumber);
        auto rec = index_.strLookUp(key, "_RE_DDIC.DBF.CLOCAL_NUM", 1, 0, SeekExact);
        if (!rec || rec->size() <= 76) return {};
        return trimRight(std::string_view(*rec).substr(76, 50));
    });
}

int32_t ChoiceList::open(const std::string& spec, const char* startKey, uint8_t* widths, int32_t* totalWidth,
                         int32_t* entries) {
    size_t dot = spec.find('.');
    if (dot == std::string::npos) return 902;
    size_t paren = spec.find('(');
    size_t second = spec.find('.', dot + 1);
    if (second != std::string::npos && paren != std::string::npos && second > paren) second = std::string::npos;
    std::string tablePart = spec.substr(0, std::min(second, paren));
    std::string tag;
    if (second != std::string::npos)
        tag = spec.substr(second + 1, paren == std::string::npos ? std::string::npos : paren - second - 1);
    std::vector<std::string> items;
    bool hasList = paren != std::string::npos;
    if (hasList) {
        std::string list = spec.substr(paren + 1);
        size_t close = list.find(')');
        if (close != std::string::npos) list.resize(close);
        size_t at = 0;
        while (true) {
            size_t comma = list.find(',', at);
            items.push_back(trimBoth(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at)));
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
    }

    // A list still open is released first.
    free();
    table_ = directory_.openTable(tablePart);
    if (!table_) return 904;
    if (table_->kind != 1) return 0;

    columns_.clear();
    auto add = [&](int32_t column) {
        // A column number that names no field of the table is left out.
        if (column >= 1 && column <= table_->fieldCount && columns_.size() < kColumnSlots - 1)
            columns_.push_back(column);
    };
    if (hasList) {
        for (const auto& item : items) {
            int32_t n = numberAt(item, item.size());
            if (n > 0) {
                add(n);
            } else {
                for (int32_t i = 0; i < table_->fieldCount; ++i)
                    if (equalsIgnoreCase(table_->fields[size_t(i)].name, item)) add(i + 1);
            }
        }
    } else {
        for (int32_t i = 0; i < table_->fieldCount; ++i) add(i + 1);
    }

    int32_t total = 0;
    if (widths) widths[0] = static_cast<uint8_t>(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i) {
        int32_t len = table_->fields[size_t(columns_[i] - 1)].length;
        if (widths) widths[i + 1] = static_cast<uint8_t>(len);
        total += len;
    }
    if (totalWidth) *totalWidth = total;

    if (!tag.empty() && table_->indexPos) {
        if (file_.seek(table_->indexPos) != 0) return 903;
        auto invalidIndex = [&] {
            index_.cleanup();
            table_.reset();
            return 903;
        };
        int32_t first = index_.seek(tag, "", SeekPrefix);
        if (first < 0) return invalidIndex();
        int32_t count = 1, record = 0, found = 0;
        try {
            while (true) {
                index_.skip(1, &record, 1, found, false);
                if (found != 1) break;
                ++count;
            }
        } catch (const EngineFailure&) {
            // An index that cannot be walked to its end (leaves linked in a circle, a damaged
            // leaf) is an invalid index.
            errors_.record(903);
            return invalidIndex();
        }
        if (entries) *entries = count;
        file_.seek(table_->indexPos);
        index_.seek(tag, startKey ? startKey : "", SeekPrefix);
        index_.skip(0, &record, 1, found, false);
        index_.skip(0, &record, 1, found, false);
    }
    return 0;
}

int32_t ChoiceList::get(char* rows, int32_t direction, int32_t wanted, int32_t* written) {
    if (!written) throw InvalidArgument("written");
    return guarded(errors_, 826, "EEi_GetChoices", [&]() -> int32_t {
        *written = 0;
        if (!table_ || wanted <= 0) return 0;
        if (!rows) throw InvalidArgument("rows");
        std::vector<int32_t> group(kGroup);
        size_t out = 0;
        std::string record;
        while (wanted > 0) {
            int32_t n = std::min(wanted, kGroup), found = 0;
            index_.skip(direction, group.data(), n, found, false);
            if (found <= 0) break;
            *written += found;
            wanted -= found;
            for (int32_t i = 0; i < found; ++i) {
                int32_t r = group[size_t(i)];
                uint64_t at = table_->recordStart + uint64_t(uint32_t(r - 1)) * uint32_t(table_->recordLength) + 1;
                record.assign(size_t(std::max(table_->recordLength - 1, 0)), '\0');
                if (r < 1 || at > 0xFFFFFFFFull || !file_.readAt(uint32_t(at), record.data(), record.size()))
                    throw std::out_of_range("choice record");
                for (int32_t c : columns_) {
                    const TableField& f = table_->fields[size_t(c - 1)];
                    std::string text = record.substr(std::min<size_t>(size_t(f.offset - 1), record.size()),
                                                     size_t(f.length));
                    text.resize(size_t(f.length), ' ');
                    std::memcpy(rows + out, text.data(), text.size());
                    out += text.size();
                }
                rows[out] = '\0';
            }
        }
        return 0;
    });
}

int32_t ChoiceList::free() {
    return guarded(errors_, 926, "EEi_FreeChoices", [&] {
        table_.reset();
        index_.cleanup();
        return 0;
    });
}

}  // namespace trelka

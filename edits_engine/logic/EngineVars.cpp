#include "edits_engine/logic/EngineVars.h"

#include <algorithm>

#include "edits_engine/storage/TextHelpers.h"

namespace trelka {

namespace {
std::string cut(std::string_view text) { return std::string(text.substr(0, std::min(text.size(), EngineVars::kMaxText))); }
}  // namespace

std::string EngineVars::makeKey(std::string_view name) {
    name = cText(name);
    size_t bracket = name.find('[');
    std::string key;
    if (bracket != std::string_view::npos) {
        std::string base = trimBoth(name.substr(0, bracket));
        int32_t index = numberAt(name.substr(bracket + 1), 19);
        key = base + "[" + std::to_string(index) + "]";
    } else {
        key = trimBoth(name);
    }
    return upper(cut(key));
}

std::string EngineVars::makeIndexKey(std::string_view name, int32_t index) {
    name = cText(name);
    std::string n(name.substr(0, std::min<size_t>(name.size(), 75)));
    return makeKey(n + "[" + std::to_string(index) + "]");
}

int32_t EngineVars::getKey(const std::string& key, std::string& value) const {
    auto it = vars_.find(key);
    if (it == vars_.end()) {
        value.clear();
        return 1001;
    }
    value = it->second.second;
    return 0;
}

void EngineVars::setKey(const std::string& key, std::string_view value) {
    std::string v = trimRight(cut(cText(value)));
    auto it = vars_.find(key);
    if (it != vars_.end()) {
        vars_.erase(it);
    } else if (v.empty() && key.find('[') == std::string::npos) {
        // Clearing a base name also clears the first element of that base.
        auto first = vars_.end();
        for (auto e = vars_.lower_bound(key + "["); e != vars_.end() && e->first.compare(0, key.size() + 1, key + "[") == 0; ++e)
            if (first == vars_.end() || e->second.first < first->second.first) first = e;
        if (first != vars_.end()) vars_.erase(first);
    }
    if (!v.empty()) vars_[key] = {++sequence_, v};
}

int32_t EngineVars::get(std::string_view name, std::string& value) {
    return guarded(errors_, 433, "EEi_GetVar", [&] { return getKey(makeKey(name), value); });
}

int32_t EngineVars::getIndex(std::string_view name, int32_t index, std::string& value) {
    return guarded(errors_, 1002, "EEi_GetVarIndex", [&] { return getKey(makeIndexKey(name, index), value); });
}

int32_t EngineVars::set(std::string_view name, std::string_view value) {
    return guarded(errors_, 449, "EEi_SetVar", [&] {
        setKey(makeKey(name), value);
        return 0;
    });
}

int32_t EngineVars::setIndex(std::string_view name, std::string_view value, int32_t index) {
    return guarded(errors_, 450, "EEi_SetVarIndex", [&] {
        setKey(makeIndexKey(name, index), value);
        return 0;
    });
}

int32_t EngineVars::size(std::string_view name, int32_t& size) {
    return guarded(errors_, 434, "EEi_GetVarSize", [&]() -> int32_t {
        name = cText(name);
        std::string base = upper(trimBoth(name.substr(0, std::min(name.find('['), name.size()))));
        std::string prefix = base + "[";
        bool any = false;
        size = 0;
        for (auto e = vars_.lower_bound(prefix); e != vars_.end() && e->first.compare(0, prefix.size(), prefix) == 0; ++e) {
            int32_t index = numberAt(std::string_view(e->first).substr(prefix.size()), 19);
            size = any ? std::max(size, index) : index;
            any = true;
        }
        if (!any) {
            size = 0;
            return 1003;
        }
        return 0;
    });
}

}  // namespace trelka

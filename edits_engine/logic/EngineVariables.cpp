#include "edits_engine/logic/EngineVariables.h"

#include "edits_engine/logic/TokenStream.h"

#include <algorithm>

namespace trelka::logic {

namespace {

std::string_view trimName(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string_view cutText(std::string_view s) { return s.substr(0, std::min(s.size(), EngineVariables::kMaxText)); }

}  // namespace

std::string EngineVariables::keyOf(std::string_view name) {
    name = cutText(name);
    size_t bracket = name.find('[');
    if (bracket == std::string_view::npos) return upper(trimName(name));
    std::string_view rest = name.substr(bracket + 1);
    size_t i = 0;
    while (i < rest.size() && rest[i] == ' ') ++i;
    int32_t index = toLong(rest.substr(i));
    return upper(trimName(name.substr(0, bracket))) + "[" + std::to_string(index) + "]";
}

std::string EngineVariables::elementName(std::string_view name, int32_t index) {
    return std::string(name.substr(0, std::min<size_t>(name.size(), 75))) + "[" + std::to_string(index) + "]";
}

int32_t EngineVariables::getVar(std::string_view name, std::string& value) const {
    auto it = vars_.find(keyOf(name));
    if (it == vars_.end()) {
        value.clear();
        return kNotFound;
    }
    value = it->second.value;
    return 0;
}

int32_t EngineVariables::getVarIndex(std::string_view name, int32_t index, std::string& value) const {
    return getVar(elementName(name, index), value);
}

void EngineVariables::setVar(std::string_view name, std::string_view value) {
    std::string key = keyOf(name);
    value = cutText(value);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r' || value.back() == '\n')) value.remove_suffix(1);
    if (!vars_.erase(key) && value.empty() && key.find('[') == std::string::npos) {
        // Clearing a plain name that is not set clears the first element of that base
        // (only that one), as the written marks are cleared by base name.
        auto first = vars_.end();
        std::string prefix = key + "[";
        for (auto it = vars_.begin(); it != vars_.end(); ++it)
            if (it->first.compare(0, prefix.size(), prefix) == 0 && (first == vars_.end() || it->second.order < first->second.order))
                first = it;
        if (first != vars_.end()) vars_.erase(first);
    }
    if (value.empty()) return;
    vars_[key] = Entry{std::string(value), next_++};
}

void EngineVariables::setVarIndex(std::string_view name, std::string_view value, int32_t index) {
    setVar(elementName(name, index), value);
}

int32_t EngineVariables::getVarSize(std::string_view name, int32_t& size) const {
    std::string_view base = name.substr(0, name.find('['));
    std::string prefix = upper(trimName(base)) + "[";
    bool any = false;
    size = 0;
    for (const auto& [key, entry] : vars_) {
        if (key.compare(0, prefix.size(), prefix) != 0) continue;
        int32_t n = toLong(std::string_view(key).substr(prefix.size()));
        size = any ? std::max(size, n) : n;
        any = true;
    }
    if (!any) return kNoElements;
    return 0;
}

}  // namespace trelka::logic

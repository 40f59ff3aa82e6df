#pragma once
// Named engine variables: text values shared by the host, the engine and the edit logic.
// Keys are upper case; an array element's key is BASE[index].

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "edits_engine/frame/EngineErrors.h"

namespace trelka {

class EngineVars {
public:
    static constexpr size_t kMaxText = 79;

    explicit EngineVars(EngineErrorState& errors) : errors_(errors) {}

    static std::string makeKey(std::string_view name);
    static std::string makeIndexKey(std::string_view name, int32_t index);

    int32_t get(std::string_view name, std::string& value);                 // 0 or 1001
    int32_t getIndex(std::string_view name, int32_t index, std::string& value);
    int32_t set(std::string_view name, std::string_view value);              // 0
    int32_t setIndex(std::string_view name, std::string_view value, int32_t index);
    int32_t size(std::string_view name, int32_t& size);                      // 0 or 1003
    void clear() { vars_.clear(); }

private:
    int32_t getKey(const std::string& key, std::string& value) const;
    void setKey(const std::string& key, std::string_view value);

    EngineErrorState& errors_;
    // Key to (creation order, value); the order decides which element a base name removes.
    std::map<std::string, std::pair<uint64_t, std::string>> vars_;
    uint64_t sequence_ = 0;
};

}  // namespace trelka

#pragma once
// Named engine variables: texts that the host, the engine and the logic share, kept per
// instance (getvar/setvar, the host's variable exports, the written marks _BUFDIRTY[n]).
// Keys are names in capitals; an array element's key is BASE[index].

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace trelka::logic {

class EngineVariables {
public:
    static constexpr int32_t kNotFound = 1001;    // result of getVar for a missing variable
    static constexpr int32_t kNoElements = 1003;  // result of getVarSize without elements
    static constexpr size_t kMaxText = 79;        // names (with subscript) and values

    // The key a name stands for: blanks around it cut, "NAME [ 007 ]" as NAME[7], capitals.
    static std::string keyOf(std::string_view name);

    // 0 and the value, or kNotFound and the empty text.
    int32_t getVar(std::string_view name, std::string& value) const;
    int32_t getVarIndex(std::string_view name, int32_t index, std::string& value) const;
    // Replaces the variable; an empty value (after trailing blanks are cut) removes it.
    void setVar(std::string_view name, std::string_view value);
    void setVarIndex(std::string_view name, std::string_view value, int32_t index);
    // 0 and the largest index among the elements of the base name, or kNoElements and 0.
    int32_t getVarSize(std::string_view name, int32_t& size) const;

    size_t size() const { return vars_.size(); }
    void clear() { vars_.clear(); }

private:
    struct Entry {
        std::string value;
        uint64_t order = 0;
    };
    static std::string elementName(std::string_view name, int32_t index);
    std::unordered_map<std::string, Entry> vars_;
    uint64_t next_ = 0;
};

}  // namespace trelka::logic

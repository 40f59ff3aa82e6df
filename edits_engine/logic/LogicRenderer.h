#pragma once
// Renders stored edit logic back into readable text, line by line.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace trelka::logic {

// Short name of a field by signed field number (empty when there is none).
using FieldNameLookup = std::function<std::string(int32_t fieldNumber)>;

// Renders the tokens from pos up to the next line-break byte or the end of the logic,
// appending to out; returns the position of that line break or end. A byte that is no
// token is passed over.
size_t renderLogicLine(std::span<const uint8_t> logic, size_t pos, std::string& out,
                       const FieldNameLookup& fieldName = {});

// The whole logic (after its function table), each line followed by the separator.
std::string renderLogic(std::span<const uint8_t> logic, std::string_view separator,
                        const FieldNameLookup& fieldName = {});

}  // namespace trelka::logic

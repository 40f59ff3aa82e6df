#pragma once
// Helpers for tests that feed stored logic written as string literals.

#include <cstdint>
#include <span>
#include <string>

namespace trelka::logic::test {

inline std::span<const uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A stored logic written as text, with its terminating NUL.
inline std::string stored(const std::string& s) { return s + std::string(1, '\0'); }

}  // namespace trelka::logic::test

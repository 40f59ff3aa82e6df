#pragma once

#include <cstdint>

namespace quendle::core {

// The program's random numbers (they spread the retries of busy database writes).
// Randomize seeds from the clock at start-up; tests seed with a fixed value.
void Randomize();
void Randomize(std::uint32_t seed);
// A number in [0, 1).
double Rnd();

} // namespace quendle::core

#include "main/core/Random.h"

#include <chrono>
#include <random>

namespace quendle::core {

namespace {
std::mt19937& engine()
{
    static std::mt19937 e(5489u);
    return e;
}
} // namespace

void Randomize()
{
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    Randomize(static_cast<std::uint32_t>(now ^ (now >> 32)));
}

void Randomize(std::uint32_t seed)
{
    engine().seed(seed);
}

double Rnd()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine());
}

} // namespace quendle::core

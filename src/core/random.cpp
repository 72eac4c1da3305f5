#include "core/random.h"

#include <chrono>

namespace {
// Seeded during static initialisation, before the entry point runs.
std::mt19937 generator(static_cast<uint32_t>(
    std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count()));
}  // namespace

std::mt19937& globalRng() { return generator; }

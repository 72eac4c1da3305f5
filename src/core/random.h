#pragma once
// The process-wide general-purpose generator, seeded from the monotonic clock at start-up.

#include <random>

namespace talvek::core {

std::mt19937& globalRng();

// A uniform double in [0, 1) from two outputs a, b of the global generator: (a + b * 2^32) / 2^64.
double draw_unit();

}  // namespace talvek::core

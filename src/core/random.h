#pragma once
// The process-wide general-purpose generator, seeded from the monotonic clock at start-up.

#include <random>

std::mt19937& globalRng();

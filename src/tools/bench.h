#pragma once
// The fixed search benchmark behind "bench" and --bench.

#include <cstdint>

#include "core/clock.h"

namespace talvek::tools {

// Searches four fixed positions to the depth at full strength; returns the total nodes.
uint64_t runBench(int depth);
// The same, timed: the hash table's pages are mapped in first, so the time is the search's.
core::TimedCount timedBench(int depth);

}  // namespace talvek::tools

#pragma once
// The fixed search benchmark behind "bench" and --bench.

#include <cstdint>

namespace talvek::tools {

// Searches four fixed positions to the depth at full strength; returns the total nodes.
uint64_t runBench(int depth);

}  // namespace talvek::tools

#pragma once
// The fixed search benchmark behind "bench" and --bench.

#include "core/clock.h"

namespace talvek::tools {

// Searches 44 fixed positions to the depth at full strength on one thread, each from an empty
// hash table and empty histories; returns the total nodes and the time of the searches alone.
// The total is the search's fingerprint: the same on every run at the same depth and Hash size.
core::TimedCount runBench(int depth);

}  // namespace talvek::tools

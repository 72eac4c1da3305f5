#pragma once
// How long a search may think: a soft limit for starting new iterations and a hard limit the
// search never passes. All arithmetic in 64 bits, safe for any clock the protocol can carry.

#include <cstdint>

#include "core/move.h"
#include "search/search_limits.h"

namespace talvek::search {

struct TimeBudget {
  int64_t soft = 0;  // ms, 0 = no limit
  int64_t hard = 0;
};

// Clocks and increments above this many milliseconds are treated as this value.
constexpr int64_t CLOCK_CAP = (int64_t(1) << 49) - 1;

// Below this many move overheads on the clock, a game with an increment lives on it.
constexpr int64_t CLOCK_RESERVE_OVERHEADS = 10;

TimeBudget time_budget(const SearchLimits& limits, const core::Position& pos);

// State of the iteration rule across the iterations of one search (main thread only).
struct IterationTimer {
  core::Move prev_move = core::NULL_MOVE;
  int prev_score = 0;
  int stable_count = 0;
  int64_t prev_elapsed = 0;
};

// After a completed iteration: true when no further iteration should start.
bool should_stop_iterating(IterationTimer& timer, int64_t soft, int64_t hard, core::Move best_move,
                           int score, int depth, int64_t elapsed_ms, bool clear_margin);

}  // namespace talvek::search

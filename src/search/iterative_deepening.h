#pragma once
// The root of one search thread: deepening iterations with aspiration windows or several
// principal variations, the "info" lines, and when to stop iterating.

#include <cstdint>
#include <ostream>
#include <vector>

#include "core/position.h"
#include "search/search_result.h"

namespace talvek::search {

// Per-thread switches and counters of the root.
struct RootThreadState {
  bool worker = false;           // helper threads neither print nor apply the time rules
  int aspiration_delta = 30;     // initial half-width of the aspiration window
  bool full_window_root = false;
  int aspiration_researches = 0;
};
RootThreadState& rootState();

void iterative_deepening(SearchResult& result, const core::Position& pos,
                         const std::vector<uint64_t>& gameKeys, int maxDepth, std::ostream& out,
                         int multiPv, const std::vector<core::Move>* searchMoves);

}  // namespace talvek::search

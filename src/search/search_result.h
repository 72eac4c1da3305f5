#pragma once
// What one search produces: the move to play, its line and score, and for several
// principal variations the lines of the last two completed iterations.

#include <cstdint>
#include <vector>

#include "core/move.h"

namespace talvek::search {

struct RootMove {
  core::Move move = core::NULL_MOVE;
  int score = 0;               // centipawns from the root side's view
  std::vector<core::Move> pv;  // begins with move; at most 16 moves
};

struct SearchResult {
  std::vector<RootMove> lines;             // last completed iteration, best first (MultiPV)
  std::vector<RootMove> previous_lines;    // the iteration before
  core::Move best_move = core::NULL_MOVE;  // NULL_MOVE when the root has no legal move
  std::vector<core::Move> pv;
  int score = 0;
  int depth = 0;
  int seldepth = 0;
  uint64_t nodes = 0;
  uint64_t time_ms = 0;
  bool stopped = false;
  bool opening_variety = false;
};

}  // namespace talvek::search

#pragma once
// The strength handicaps the search obeys, and the final move choice under them: a blunder
// picks any root move, move noise any root move scoring within the noise of the best. Draws
// come from the calling thread's generator. The bots set the limits from an Elo level.

#include <cstdint>
#include <vector>

#include "core/move.h"

namespace talvek::search {

// What the search obeys. The defaults are full strength.
struct StrengthLimits {
  int maxDepth = 64;
  uint64_t nodeLimit = 0;  // 0 = unlimited
  int evalNoise = 0;       // centipawns
  int moveNoise = 0;       // centipawns
  int blunder = 0;         // whole percent
  // A level between two whole levels at a depth step searches to the deeper depth on this
  // share of positions (per mille), chosen by the position's key; 0 = never.
  int deeperDepth = 0;
  int deeperPermille = 0;
};

const StrengthLimits& strengthLimits();
// Replaces the limits wholesale, for callers that save and restore them around their work.
void setStrengthLimits(const StrengthLimits& limits);

core::Move strength_choice(const std::vector<core::Move>& rootMoves,
                           const std::vector<int>& rootScores, int bestScore, core::Move bestMove);

}  // namespace talvek::search

/*
 * Holds one set of strength limits shared by all threads and applies its random move choices:
 * blunder first, then move noise, otherwise the best move.
 */
#include "search/strength.h"

#include <random>

#include "search/control.h"

namespace talvek::search {

using namespace core;

namespace {
StrengthLimits limits;

int uniform(int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(threadData().rng);
}
}  // namespace

const StrengthLimits& strengthLimits() { return limits; }

void setStrengthLimits(const StrengthLimits& newLimits) { limits = newLimits; }

Move strength_choice(const std::vector<Move>& rootMoves, const std::vector<int>& rootScores,
                     int bestScore, Move bestMove) {
  // The draw covers 1 to 100 inclusive, so a blunder value of 5 hits on 1 to 5, while 0 draws
  // nothing.
  if (limits.blunder >= 1 && uniform(1, 100) <= limits.blunder)
    return rootMoves[size_t(uniform(0, int(rootMoves.size()) - 1))];
  if (limits.moveNoise >= 1) {
    std::vector<Move> candidates;
    for (size_t i = 0; i < rootMoves.size(); ++i)
      if (rootScores[i] >= bestScore - limits.moveNoise) candidates.push_back(rootMoves[i]);
    // A lone candidate falls through to bestMove without a draw.
    if (candidates.size() >= 2) return candidates[size_t(uniform(0, int(candidates.size()) - 1))];
  }
  return bestMove;
}

}  // namespace talvek::search

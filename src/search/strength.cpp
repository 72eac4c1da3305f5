#include "search/strength.h"

#include "bots/elo_profile.h"

namespace {
thread_local std::mt19937 rng(SEARCH_RNG_SEED);

int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
}  // namespace

std::mt19937& search_rng() { return rng; }
void reseed_search_rng(uint32_t seed) { rng.seed(seed); }

int eval_noise() {
  const int noise = strengthLimits().evalNoise;
  return noise >= 1 ? uniform(-noise, noise) : 0;
}

Move strength_choice(const std::vector<Move>& rootMoves, const std::vector<int>& rootScores,
                     int bestScore, Move bestMove) {
  const StrengthLimits& limits = strengthLimits();
  if (limits.blunder >= 1 && uniform(1, 100) <= limits.blunder)
    return rootMoves[size_t(uniform(0, int(rootMoves.size()) - 1))];
  if (limits.moveNoise >= 1) {
    std::vector<Move> candidates;
    for (size_t i = 0; i < rootMoves.size(); ++i)
      if (i < rootScores.size() && rootScores[i] >= bestScore - limits.moveNoise)
        candidates.push_back(rootMoves[i]);
    if (candidates.size() >= 2) return candidates[size_t(uniform(0, int(candidates.size()) - 1))];
  }
  return bestMove;
}

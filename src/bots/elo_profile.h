#pragma once
// Playing strength as a function of one Elo number: search handicaps (depth, nodes, noise,
// blunders) and the fading-in of evaluation knowledge.

#include <cstdint>
#include <vector>

constexpr int ELO_MIN = 700;
constexpr int ELO_MAX = 2800;
constexpr int ELO_STEP = 50;
// The weakest internal level: below ELO_MIN the handicap is extended (see eloLevel).
constexpr int INTERNAL_ELO_MIN = 0;

struct EloLevel {
  int maxDepth;
  int nodeLimit;
  int moveError;      // centipawns; half of it becomes the eval noise
  double blunderPct;  // percent with one decimal
  int npsTarget;      // documented in the data files only
  int moveNoise;      // centipawns
};

// What the search obeys. The defaults are full strength.
struct StrengthLimits {
  int maxDepth = 64;
  uint64_t nodeLimit = 0;  // 0 = unlimited
  int evalNoise = 0;       // centipawns
  int moveNoise = 0;       // centipawns
  int blunder = 0;         // whole percent
};

// The handicap of an internal level in INTERNAL_ELO_MIN..ELO_MAX; below ELO_MIN it keeps
// growing smoothly (see the README, "Elo labels and the internal levels").
EloLevel eloLevel(int elo);
// 700, 750, ..., 2800.
std::vector<int> eloLevels();

const StrengthLimits& strengthLimits();
// Replaces the limits wholesale, for callers that save and restore them around their work.
void setStrengthLimits(const StrengthLimits& limits);

// Sets the strength limits and the knowledge percentages for an internal level the caller has
// already clamped to INTERNAL_ELO_MIN..ELO_MAX.
void applyElo(int elo);
// No handicaps, all knowledge.
void fullStrength();

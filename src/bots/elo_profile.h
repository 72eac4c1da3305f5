#pragma once
// Playing strength as a function of one Elo number: search handicaps (depth, nodes, noise,
// blunders) and the fading-in of evaluation knowledge.

#include <string>
#include <vector>

#include "search/strength.h"

namespace talvek::bots {

constexpr int ELO_MIN = 700;
constexpr int ELO_MAX = 2800;
constexpr int ELO_STEP = 50;
// The weakest internal level: below ELO_MIN the handicap is extended (see eloLevel).
constexpr int INTERNAL_ELO_MIN = 0;
// The strongest internal level. Above ELO_MAX the levels bridge the gap between the
// strongest label level, whose noise forces every root move to be searched exactly, and full
// strength: no noise and no blunders, a node limit that doubles every
// BRIDGE_LEVELS_PER_DOUBLING levels from BRIDGE_FIRST_NODES, and none at all at the top.
constexpr int INTERNAL_ELO_MAX = 3000;
constexpr int BRIDGE_FIRST_NODES = 100000;
constexpr int BRIDGE_LEVELS_PER_DOUBLING = 40;

struct EloLevel {
  int maxDepth;
  int nodeLimit;
  int moveError;      // centipawns; half of it becomes the eval noise
  double blunderPct;  // percent with one decimal
  int npsTarget;      // documented in the data files only
  int moveNoise;      // centipawns
};

// The handicap of an internal level in INTERNAL_ELO_MIN..INTERNAL_ELO_MAX; below ELO_MIN it
// keeps growing smoothly, above ELO_MAX it bridges to full strength (see docs/data.md, "Elo
// labels and the internal levels").
EloLevel eloLevel(int elo);
// 700, 750, ..., 2800.
std::vector<int> eloLevels();

// Internal levels are whole numbers except at a depth step (a whole level and the next search
// to different depths), where a level such as 727.4 mixes the two depths per position and so
// fills the strength gap the step leaves. Rounds to a whole level where no step lies, else
// to hundredths.
double snapInternalLevel(double level);
// "727.4" or "735": the shortest text that gives the level back.
std::string internalLevelText(double level);

// Sets the strength limits and the knowledge percentages for an internal level the caller has
// already clamped to INTERNAL_ELO_MIN..INTERNAL_ELO_MAX. A fractional level plays as the whole level
// below it, reaching the next level's depth on the fractional share of positions.
void applyElo(double internal);
// The depth limit in force: "2", or "2 (3 on 40% of positions)" for a level at a depth step.
std::string appliedDepthText();
// No handicaps, all knowledge.
void fullStrength();

}  // namespace talvek::bots

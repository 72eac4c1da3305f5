#pragma once
// The static evaluation: a tapered sum of thirteen term groups, each blended by the game
// phase and scaled by its Group.* weight and knowledge percentage, from the side to move's
// point of view.

#include <cstdint>

#include "core/position.h"

namespace talvek::eval {

enum EvalGroup : int {
  GROUP_MATERIAL,
  GROUP_PST,
  GROUP_MOBILITY,
  GROUP_KING_SAFETY,
  GROUP_PAWNS,
  GROUP_ROOKS,
  GROUP_PIECES,
  GROUP_THREATS,
  GROUP_SPACE,
  GROUP_INITIATIVE,
  GROUP_ENDGAME,
  GROUP_AGGRESSION,
  GROUP_COMPLEXITY,
  EVAL_GROUP_COUNT
};

// Lower-case display name of a group ("material", "kingSafety", ...).
const char* evalGroupName(int group);

struct EvalBreakdown {
  int32_t total;     // the final score
  int32_t material;  // tapered material difference before group weight and knowledge
  int32_t pst;       // tapered piece-square difference, likewise
  int32_t tempo;     // the Initiative.Tempo added, unscaled
  int32_t phase;     // 0 (pawn ending) .. 24 (full middlegame)
  int32_t mgSum;     // raw middlegame differences over all groups
  int32_t egSum;
  int32_t groups[EVAL_GROUP_COUNT];
};

EvalBreakdown evaluate(const core::Position& pos);
// The search's entry: the breakdown's total only.
int evaluateScore(const core::Position& pos);

}  // namespace talvek::eval

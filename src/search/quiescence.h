#pragma once
// The quiescence search: resolves captures, promotions, check evasions and, at its first ply
// of a principal-variation node, safe quiet checks before a position is scored.

#include "core/position.h"

namespace talvek::search {

// Fail-soft score of `pos` within (alpha, beta) for the side to move. `ply` is the distance
// from the root (at most MAX_PLY), `qply` the distance from the main search's leaf. The
// position is not modified; the line's keys must end with pos.key (see repetition.h).
int quiescence(const core::Position& pos, int alpha, int beta, int ply, int qply);

}  // namespace talvek::search

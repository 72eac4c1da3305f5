#pragma once
// The final move choice under the strength handicaps: a blunder picks any root move, move
// noise any root move scoring within the noise of the best. Draws come from the calling
// thread's generator.

#include <vector>

#include "core/move.h"

Move strength_choice(const std::vector<Move>& rootMoves, const std::vector<int>& rootScores,
                     int bestScore, Move bestMove);

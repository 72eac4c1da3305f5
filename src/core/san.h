#pragma once
// Standard algebraic notation of a legal move, as score sheets and PGN files write it.

#include <string>

#include "core/move.h"

namespace talvek::core {

// "Nf3", "exd5", "O-O", "e8=Q+", "Qh4#"; the move must be legal in the position.
std::string moveToSan(const Position& pos, Move move);
// The legal move whose notation is `san` (check marks optional); NULL_MOVE when none is.
Move findSanMove(const Position& pos, const std::string& san);

}  // namespace talvek::core

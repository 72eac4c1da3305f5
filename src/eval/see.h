#pragma once
// Static exchange evaluation: the material outcome of a move followed by the best sequence
// of recaptures on its target square, with every recapture tested for legality.

#include "core/move.h"

namespace talvek::eval {

constexpr int SEE_KING_VALUE = 20000;

// Value of a piece type in exchanges and capture ordering: the current middlegame material
// weight, 20000 for the king. Styles and weight changes therefore move these values too.
int exchangeValue(int pieceType);

// Whether the exchange started by the pseudo-legal move gains at least `threshold`
// centipawns for the side to move.
bool seeAtLeast(const core::Position& pos, core::Move move, int threshold);

// The exact exchange value: the largest threshold in -32000..32000 that seeAtLeast accepts.
int seeValue(const core::Position& pos, core::Move move);

}  // namespace talvek::eval

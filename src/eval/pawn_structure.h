#pragma once
// What the pawns alone decide: passed pawns and the counts of doubled, isolated, connected,
// backward and candidate pawns. Most evaluations in a search meet a pawn structure met
// before, so each thread keeps these facts for the structures it has seen. They are counts,
// not weighted scores, so new weights need no clearing.

#include <cstdint>

#include "core/position.h"

namespace talvek::eval {

struct PawnCounts {
  int8_t extra;       // pawns beyond the first on their file
  int8_t isolated;
  int8_t connected;   // supported by a pawn or beside one on its rank
  int8_t backward;
  int8_t candidates;
  uint8_t files;      // bit f set when the colour has a pawn on file f
};

struct PawnFacts {
  core::Bitboard pawns[2];  // the key: both colours' pawns, compared whole
  core::Bitboard passed[2];
  PawnCounts counts[2];
};

// Passed pawns of colour c: no enemy pawn ahead on their own or a neighbouring file, and no
// own pawn ahead on their file.
core::Bitboard passedPawns(int c, core::Bitboard own, core::Bitboard enemy);

// The counts of colour c's pawns, given the squares each side's pawns can capture on (a
// pinned pawn only along its pin line).
PawnCounts countPawns(int c, core::Bitboard own, core::Bitboard enemy, core::Bitboard passed,
                      core::Bitboard support, core::Bitboard enemyPawnAttacks);

// The facts of the position's pawns as if none were pinned, from the calling thread's cache.
const PawnFacts& pawnFacts(const core::Position& pos);

}  // namespace talvek::eval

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

// What shelter and storm read on the three files around a king (its own file and the two
// beside it, moved in from the board's edge), for one king square.
struct KingFiles {
  int8_t king;              // the square they were read for; SQ_NONE before the first
  uint8_t shield[3];        // 100: an own pawn one rank ahead of the king, 35: two ranks, or 0
  uint8_t storm[3];         // (5 - d)^2 for the nearest enemy pawn ahead, d < 5 ranks off, or 0
  uint8_t stormDivisor[3];  // 8 when an own pawn stands right in front of that pawn, else 4
  uint8_t pawns[3];         // bit 0: a pawn on the file, bit 1: an own pawn
};

struct PawnFacts {
  core::Bitboard pawns[2];  // the key: both colours' pawns, compared whole
  core::Bitboard passed[2];
  PawnCounts counts[2];
  KingFiles kingFiles[2];   // for the square each king last stood on
};

// Passed pawns of colour c: no enemy pawn ahead on their own or a neighbouring file, and no
// own pawn ahead on their file.
core::Bitboard passedPawns(int c, core::Bitboard own, core::Bitboard enemy);

// The counts of colour c's pawns, given the squares each side's pawns can capture on (a
// pinned pawn only along its pin line).
PawnCounts countPawns(int c, core::Bitboard own, core::Bitboard enemy, core::Bitboard passed,
                      core::Bitboard support, core::Bitboard enemyPawnAttacks);

// The facts of the position's pawns as if none were pinned, from the calling thread's cache.
PawnFacts& pawnFacts(const core::Position& pos);

// The files around colour c's king on k, read again only when the king has moved.
const KingFiles& kingFiles(PawnFacts& facts, int c, core::Square k);

}  // namespace talvek::eval

#pragma once
// Attack information shared by every evaluation term, built once per evaluation.

#include "core/position.h"
#include "eval/pawn_structure.h"

namespace talvek::eval {

struct EvalInfo {
  core::Bitboard attacksAll[2];     // every attacked square, pins ignored
  core::Bitboard usableAttacks[2];  // pinned men restricted to their pin lines
  core::Bitboard attacksBy[2][6];   // usable attacks per piece kind
  core::Bitboard doubleAttacks[2];  // squares covered by two or more usable sources
  core::Bitboard pieceAttacks[64];  // usable attacks of the knight, bishop, rook or queen there
  core::Bitboard passedPawns[2];
  PawnFacts* pawns;           // counted as if no pawn were pinned
  core::Bitboard pinned[2];   // men of that colour pinned to their own king
  bool discoveredThreat[2];   // a man of that colour masks its slider's line to the enemy king
  core::Square king[2];       // SQ_NONE when the side has no king
  int phase;
};

void buildEvalInfo(const core::Position& pos, EvalInfo& info);

}  // namespace talvek::eval

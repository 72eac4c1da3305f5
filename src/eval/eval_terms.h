#pragma once
// The term groups of the evaluation, each adding to one colour's term vector. Internal to
// the evaluation: evaluate() builds EvalInfo once and hands it to every term.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "eval/eval_info.h"
#include "eval/evaluate.h"

namespace talvek::eval {

// Middlegame and endgame sums of one colour, from that colour's point of view.
struct TermVector {
  int32_t mg[EVAL_GROUP_COUNT];
  int32_t eg[EVAL_GROUP_COUNT];
};

inline int relativeRank(int color, core::Square sq) {
  return color == core::WHITE ? core::rankOf(sq) : 7 - core::rankOf(sq);
}
// King steps from a to b: the larger of the file and rank distances. A table, because the
// initiative term asks it for every piece at every evaluation.
inline constexpr auto SQUARE_DISTANCE = [] {
  std::array<std::array<uint8_t, 64>, 64> table{};
  auto gap = [](int x, int y) { return x > y ? x - y : y - x; };
  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 64; ++b)
      table[a][b] = uint8_t(std::max(gap(core::fileOf(a), core::fileOf(b)),
                                     gap(core::rankOf(a), core::rankOf(b))));
  return table;
}();
inline int distance(core::Square a, core::Square b) { return SQUARE_DISTANCE[a][b]; }
// Squares one step towards the colour's promotion rank; squares off the board drop out.
inline core::Bitboard forward(int color, core::Bitboard b) {
  return color == core::WHITE ? b << 8 : b >> 8;
}
inline core::Bitboard fileMask(int file) { return core::FILE_A << file; }
inline core::Bitboard rankMask(int rank) { return core::RANK_1 << (8 * rank); }
inline core::Bitboard adjacentFiles(int file) {
  return (file > 0 ? fileMask(file - 1) : 0) | (file < 7 ? fileMask(file + 1) : 0);
}
inline core::Square msb(core::Bitboard b) { return 63 - std::countl_zero(b); }

// Both colours' term vectors, sacrifice tolerance applied; returns the game phase.
int computeTerms(const core::Position& pos, TermVector terms[2]);

// Attack units colour c builds against the enemy king, 0..600.
int kingDanger(const core::Position& pos, const EvalInfo& info, int c);
// King safety, initiative, aggression and complexity of colour c.
void addKingTerms(const core::Position& pos, const EvalInfo& info, const int danger[2], int c,
                  TermVector& terms);
// Pawn structure, rooks, pieces, threats, space and passed-pawn king distance of colour c.
void addPawnAndPieceTerms(const core::Position& pos, const EvalInfo& info, int c,
                          TermVector& terms);
// Percentage of the score kept in drawish material balances; score from the side to move.
int drawishFactor(const core::Position& pos, int score);

}  // namespace talvek::eval

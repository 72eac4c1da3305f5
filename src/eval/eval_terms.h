#pragma once
// The term groups of the evaluation, each adding to one colour's term vector. Internal to
// the evaluation: evaluate() builds EvalInfo once and hands it to every term.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "eval/eval_info.h"
#include "eval/evaluate.h"

// Middlegame and endgame sums of one colour, from that colour's point of view.
struct TermVector {
  int32_t mg[EVAL_GROUP_COUNT];
  int32_t eg[EVAL_GROUP_COUNT];
};

inline int relativeRank(int color, Square sq) { return color == WHITE ? rankOf(sq) : 7 - rankOf(sq); }
inline int distance(Square a, Square b) {
  return std::max(std::abs(fileOf(a) - fileOf(b)), std::abs(rankOf(a) - rankOf(b)));
}
// Squares one step towards the colour's promotion rank; squares off the board drop out.
inline Bitboard forward(int color, Bitboard b) { return color == WHITE ? b << 8 : b >> 8; }
inline Bitboard fileMask(int file) { return FILE_A << file; }
inline Bitboard rankMask(int rank) { return RANK_1 << (8 * rank); }
inline Bitboard adjacentFiles(int file) {
  return (file > 0 ? fileMask(file - 1) : 0) | (file < 7 ? fileMask(file + 1) : 0);
}
inline Square msb(Bitboard b) { return 63 - std::countl_zero(b); }

// Both colours' term vectors, sacrifice tolerance applied; returns the game phase.
int computeTerms(const Position& pos, TermVector terms[2]);

// Attack units colour c builds against the enemy king, 0..600.
int kingDanger(const Position& pos, const EvalInfo& info, int c);
// King safety, initiative, aggression and complexity of colour c.
void addKingTerms(const Position& pos, const EvalInfo& info, const int danger[2], int c,
                  TermVector& terms);
// Pawn structure, rooks, pieces, threats, space and passed-pawn king distance of colour c.
void addPawnAndPieceTerms(const Position& pos, const EvalInfo& info, int c, TermVector& terms);
// Percentage of the score kept in drawish material balances; score from the side to move.
int drawishFactor(const Position& pos, int score);

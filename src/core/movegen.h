#pragma once
// Pseudo-legal move generation, legal move lists, perft.

#include <cstdint>
#include <ostream>

#include "core/move.h"

// A sane position never has more than 218 moves, but the FEN reader accepts any placement
// (twenty queens, pawns everywhere), so the list is sized for the worst pseudo-legal count
// of an arbitrary board: at most 32 x 32 piece moves plus promotions, castling and en passant.
constexpr int MAX_MOVES = 1152;

struct MoveList {
  Move moves[MAX_MOVES];
  int count = 0;
  void add(Move m) { moves[count++] = m; }
};

void generateMoves(const Position& pos, MoveList& list, bool tacticalOnly);
int legalMoves(const Position& pos, MoveList& list);
bool hasLegalMove(const Position& pos);
uint64_t perft(const Position& pos, int depth);
uint64_t perftDivide(const Position& pos, int depth, std::ostream& out);

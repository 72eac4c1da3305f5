#pragma once
// Pseudo-legal move generation, legal move lists, perft.

#include <cstdint>
#include <ostream>

#include "core/move.h"

namespace talvek::core {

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

// isLegal for the moves of one position, made cheap: out of check, a plain move or promotion
// of a man that is neither the king nor pinned keeps the king safe; only the other moves take
// the full test.
class LegalMoveFilter {
 public:
  // `inCheck` says whether the side to move is in check, as the caller knows already.
  LegalMoveFilter(const Position& pos, bool inCheck);
  bool legal(Move m) const {
    const int kind = moveKind(m);
    if (quick_ && (kind == NORMAL || kind == PROMOTION) && !(fullTest_ & bit(moveFrom(m))))
      return true;
    return isLegal(pos_, m);
  }

 private:
  const Position& pos_;
  bool quick_ = false;
  Bitboard fullTest_ = 0;  // the king and the pinned men
};

int legalMoves(const Position& pos, MoveList& list);
bool hasLegalMove(const Position& pos);
uint64_t perft(const Position& pos, int depth);
uint64_t perftDivide(const Position& pos, int depth, std::ostream& out);

}  // namespace talvek::core

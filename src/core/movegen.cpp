/*
 * Lists the moves of a position from its bitboards and counts move trees. Generation is
 * pseudo-legal: a listed move may still leave the king attacked, and a second step drops those,
 * with isLegal on each move or, in perft, with LegalMoveFilter, which spares most moves that test.
 * The generators append to the caller's list without clearing it. The position passed in is only
 * read; perft and perftDivide play moves on a copy, so nothing has to be undone.
 */
#include "core/movegen.h"

#include "core/attacks.h"

namespace talvek::core {

namespace {

// Counts down from 3 to 0, so the queen comes first in the list and the knight last.
void addPromotions(MoveList& list, Square from, Square to) {
  for (int promo = 3; promo >= 0; --promo) list.add(makeMoveCode(from, to, PROMOTION, promo));
}

// Pawn moves by whole-board shifts; `forward` is the signed square offset of a push.
void generatePawnMoves(const Position& pos, MoveList& list, bool tacticalOnly) {
  const int us = pos.sideToMove;
  const Bitboard pawns = pos.piecesOf(us, PAWN);
  const Bitboard enemies = pos.colors[us ^ 1];
  const Bitboard empty = ~pos.occupied;
  const Bitboard lastRank = us == WHITE ? RANK_8 : RANK_1;
  const int forward = us == WHITE ? 8 : -8;
  // Shifting by a negative count is undefined in C++, so the sign of the offset picks the
  // operator.
  auto shift = [](Bitboard b, int by) { return by > 0 ? b << by : b >> -by; };

  // Kept whole even when only tactical moves are wanted, since the loop below filters its own copy
  // and the double step builds on this set.
  Bitboard single = shift(pawns, forward) & empty;
  for (Bitboard b = single & (tacticalOnly ? lastRank : ~Bitboard(0)); b;) {
    const Square to = popLsb(b);
    if (bit(to) & lastRank)
      addPromotions(list, to - forward, to);
    else
      list.add(makeMoveCode(to - forward, to));
  }
  if (!tacticalOnly) {
    // Rank 3 for White, rank 6 for Black: a pawn standing there after a single push came from its
    // home rank. Pushing that set once more demands that both squares ahead are empty.
    const Bitboard thirdRank = us == WHITE ? RANK_1 << 16 : RANK_1 << 40;
    for (Bitboard b = shift(single & thirdRank, forward) & empty; b;) {
      const Square to = popLsb(b);
      list.add(makeMoveCode(to - 2 * forward, to));
    }
  }
  // First towards one side of the board for every pawn, then towards the other.
  const int captureSteps[2] = {us == WHITE ? 7 : -7, us == WHITE ? 9 : -9};
  // A diagonal step can run over the board's edge: White's +7 from a4 (24) gives 31, which is h4,
  // and +9 from h4 (31) gives 40, which is a6. Masking out the file where such steps land removes
  // them.
  const Bitboard wrapMasks[2] = {us == WHITE ? ~FILE_H : ~FILE_A, us == WHITE ? ~FILE_A : ~FILE_H};
  for (int dir = 0; dir < 2; ++dir) {
    for (Bitboard b = shift(pawns, captureSteps[dir]) & wrapMasks[dir] & enemies; b;) {
      const Square to = popLsb(b);
      const Square from = to - captureSteps[dir];
      if (bit(to) & lastRank)
        addPromotions(list, from, to);
      else
        list.add(makeMoveCode(from, to));
    }
  }
  // The squares an enemy pawn on the en passant square would attack are those from which our pawns
  // can capture onto it. The target is empty, so the capture loops above can't find this move.
  if (pos.epSquare != SQ_NONE)
    for (Bitboard b = pawnAttacks(us ^ 1, pos.epSquare) & pawns; b;)
      list.add(makeMoveCode(popLsb(b), pos.epSquare, EN_PASSANT));
}

template <typename AttackFn>
void generatePieceMoves(MoveList& list, Bitboard pieces, Bitboard targets, AttackFn attacks) {
  while (pieces) {
    const Square from = popLsb(pieces);
    for (Bitboard b = attacks(from) & targets; b;) list.add(makeMoveCode(from, popLsb(b)));
  }
}

// Relies on the rights bits to vouch for king and rook on their home squares; only the squares
// between them and the king's path are examined here.
void generateCastling(const Position& pos, MoveList& list) {
  const int us = pos.sideToMove, them = us ^ 1;
  const int base = us == WHITE ? 0 : 56;
  const int kingRight = us == WHITE ? 1 : 4, queenRight = us == WHITE ? 2 : 8;
  auto emptySquares = [&](std::initializer_list<int> files) {
    for (int f : files)
      if (pos.board[base + f] != NO_PIECE) return false;
    return true;
  };
  auto safeSquares = [&](std::initializer_list<int> files) {
    for (int f : files)
      if (isAttacked(pos, base + f, them)) return false;
    return true;
  };
  if ((pos.castling & kingRight) && emptySquares({5, 6}) && safeSquares({4, 5, 6}))
    list.add(makeMoveCode(base + 4, base + 6, CASTLING));
  // The b-file square must be empty for the rook to pass, but it may be attacked, because the king
  // never crosses it.
  if ((pos.castling & queenRight) && emptySquares({1, 2, 3}) && safeSquares({4, 3, 2}))
    list.add(makeMoveCode(base + 4, base + 2, CASTLING));
}

// Men of the side to move that are the only man between their king and an enemy slider.
Bitboard pinnedMen(const Position& pos, Square king) {
  const int us = pos.sideToMove;
  const Bitboard queens = pos.pieces[QUEEN];
  // Attacks from the king over an empty board reach the enemy sliders that would give check if
  // nothing stood between.
  Bitboard snipers = ((rookAttacks(king, 0) & (pos.pieces[ROOK] | queens)) |
                      (bishopAttacks(king, 0) & (pos.pieces[BISHOP] | queens))) &
                     pos.colors[us ^ 1];
  Bitboard pinned = 0;
  while (snipers) {
    const Bitboard blockers = between(popLsb(snipers), king) & pos.occupied;
    // Clearing the lowest bit leaves zero when exactly one man blocks the line. A lone enemy
    // blocker is no pin and falls to the colour mask.
    if (blockers && !(blockers & (blockers - 1))) pinned |= blockers & pos.colors[us];
  }
  return pinned;
}

}  // namespace

void generateMoves(const Position& pos, MoveList& list, bool tacticalOnly) {
  const int us = pos.sideToMove;
  // Tactical mode narrows the targets to enemy men. King moves onto attacked squares are still
  // listed and left to the legality test.
  const Bitboard targets = tacticalOnly ? pos.colors[us ^ 1] : ~pos.colors[us];
  const Bitboard occ = pos.occupied;
  generatePawnMoves(pos, list, tacticalOnly);
  generatePieceMoves(list, pos.piecesOf(us, KNIGHT), targets, knightAttacks);
  generatePieceMoves(list, pos.piecesOf(us, KING), targets, kingAttacks);
  generatePieceMoves(list, pos.piecesOf(us, BISHOP), targets,
                     [occ](Square s) { return bishopAttacks(s, occ); });
  generatePieceMoves(list, pos.piecesOf(us, ROOK), targets,
                     [occ](Square s) { return rookAttacks(s, occ); });
  generatePieceMoves(list, pos.piecesOf(us, QUEEN), targets,
                     [occ](Square s) { return queenAttacks(s, occ); });
  if (!tacticalOnly) generateCastling(pos, list);
}

int legalMoves(const Position& pos, MoveList& list) {
  // The pseudo-legal moves need a list of their own, as `list` may already hold moves; the count
  // returned includes those.
  MoveList pseudo;
  generateMoves(pos, pseudo, false);
  for (int i = 0; i < pseudo.count; ++i)
    if (isLegal(pos, pseudo.moves[i])) list.add(pseudo.moves[i]);
  return list.count;
}

// Tries single pawn pushes first, which often answers without building a list, and falls back to
// full generation. One promotion piece is enough to ask about, since all four would block the same
// lines to the king.
bool hasLegalMove(const Position& pos) {
  const int us = pos.sideToMove;
  const int forward = us == WHITE ? 8 : -8;
  const Bitboard pawns = pos.piecesOf(us, PAWN);
  Bitboard pushes = (us == WHITE ? pawns << 8 : pawns >> 8) & ~pos.occupied;
  const Bitboard lastRank = us == WHITE ? RANK_8 : RANK_1;
  while (pushes) {
    const Square to = popLsb(pushes);
    const Move m = bit(to) & lastRank ? makeMoveCode(to - forward, to, PROMOTION, 3)
                                      : makeMoveCode(to - forward, to);
    if (isLegal(pos, m)) return true;
  }
  MoveList list;
  generateMoves(pos, list, false);
  for (int i = 0; i < list.count; ++i)
    if (isLegal(pos, list.moves[i])) return true;
  return false;
}

LegalMoveFilter::LegalMoveFilter(const Position& pos, bool inCheck) : pos_(pos) {
  // The shortcut holds for a side with one king. A board from a FEN may hold two, and isLegal
  // then guards the first of wherever they stand after the move: every move takes it.
  const Bitboard kings = pos.piecesOf(pos.sideToMove, KING);
  const Square king = lsb(kings);
  // Without a king `quick_` stays false as well, and bit() is not called on a square that doesn't
  // exist.
  if (kings && !(kings & (kings - 1)) && !inCheck) {
    quick_ = true;
    fullTest_ = pinnedMen(pos, king) | bit(king);
  }
}

uint64_t perft(const Position& pos, int depth) {
  // At depth 0 the position itself is the one leaf.
  if (depth <= 0) return 1;
  MoveList list;
  generateMoves(pos, list, false);
  const LegalMoveFilter filter(pos, inCheck(pos));
  uint64_t nodes = 0;
  for (int i = 0; i < list.count; ++i) {
    const Move m = list.moves[i];
    if (!filter.legal(m)) continue;
    // The last ply is counted without playing the moves, which saves a copy and a call per leaf.
    if (depth == 1) {
      ++nodes;
    } else {
      Position child = pos;
      makeMove(child, m);
      nodes += perft(child, depth - 1);
    }
  }
  return nodes;
}

// Prints the leaf count below each root move, to locate a wrong total by comparing the lines.
// Below depth 1 it prints nothing and returns 1, as perft does.
uint64_t perftDivide(const Position& pos, int depth, std::ostream& out) {
  if (depth < 1) return 1;
  MoveList list;
  legalMoves(pos, list);
  uint64_t total = 0;
  for (int i = 0; i < list.count; ++i) {
    uint64_t count = 1;
    if (depth > 1) {
      Position child = pos;
      makeMove(child, list.moves[i]);
      count = perft(child, depth - 1);
    }
    out << moveToUci(list.moves[i]) << ": " << count << '\n';
    total += count;
  }
  out << "\nTotal: " << total << '\n';
  return total;
}

}  // namespace talvek::core

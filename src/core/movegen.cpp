#include "core/movegen.h"

#include <array>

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

// The squares of one rank from a to b, both included.
constexpr Bitboard rankSpan(Square a, Square b) {
  const Square low = a < b ? a : b, high = a < b ? b : a;
  return (bit(high) << 1) - bit(low);  // wraps to the right set when high is h8
}

// What one castling needs, by colour, king file, wing (0 king side) and rook file: the squares
// that must be empty and those the king stands on or passes over. The king goes to the g or c
// file and the rook next to it on the inside, in standard chess and in Chess960 alike.
struct CastlingPath {
  Bitboard empty, kingPath;
};
constexpr auto CASTLING_PATHS = [] {
  std::array<std::array<std::array<std::array<CastlingPath, 8>, 2>, 8>, 2> paths{};
  for (int color = 0; color < 2; ++color)
    for (int kingFile = 0; kingFile < 8; ++kingFile)
      for (int side = 0; side < 2; ++side)
        for (int rookFile = 0; rookFile < 8; ++rookFile) {
          const Square base = color == WHITE ? 0 : 56;
          const Square king = base + kingFile, rook = base + rookFile;
          const Square kingTo = base + (side == 0 ? 6 : 2), rookTo = base + (side == 0 ? 5 : 3);
          const Bitboard kingPath = rankSpan(king, kingTo);
          paths[color][kingFile][side][rookFile] = {
              (kingPath | rankSpan(rook, rookTo)) & ~bit(king) & ~bit(rook), kingPath};
        }
  return paths;
}();

// Castling over an empty path: no square the king stands on or passes over may be attacked.
// In Chess960 the rook may also have shielded the king's target along the rank (a rook on b1,
// an enemy queen on a1): isLegal, which makes the castling on a copy, rejects that one.
void addCastlingIfSafe(const Position& pos, MoveList& list, Square king, int side,
                       Bitboard kingPath) {
  for (Bitboard squares = kingPath; squares;)
    if (isAttacked(pos, popLsb(squares), pos.sideToMove ^ 1)) return;
  const Square kingTo = (pos.sideToMove == WHITE ? 0 : 56) + (side == 0 ? 6 : 2);
  list.add(makeMoveCode(king, kingTo, CASTLING));
}

// Without Chess960 king and rooks stand on the standard squares, known here at compile time,
// so the table is read at a fixed place: worth a few percent of perft's speed.
template <bool CHESS960>
void generateCastling(const Position& pos, MoveList& list) {
  const int us = pos.sideToMove;
  const int rights = (pos.castling >> (2 * us)) & 3;
  if (!rights) return;
  const Square king = CHESS960 ? pos.castlingKing[us] : STANDARD_CASTLING_KING[us];
  const auto& forKing = CASTLING_PATHS[us][fileOf(king)];
  for (int side = 0; side < 2; ++side) {  // king side first
    if (!(rights & (1 << side))) continue;
    const int right = us * 2 + side;
    const Square rook = CHESS960 ? pos.castlingRook[right] : STANDARD_CASTLING_ROOK[right];
    const CastlingPath& path = forKing[side][fileOf(rook)];
    if (!(pos.occupied & path.empty)) addCastlingIfSafe(pos, list, king, side, path.kingPath);
  }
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
  if (!tacticalOnly) {
    if (pos.chess960)
      generateCastling<true>(pos, list);
    else
      generateCastling<false>(pos, list);
  }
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
    out << moveToUci(pos, list.moves[i]) << ": " << count << '\n';
    total += count;
  }
  out << "\nTotal: " << total << '\n';
  return total;
}

}  // namespace talvek::core

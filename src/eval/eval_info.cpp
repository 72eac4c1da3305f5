/*
 * Gathers the attack maps, pins and game phase that the evaluation terms read. Pins are found
 * first, because the attack maps cut a pinned man's attacks down to its pin line. Each colour then
 * gets two views: all attacks with pins ignored, and usable attacks with pins respected, from
 * which the doubly covered squares follow.
 */
#include "eval/eval_info.h"

#include <algorithm>

#include "core/attacks.h"

namespace talvek::eval {

using namespace core;

namespace {

// A man between its king and an enemy slider, alone on that line, is pinned when it is the
// king's own; when it belongs to the slider's side, moving it uncovers an attack on the king.
void findPins(const Position& pos, EvalInfo& info) {
  for (int c = WHITE; c <= BLACK; ++c) {
    const Square k = info.king[c];
    if (k == SQ_NONE) continue;
    const int them = c ^ 1;
    const Bitboard queens = pos.piecesOf(them, QUEEN);
    // Looking out from the king on an empty board finds every slider lined up with it, whatever
    // stands between.
    Bitboard pinners = ((pos.piecesOf(them, BISHOP) | queens) & bishopAttacks(k, 0)) |
                       ((pos.piecesOf(them, ROOK) | queens) & rookAttacks(k, 0));
    while (pinners) {
      const Bitboard blockers = between(k, popLsb(pinners)) & pos.occupied;
      // No blocker means the slider already gives check; two or more mean that moving one uncovers
      // nothing. Clearing the lowest bit leaves zero only for a single man.
      if (!blockers || (blockers & (blockers - 1))) continue;
      if (blockers & pos.colors[c])
        info.pinned[c] |= blockers;
      else
        info.discoveredThreat[them] = true;
    }
  }
}

Bitboard sliderOrLeaperAttacks(int kind, Square sq, Bitboard occupied) {
  switch (kind) {
    case KNIGHT: return knightAttacks(sq);
    case BISHOP: return bishopAttacks(sq, occupied);
    case ROOK: return rookAttacks(sq, occupied);
    default: return queenAttacks(sq, occupied);
  }
}

void buildAttacks(const Position& pos, EvalInfo& info, int c) {
  const Square k = info.king[c];
  Bitboard all = 0, usable = 0, twice = 0;
  auto addSource = [&](Bitboard full, Bitboard use) {
    all |= full;
    // The overlap must be taken before `usable` absorbs the new source, or every square would
    // count as doubly covered.
    twice |= usable & use;
    usable |= use;
  };

  // Unpinned pawns in bulk: within one capture direction every square has one attacker.
  const Bitboard pawns = pos.piecesOf(c, PAWN);
  const Bitboard freePawns = pawns & ~info.pinned[c];
  // White's e4 (28) attacks f5 (37), nine squares up. Masking the edge file stops a pawn from
  // wrapping round to the other side of the board.
  auto east = [c](Bitboard b) { return c == WHITE ? (b & ~FILE_H) << 9 : (b & ~FILE_H) >> 7; };
  auto west = [c](Bitboard b) { return c == WHITE ? (b & ~FILE_A) << 7 : (b & ~FILE_A) >> 9; };
  addSource(east(freePawns), east(freePawns));
  addSource(west(freePawns), west(freePawns));
  for (Bitboard b = pawns & info.pinned[c]; b;) {
    const Square sq = popLsb(b);
    // A pawn pinned on a diagonal may still capture along it. `k` is valid here, since only a side
    // with a king has pinned men.
    addSource(pawnAttacks(c, sq), pawnAttacks(c, sq) & line(k, sq));
  }
  // At this point `usable` holds pawn attacks alone; later sources would spoil it.
  info.attacksBy[c][PAWN] = usable;

  if (k != SQ_NONE) {
    info.attacksBy[c][KING] = kingAttacks(k);
    addSource(kingAttacks(k), kingAttacks(k));
  }

  for (int kind = KNIGHT; kind <= QUEEN; ++kind) {
    Bitboard kindAttacks = 0;
    for (Bitboard b = pos.piecesOf(c, kind); b;) {
      const Square sq = popLsb(b);
      const Bitboard full = sliderOrLeaperAttacks(kind, sq, pos.occupied);
      const Bitboard use = (info.pinned[c] & bit(sq)) ? full & line(k, sq) : full;
      // Only squares holding a knight, bishop, rook or queen get an entry, so read no others.
      info.pieceAttacks[sq] = use;
      kindAttacks |= use;
      addSource(full, use);
    }
    info.attacksBy[c][kind] = kindAttacks;
  }
  info.attacksAll[c] = all;
  info.usableAttacks[c] = usable;
  info.doubleAttacks[c] = twice;
}

}  // namespace

void buildEvalInfo(const Position& pos, EvalInfo& info) {
  for (int c = WHITE; c <= BLACK; ++c) {
    info.king[c] = pos.kingSquare(c);
    info.pinned[c] = 0;
    info.discoveredThreat[c] = false;
    // buildAttacks leaves this entry untouched for a side without a king.
    info.attacksBy[c][KING] = 0;
  }
  findPins(pos, info);
  info.pawns = &pawnFacts(pos);
  for (int c = WHITE; c <= BLACK; ++c) {
    buildAttacks(pos, info, c);
    info.passedPawns[c] = info.pawns->passed[c];
  }
  const int phase = popCount(pos.pieces[KNIGHT]) + popCount(pos.pieces[BISHOP]) +
                    2 * popCount(pos.pieces[ROOK]) + 4 * popCount(pos.pieces[QUEEN]);
  // The starting array gives 8 minors + 2 * 4 rooks + 4 * 2 queens = 24; the cap holds extra
  // promoted pieces to that.
  info.phase = std::min(phase, 24);
}

}  // namespace talvek::eval

#include "eval/see.h"

#include <algorithm>

#include "core/attacks.h"
#include "eval/weights.h"

namespace talvek::eval {

using namespace core;

namespace {

constexpr int MAX_SWAPS = 64;

struct PieceValues {
  int of[6];
};

PieceValues currentValues() {
  PieceValues values;
  for (int type = PAWN; type <= KING; ++type) values.of[type] = exchangeValue(type);
  return values;
}

// Whether `side` may capture on `to` with the man on `from`: after the capture, no enemy man
// still on the board (the one being captured on `to` excepted) may attack the side's king,
// or `to` itself when the capturer is the king.
bool legalCapturer(const Position& pos, Square from, Square to, int side, Bitboard occupied,
                   bool king) {
  const Square target = king ? to : pos.kingSquare(side);
  if (target == SQ_NONE) return true;
  const Bitboard after = (occupied ^ bit(from)) | bit(to);
  return !(attackersTo(pos, target, after) & pos.colors[side ^ 1] & occupied);
}

}  // namespace

int exchangeValue(int pieceType) {
  return pieceType == KING ? SEE_KING_VALUE : evalParams().materialMg[pieceType];
}

bool seeAtLeast(const Position& pos, Move move, int threshold) {
  const int kind = moveKind(move);
  if (kind == CASTLING) return threshold <= 0;

  const PieceValues value = currentValues();
  const int us = pos.sideToMove;
  const Square from = moveFrom(move), to = moveTo(move);
  const int victim = pos.board[to];

  int gain, onTarget;
  if (kind == EN_PASSANT) {
    gain = value.of[PAWN];
    onTarget = PAWN;
  } else if (kind == PROMOTION) {
    onTarget = movePromo(move) + 1;
    gain = (victim == NO_PIECE ? 0 : value.of[typeOf(victim)]) + value.of[onTarget] -
           value.of[PAWN];
  } else {
    gain = victim == NO_PIECE ? 0 : value.of[typeOf(victim)];
    onTarget = typeOf(pos.board[from]);
  }
  if (gain < threshold) return false;

  // Only a recapture by a promoting pawn can cost more than the piece now on the square.
  const Bitboard theirPromotionRank = us == WHITE ? RANK_1 : RANK_8;
  if (!(bit(to) & theirPromotionRank) && gain - value.of[onTarget] >= threshold) return true;

  Bitboard occupied = pos.occupied & ~bit(from) & ~bit(to);
  if (kind == EN_PASSANT) occupied &= ~bit(us == WHITE ? to - 8 : to + 8);

  int swap[MAX_SWAPS];
  swap[0] = gain;
  int depth = 1;
  int side = us ^ 1;
  int atStake = value.of[onTarget];
  // Both colours' men that reach the square; each capture that takes a man off one of the
  // square's lines adds the slider it uncovers.
  const Bitboard diagonalSliders = pos.pieces[BISHOP] | pos.pieces[QUEEN];
  const Bitboard straightSliders = pos.pieces[ROOK] | pos.pieces[QUEEN];
  Bitboard reaching = attackersTo(pos, to, occupied);
  while (depth < MAX_SWAPS) {
    const Bitboard attackers = reaching & occupied & pos.colors[side];
    if (!attackers) break;
    Square capturer = SQ_NONE;
    int capturerType = 0;
    for (int type = PAWN; type <= KING; ++type) {
      if (capturer != SQ_NONE && value.of[type] >= value.of[capturerType]) continue;
      for (Bitboard b = attackers & pos.pieces[type]; b;) {
        const Square s = popLsb(b);
        if (legalCapturer(pos, s, to, side, occupied, type == KING)) {
          capturer = s;
          capturerType = type;
          break;
        }
      }
    }
    if (capturer == SQ_NONE) break;

    swap[depth] = atStake - swap[depth - 1];
    if (capturerType == KING) {
      ++depth;
      break;  // a king that captured legally cannot be taken back
    }
    atStake = value.of[capturerType];
    const Bitboard lastRank = side == WHITE ? RANK_8 : RANK_1;
    if (capturerType == PAWN && (bit(to) & lastRank)) {
      swap[depth] += value.of[QUEEN] - value.of[PAWN];
      atStake = value.of[QUEEN];
    }
    ++depth;
    occupied &= ~bit(capturer);
    if (capturerType == PAWN || capturerType == BISHOP || capturerType == QUEEN)
      reaching |= bishopAttacks(to, occupied) & diagonalSliders;
    if (capturerType == ROOK || capturerType == QUEEN)
      reaching |= rookAttacks(to, occupied) & straightSliders;
    side ^= 1;
  }

  for (int k = depth - 1; k >= 1; --k) swap[k - 1] = -std::max(-swap[k - 1], swap[k]);
  return swap[0] >= threshold;
}

int seeValue(const Position& pos, Move move) {
  int lo = -32000, hi = 32000;
  while (lo < hi) {
    const int mid = lo + (hi - lo + 1) / 2;
    if (seeAtLeast(pos, move, mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

}  // namespace talvek::eval

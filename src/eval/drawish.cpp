// Material balances that win far less often than their count suggests, and the
// wrong-coloured-bishop fortress with rook pawns.
#include <algorithm>

#include "eval/eval_terms.h"
#include "eval/weights.h"

namespace talvek::eval {

using namespace core;

namespace {


bool sameSquareColour(Bitboard squares) {
  // An empty set also counts as one colour.
  return !(squares & DARK_SQUARES) || !(squares & ~DARK_SQUARES);
}

int materialFactor(const Position& pos, const EvalParams& p) {
  // A rook or queen of either side switches this scaling off.
  if (pos.pieces[QUEEN] || pos.pieces[ROOK]) return 100;
  const Bitboard bishops = pos.pieces[BISHOP];
  const int knights = popCount(pos.pieces[KNIGHT]);
  if (pos.pieces[PAWN]) {
    const bool oneBishopEach = popCount(pos.piecesOf(WHITE, BISHOP)) == 1 &&
                               popCount(pos.piecesOf(BLACK, BISHOP)) == 1;
    // The cap at 100 keeps a tuned weight from raising the score.
    if (!knights && oneBishopEach && !sameSquareColour(bishops))
      return std::min(p.drawishOppositeBishops, 100);
    return 100;
  }
  const int minors = knights + popCount(bishops);
  // Any number of bishops on one square colour counts as insufficient here, since they can never
  // attack a king on the other colour.
  if (minors <= 1 || (!knights && sameSquareColour(bishops))) return p.drawishInsufficient;
  return 100;
}

// Returns the percentage kept when `strong` is the side trying to win; 100 means no scaling. The
// cases rely on the queen test coming first.
int endingFactor(const Position& pos, int strong, const EvalParams& p) {
  const int weak = strong ^ 1;
  auto count = [&](int c, int kind) { return popCount(pos.piecesOf(c, kind)); };
  auto minors = [&](int c) { return count(c, KNIGHT) + count(c, BISHOP); };
  if (pos.pieces[QUEEN]) return 100;

  if (!pos.pieces[PAWN]) {
    const int strongRooks = count(strong, ROOK), weakRooks = count(weak, ROOK);
    if (strongRooks == 1 && minors(strong) == 1 && weakRooks == 1 && minors(weak) == 0)
      return p.drawishRookMinorVsRook;
    if (strongRooks == 1 && minors(strong) == 0 && weakRooks == 0 && minors(weak) == 1)
      return p.drawishRookVsMinor;
    if (count(strong, KNIGHT) == 2 && count(strong, BISHOP) == 0 && strongRooks == 0 &&
        weakRooks == 0 && minors(weak) == 0)
      return p.drawishTwoKnights;
    return 100;
  }

  // A lone bishop that does not control the rook pawn's promotion corner cannot drive the
  // defending king out of it.
  const Bitboard pawns = pos.piecesOf(strong, PAWN);
  // The fortress needs a bare defending king against exactly one bishop and at least one pawn.
  if (count(strong, BISHOP) != 1 || count(strong, KNIGHT) || count(strong, ROOK) || minors(weak) ||
      count(weak, ROOK) || count(weak, PAWN) || !pawns)
    return 100;
  const int rank = strong == WHITE ? 7 : 0;
  Square corner = SQ_NONE;
  // One pawn off the rook file leaves the corner unset, as it could promote elsewhere.
  if (!(pawns & ~FILE_A)) corner = makeSquare(0, rank);
  else if (!(pawns & ~FILE_H)) corner = makeSquare(7, rank);
  if (corner == SQ_NONE || pos.kingSquare(weak) != corner) return 100;
  const bool bishopDark = pos.piecesOf(strong, BISHOP) & DARK_SQUARES;
  const bool cornerDark = bit(corner) & DARK_SQUARES;
  // For White pawns on the h-file the corner is h8, a dark square: a light-squared bishop gives 0,
  // a dark-squared one 100.
  return bishopDark != cornerDark ? 0 : 100;
}

}  // namespace

int drawishFactor(const Position& pos, int score) {
  const EvalParams& p = evalParams();
  // The sign of the score picks the strong side: -50 with Black to move makes it White, and 0
  // counts for the side to move.
  const int strong = score >= 0 ? pos.sideToMove : pos.sideToMove ^ 1;
  return std::min(endingFactor(pos, strong, p), materialFactor(pos, p));
}

}  // namespace talvek::eval

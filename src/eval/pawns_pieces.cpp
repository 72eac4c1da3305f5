// Positional terms away from the kings: pawn structure and passed pawns, rooks, minor
// pieces, threats against enemy pieces, central space, and the kings' race to passers.
#include "core/attacks.h"
#include "eval/eval_terms.h"
#include "eval/weights.h"

namespace talvek::eval {

using namespace core;

namespace {

// Passed-pawn bonus in percent by relative rank.
constexpr int PASSED_MG[8] = {0, 0, 0, 0, 0, 33, 100, 174};
constexpr int PASSED_EG[8] = {0, 0, 7, 6, 23, 55, 100, 172};

// Files c to f on ranks 2-5 (White) and 4-7 (Black).
constexpr Bitboard SPACE_ZONE[2] = {0x000000003C3C3C3C00ULL, 0x003C3C3C3C000000ULL};

// How freely a passed pawn can run: free path 125, safe stop square 100, contested or
// self-blocked 75, blocked by the enemy 50.
int passedPathFactor(const Position& pos, const EvalInfo& info, int c, Square sq) {
  // The tests run in order of what holds the pawn back. An own man on the stop square can still
  // step away and so costs less than an enemy blocker.
  const Bitboard stop = forward(c, bit(sq));
  if (stop & pos.occupied) return (stop & pos.colors[c]) ? 75 : 50;
  const Bitboard enemyAttacks = info.usableAttacks[c ^ 1];
  // A stop square the enemy hits counts as contested only if c does not cover it too. If c does,
  // the code falls through, and since frontSpan includes the stop square itself the answer is then
  // 100, never 125.
  if ((stop & enemyAttacks) && !(stop & info.usableAttacks[c])) return 75;
  const Bitboard path = pawnMasks().frontSpan[c][sq];
  return (path & (pos.occupied | enemyAttacks)) ? 100 : 125;
}

// Turns the pawn counts and the passed-pawn set into GROUP_PAWNS scores. info.pawns is read only
// when no pawn of either colour is pinned.
void addPawnStructure(const Position& pos, const EvalInfo& info, int c, TermVector& terms,
                      const EvalParams& p) {
  const int them = c ^ 1;
  const Bitboard own = pos.piecesOf(c, PAWN), enemy = pos.piecesOf(them, PAWN);
  const int kingFile = info.king[c] == SQ_NONE ? -9 : fileOf(info.king[c]);

  // A pinned pawn supports, and stops an enemy pawn, only along its pin line: then the
  // cached counts, which take every pawn as free, do not apply.
  const PawnCounts n = (info.pinned[WHITE] | info.pinned[BLACK]) & pos.pieces[PAWN]
                           ? countPawns(c, own, enemy, info.passedPawns[c],
                                        info.attacksBy[c][PAWN], info.attacksBy[them][PAWN])
                           : info.pawns->counts[c];
  // Doubled, isolated and backward pawns: halved in the endgame.
  int structure = p.pawnDoubled * n.extra + p.pawnIsolated * n.isolated;
  if (kingFile >= 0) {
    // Gives the king's file and its neighbours as a byte of files. A king on the e-file (4) gives
    // 7 << 4 >> 1 = 56, files d to f; on the a-file the shift drops the missing neighbour, and on
    // the h-file the mask does.
    const Bitboard nearKing = (Bitboard(7) << kingFile >> 1) & 0xFF;
    // Pawns on those files less the files that hold any are the extra pawns near the king. They
    // are charged here on top of pawnDoubled.
    structure += p.pawnDoubledVsKing *
                 (popCount(own & nearKing * FILE_A) - popCount(n.files & nearKing));
  }
  // Kept out of structure so that it counts in full in the endgame.
  const int connected = p.pawnConnected * n.connected;
  structure += p.pawnBackward * n.backward;

  int passedMg = 0, passedEg = 0;
  for (Bitboard b = info.passedPawns[c]; b;) {
    const Square sq = popLsb(b);
    const int factor = passedPathFactor(pos, info, c, sq);
    const int rr = relativeRank(c, sq);
    // Weight, path factor and rank bonus are all percentages, hence the division by 10000. With
    // weight 100, a free path (125) and relative rank 6 (100), the pawn earns 125. Each pawn is
    // rounded toward zero on its own.
    passedEg += p.passedEg * factor * PASSED_EG[rr] / 10000;
    passedMg += p.passedMg * factor * PASSED_MG[rr] / 10000;
  }
  const int candidates = p.pawnCandidate * n.candidates;
  terms.mg[GROUP_PAWNS] += passedMg + candidates + connected + structure;
  terms.eg[GROUP_PAWNS] += passedEg + candidates / 2 + connected + structure / 2;
}

void addRooks(const Position& pos, const EvalInfo& info, int c, TermVector& terms,
              const EvalParams& p) {
  const Bitboard rooks = pos.piecesOf(c, ROOK);
  if (!rooks) return;
  const Bitboard ownPawns = pos.piecesOf(c, PAWN);
  const Square enemyKing = info.king[c ^ 1];
  int mg = 0, eg = 0;
  for (Bitboard b = rooks; b;) {
    const Square sq = popLsb(b);
    const Bitboard onFile = fileMask(fileOf(sq));
    // An open file has no pawn of either colour, and only such a file can earn the extra for
    // standing on or beside the enemy king's file. A semi-open file lacks own pawns only.
    if (!(pos.pieces[PAWN] & onFile)) {
      mg += p.rookOpenFile;
      if (enemyKing != SQ_NONE && std::abs(fileOf(sq) - fileOf(enemyKing)) <= 1)
        mg += p.rookOpenFileVsKing;
    } else if (!(ownPawns & onFile)) {
      mg += p.rookSemiOpenFile;
    }
    if (relativeRank(c, sq) == 6) {
      mg += p.rookOnSeventh;
      eg += p.rookOnSeventh;
    }
  }
  // The first test holds only with two or more rooks, so lsb and msb are different squares. Any
  // man between them breaks the connection.
  if ((rooks & (rooks - 1)) && (rookAttacks(lsb(rooks), pos.occupied) & bit(msb(rooks))))
    mg += p.rookConnected;

  const int rook = pieceCode(c, ROOK), king = pieceCode(c, KING);
  const Square base = c == WHITE ? 0 : 56;  // a1 or a8
  // Matches a rook in the corner with its king right beside it, a1 and b1 or h1 and g1 for White.
  // The weight's range ends at 0, so adding it is a penalty.
  if (pos.board[base] == rook && pos.board[base + 1] == king) mg += p.rookTrapped;
  if (pos.board[base + 7] == rook && pos.board[base + 6] == king) mg += p.rookTrapped;
  terms.mg[GROUP_ROOKS] += mg;
  terms.eg[GROUP_ROOKS] += eg;
}

void addPieces(const Position& pos, const EvalInfo& info, int c, TermVector& terms,
               const EvalParams& p) {
  const Bitboard bishops = pos.piecesOf(c, BISHOP), ownPawns = pos.piecesOf(c, PAWN);
  int mg = 0, eg = 0;
  if (bishops & (bishops - 1)) {
    mg += p.bishopPair;
    eg += p.bishopPair / 2;
  }
  // Squares an own pawn covers and no enemy pawn attacks now; an enemy pawn that could advance to
  // attack them later is not considered. Only relative ranks 3 to 5, the fourth to sixth, earn the
  // bonus.
  const Bitboard outposts = info.attacksBy[c][PAWN] & ~info.attacksBy[c ^ 1][PAWN];
  for (Bitboard b = pos.piecesOf(c, KNIGHT) & outposts; b;) {
    const int rr = relativeRank(c, popLsb(b));
    if (rr >= 3 && rr <= 5) mg += p.knightOutpost;
  }
  const Bitboard fianchetto = c == WHITE ? bit(9) | bit(14) : bit(49) | bit(54);  // b2 g2 / b7 g7
  mg += p.fianchetto * popCount(bishops & fianchetto);
  for (Bitboard b = bishops; b;) {
    const Bitboard sameColour = (bit(popLsb(b)) & DARK_SQUARES) ? DARK_SQUARES : ~DARK_SQUARES;
    // Each bishop is charged for every own pawn on squares of its colour. With five such pawns and
    // the default -3 that is -15 in the middlegame and -7 in the endgame.
    const int n = popCount(ownPawns & sameColour);
    mg += p.badBishop * n;
    eg += p.badBishop * n / 2;
  }
  terms.mg[GROUP_PIECES] += mg;
  terms.eg[GROUP_PIECES] += eg;
}

void addThreats(const Position& pos, const EvalInfo& info, int c, TermVector& terms,
                const EvalParams& p) {
  const int them = c ^ 1;
  const Bitboard* by = info.attacksBy[c];
  const Bitboard knights = pos.piecesOf(them, KNIGHT), bishops = pos.piecesOf(them, BISHOP);
  const Bitboard rooks = pos.piecesOf(them, ROOK), queens = pos.piecesOf(them, QUEEN);
  const Bitboard targets = knights | bishops | rooks | queens;

  // Each target attacked by a lesser man counts once.
  const Bitboard byLower = (targets & by[PAWN]) | ((bishops | rooks | queens) & by[KNIGHT]) |
                           ((rooks | queens) & by[BISHOP]) | (queens & by[ROOK]);
  const Bitboard hanging = targets & info.usableAttacks[c] & ~info.usableAttacks[them];
  // The three counts overlap on purpose of the sum: an undefended rook hit by a pawn earns both
  // threatByLower and threatHanging, 20 + 45 by default. A pinned piece counts even when nothing
  // else attacks it.
  int mg = p.threatByLower * popCount(byLower) + p.threatHanging * popCount(hanging) +
           p.threatPinned * popCount(targets & info.pinned[them]);
  if (info.discoveredThreat[c]) mg += p.threatDiscovered;
  terms.mg[GROUP_THREATS] += mg;
}

void addSpace(const Position& pos, const EvalInfo& info, int c, TermVector& terms,
              const EvalParams& p) {
  // Own pieces other than pawns do not spoil a square. The zone has 16 squares, so the default
  // weight of 8 gives at most 128.
  const Bitboard safe = SPACE_ZONE[c] & ~info.attacksBy[c ^ 1][PAWN] & ~pos.piecesOf(c, PAWN) &
                        ~pos.colors[c ^ 1];
  terms.mg[GROUP_SPACE] += p.spacePerSafeSquare * popCount(safe);
}

void addPassedKingDistance(const EvalInfo& info, int c, TermVector& terms, const EvalParams& p) {
  const Square ownKing = info.king[c], enemyKing = info.king[c ^ 1];
  if (ownKing == SQ_NONE || enemyKing == SQ_NONE || !info.passedPawns[c]) return;
  int race = 0;
  for (Bitboard b = info.passedPawns[c]; b;) {
    const Square sq = popLsb(b);
    // The own king's distance weighs 4 and the enemy king's 3. Distances 2 and 5 give 28 - 8 - 6 =
    // 14, while equal distances d leave 7 - d, so the sum can turn negative.
    race += 28 - 4 * distance(ownKing, sq) - 3 * (7 - distance(enemyKing, sq));
  }
  terms.eg[GROUP_ENDGAME] += p.passedKingProximity * race / 100;
}

}  // namespace

// Adds all these terms for one colour. The helpers only add to terms, so their order is free, but
// info must already hold the attack sets, pins, passed pawns and king squares.
void addPawnAndPieceTerms(const Position& pos, const EvalInfo& info, int c, TermVector& terms) {
  const EvalParams& p = evalParams();
  addPawnStructure(pos, info, c, terms, p);
  addRooks(pos, info, c, terms, p);
  addPieces(pos, info, c, terms, p);
  addThreats(pos, info, c, terms, p);
  addSpace(pos, info, c, terms, p);
  addPassedKingDistance(info, c, terms, p);
}

}  // namespace talvek::eval

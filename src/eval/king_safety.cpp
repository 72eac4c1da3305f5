// The fight around the kings: king danger, shelter and storm, piece proximity, the
// attacker's aggression credit and the imbalance between the two attacks.
#include <algorithm>

#include "core/attacks.h"
#include "eval/eval_terms.h"
#include "eval/weights.h"

namespace talvek::eval {

using namespace core;

namespace {

// King zone plus the three squares two ranks in front of the king, seen from its owner.
Bitboard extendedKingZone(Square k, int owner) {
  const Bitboard zone = pawnMasks().kingZone[k];
  const Bitboard kingRank = zone & rankMask(rankOf(k));
  // For a White king on g1, the zone's squares on rank 1 move up to rank 3. Near the far edge they
  // drop off the board.
  return zone | (owner == WHITE ? kingRank << 16 : kingRank >> 16);
}

// The quadratic king-danger value: lost by the defender, partly credited to the attacker.
int attackPenalty(int danger, const EvalParams& p) {
  // Before rounding, danger 200 costs four times as much as danger 100.
  return danger * danger * p.attackUnits / (p.saturation * 100);
}

// Pawn shield and storm on the three files around the king, and open files beside it.
int shelterAndStorm(const KingFiles& files, const EvalParams& p) {
  int mg = 0;
  for (int i = 0; i < 3; ++i) {
    // The shield value is a percentage that blends the two weights: 100 gives shieldPawn, 0 gives
    // shieldMissing and 50 the midpoint.
    mg += p.shieldMissing + (p.shieldPawn - p.shieldMissing) * files.shield[i] / 100;
    if (files.storm[i]) mg += files.storm[i] * p.pawnStorm / files.stormDivisor[i];
    // Bit 0 is tested first, so a file earns one of the two terms at most.
    if (!(files.pawns[i] & 1))
      mg += p.openFileNearKing;
    else if (!(files.pawns[i] & 2))
      mg += p.semiOpenNearKing;
  }
  return mg;
}

void addKingSafety(const Position& pos, const EvalInfo& info, const int danger[2], int c,
                   TermVector& terms, const EvalParams& p) {
  const Square k = info.king[c];
  if (k == SQ_NONE) return;
  const int them = c ^ 1;
  // `danger` is indexed by the attacker, so the enemy's entry is the threat to this king.
  int mg = -attackPenalty(danger[them], p);
  mg += shelterAndStorm(kingFiles(*info.pawns, c, k), p);

  const bool enemyQueen = pos.piecesOf(them, QUEEN) != 0;
  if (enemyQueen) {
    // Weak squares are those the enemy attacks, pinned men included, that hold no own man and have
    // no usable own pawn cover.
    const Bitboard weak = extendedKingZone(k, c) & ~(info.attacksBy[c][PAWN] | pos.colors[c]) &
                          info.attacksAll[them];
    mg += p.shieldMissing * popCount(weak) / 2;
    // Doubly attacked squares count again: with shieldMissing at -10, three weak squares, one of
    // them hit twice, cost 15 + 5 = 20.
    mg += p.shieldMissing * popCount(weak & info.doubleAttacks[them]) / 2;
  }
  const Square home = c == WHITE ? 4 : 60;
  // The two low bits hold White's castling rights and the next two Black's; either right is
  // enough.
  const int rights = pos.castling & (c == WHITE ? 3 : 12);
  if (k == home && rights) mg += p.uncastledMg;

  terms.mg[GROUP_KING_SAFETY] += mg;
  const Bitboard enemyPieces = pos.colors[them] & (pos.pieces[KNIGHT] | pos.pieces[BISHOP] | pos.pieces[ROOK]);
  // A third of the sum carries into the endgame, and only while the enemy has a queen and another
  // piece to attack with.
  if (enemyQueen && enemyPieces) terms.eg[GROUP_KING_SAFETY] += mg / 3;
}

void addInitiative(const Position& pos, const EvalInfo& info, int c, TermVector& terms,
                   const EvalParams& p) {
  const Square enemyKing = info.king[c ^ 1];
  if (enemyKing == SQ_NONE) return;
  // Indexed by piece kind. A queen two steps from the enemy king adds (7 - 2) * 4 = 20.
  constexpr int PROXIMITY_WEIGHT[6] = {0, 2, 2, 3, 4, 0};
  int proximity = 0;
  for (int kind = KNIGHT; kind <= QUEEN; ++kind)
    for (Bitboard b = pos.piecesOf(c, kind); b;)
      proximity += (7 - distance(popLsb(b), enemyKing)) * PROXIMITY_WEIGHT[kind];
  terms.mg[GROUP_INITIATIVE] += p.initiativeProgress * proximity / 10;
  terms.eg[GROUP_INITIATIVE] += p.initiativeProgress * proximity / 20;
}

// Own pawns advancing on the files around an enemy king that has left the centre files.
int pawnStormCredit(const Position& pos, const EvalInfo& info, int c, const EvalParams& p) {
  const Square enemyKing = info.king[c ^ 1], ownKing = info.king[c];
  if (enemyKing == SQ_NONE) return 0;
  const int targetFile = fileOf(enemyKing);
  if (targetFile == 3 || targetFile == 4) return 0;
  int credit = 0;
  Bitboard stormers = pos.piecesOf(c, PAWN) & (fileMask(targetFile) | adjacentFiles(targetFile));
  while (stormers) {
    const Square sq = popLsb(stormers);
    const int rr = relativeRank(c, sq);
    // Relative ranks count from 0, so a pawn on its starting rank earns nothing.
    if (rr < 2) continue;
    // The reductions multiply: a blocked pawn starts at 25, falls to 6 when the kings stand fewer
    // than three files apart, and to 3 when it also stands on or beside its own king's file.
    int f = (forward(c, bit(sq)) & pos.occupied) ? 25 : 100;
    if (ownKing != SQ_NONE) {
      if (std::abs(fileOf(ownKing) - targetFile) < 3) f /= 4;
      if (std::abs(fileOf(sq) - fileOf(ownKing)) <= 1) f /= 2;
    }
    // An unreduced pawn on its fifth rank has rr = 4 and earns 3 * 100 / 800 of the weight.
    credit += p.aggressionPawnStorm * (rr - 1) * f / 800;
  }
  return credit;
}

void addAggression(const Position& pos, const EvalInfo& info, const int danger[2], int c,
                   TermVector& terms, const EvalParams& p) {
  const int attack = attackPenalty(danger[c], p) * p.aggressionKingAttack / 400;
  int mg = attack + pawnStormCredit(pos, info, c, p);
  // With a queen of either colour on the board, a setting of 120 adds a fifth of the attack credit
  // and 80 takes a fifth away.
  if (pos.pieces[QUEEN] && p.avoidQueenTrade != 100) mg += (p.avoidQueenTrade - 100) * attack / 100;
  terms.mg[GROUP_AGGRESSION] += mg;
}

}  // namespace

int kingDanger(const Position& pos, const EvalInfo& info, int c) {
  const int them = c ^ 1;
  const Square k = info.king[them];
  if (k == SQ_NONE) return 0;
  const EvalParams& p = evalParams();
  // A checking square is safe when the enemy cannot usably attack it or this side covers it twice.
  // Enemy pawn cover rules it out regardless.
  const Bitboard safe = (info.doubleAttacks[c] | ~info.usableAttacks[them]) &
                        ~(info.attacksBy[them][PAWN] | pos.colors[c]);
  // Lines are traced outwards from the king: a slider landing on one of these squares would give
  // check along it.
  const Bitboard diagonal = bishopAttacks(k, pos.occupied), straight = rookAttacks(k, pos.occupied);
  auto checks = [&](int kind, Bitboard from) {
    // Capped at two squares per kind, so one mobile piece cannot swamp the total.
    return std::min(2, popCount(info.attacksBy[c][kind] & from & safe));
  };
  const int safeChecks = checks(KNIGHT, knightAttacks(k)) + checks(BISHOP, diagonal) +
                         checks(ROOK, straight) + checks(QUEEN, diagonal | straight);

  const Bitboard zone = extendedKingZone(k, them);
  // The second term counts this side's men standing next to the enemy king, not their attacks.
  int danger = p.safeCheck * safeChecks + p.kingRingAttack * popCount(pos.colors[c] & kingAttacks(k));
  for (int kind = KNIGHT; kind <= QUEEN; ++kind)
    danger += p.tropism[kind] * popCount(info.attacksBy[c][kind] & zone);
  // The cap also bounds the squared value in attackPenalty, at 360000 before its weights.
  return std::min(danger, 600);
}

void addKingTerms(const Position& pos, const EvalInfo& info, const int danger[2], int c,
                  TermVector& terms) {
  const EvalParams& p = evalParams();
  addKingSafety(pos, info, danger, c, terms, p);
  addInitiative(pos, info, c, terms, p);
  addAggression(pos, info, danger, c, terms, p);
  // The sides receive opposite amounts: dangers of 300 and 100 with a weight of 40 give +20 and
  // -20, a net swing of 40.
  terms.mg[GROUP_COMPLEXITY] += (danger[c] - danger[c ^ 1]) * p.complexityWeight / 400;
}

}  // namespace talvek::eval

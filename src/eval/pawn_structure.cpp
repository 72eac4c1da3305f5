#include "eval/pawn_structure.h"

#include <algorithm>

#include "core/attacks.h"
#include "eval/eval_terms.h"
#include "eval/weights.h"

namespace talvek::eval {

using namespace core;

namespace {

// The squares behind the given pawns on their files, as colour c sees the board: a pawn of
// colour c on one of them has one of the given pawns ahead of it.
Bitboard behindPawns(int c, Bitboard pawns) {
  Bitboard fill = c == WHITE ? pawns >> 8 : pawns << 8;
  if (c == WHITE) {
    fill |= fill >> 8;
    fill |= fill >> 16;
    fill |= fill >> 32;
  } else {
    fill |= fill << 8;
    fill |= fill << 16;
    fill |= fill << 32;
  }
  return fill;
}

// Ranks strictly in front of `rank` for the colour.
Bitboard ranksAhead(int color, int rank) {
  if (color == WHITE) return rank == 7 ? 0 : ~0ULL << (8 * (rank + 1));
  return rank == 0 ? 0 : ~0ULL >> (8 * (8 - rank));
}

KingFiles readKingFiles(int c, Bitboard own, Bitboard enemy, Square k) {
  KingFiles files{};
  files.king = int8_t(k);
  const int kr = rankOf(k), step = c == WHITE ? 1 : -1;
  const Bitboard ahead = ranksAhead(c, kr);
  const int center = std::clamp(fileOf(k), 1, 6);
  const Bitboard oneAhead = forward(c, rankMask(kr));
  const Bitboard twoAhead = forward(c, oneAhead);
  for (int i = 0; i < 3; ++i) {
    const Bitboard onFile = fileMask(center - 1 + i);
    files.shield[i] = (own & onFile & oneAhead) ? 100 : (own & onFile & twoAhead) ? 35 : 0;
    const Bitboard stormers = enemy & onFile & ahead;
    if (stormers) {
      const Square pawn = c == WHITE ? lsb(stormers) : msb(stormers);
      const int d = std::abs(rankOf(pawn) - kr);
      if (d < 5) {
        files.storm[i] = uint8_t((5 - d) * (5 - d));
        files.stormDivisor[i] = (own & bit(pawn - 8 * step)) ? 8 : 4;
      }
    }
    files.pawns[i] = uint8_t(((own | enemy) & onFile ? 1 : 0) | (own & onFile ? 2 : 0));
  }
  return files;
}

// 1,024 entries of 72 bytes hold the pawn structures of a search and stay in the
// processor's near caches beside the transposition table; four times as many saved half a
// percent of the instructions but ran slower. The empty entry, king files included, is
// already right for a board without pawns.
constexpr int PAWN_CACHE_BITS = 10;

}  // namespace

Bitboard passedPawns(int c, Bitboard own, Bitboard enemy) {
  // The squares behind each pawn, as seen from colour c, give both conditions at once.
  const Bitboard behindEnemy = behindPawns(c, enemy);
  const Bitboard blocked =
      behindEnemy | ((behindEnemy & ~FILE_H) << 1) | ((behindEnemy & ~FILE_A) >> 1);
  return own & ~blocked & ~behindPawns(c, own);
}

PawnCounts countPawns(int c, Bitboard own, Bitboard enemy, Bitboard passed, Bitboard support,
                      Bitboard enemyPawnAttacks) {
  PawnCounts n{};
  // Doubled and isolated pawns are counted by whole files at once: a set of files is a byte,
  // bit f for file f, and times FILE_A it becomes the squares of those files. A file's extra
  // pawns are its pawns less one, so all extra pawns are the pawns less the files that hold
  // any.
  Bitboard fold = own | own >> 32;
  fold |= fold >> 16;
  fold |= fold >> 8;
  const Bitboard files = fold & 0xFF;
  const Bitboard isolatedFiles = files & ~((files << 1) | (files >> 1));
  n.files = uint8_t(files);
  n.extra = int8_t(popCount(own) - popCount(files));
  n.isolated = int8_t(popCount(own & isolatedFiles * FILE_A));

  // Supported pawns stand on squares an own pawn attacks; a phalanx pawn has a neighbour on
  // its rank; a backward pawn on ranks 2-7 lacks support and its stop square is hit by an
  // enemy pawn.
  const Bitboard phalanx = own & (((own & ~FILE_A) >> 1) | ((own & ~FILE_H) << 1));
  n.connected = int8_t(popCount((own & support) | phalanx));
  n.backward = int8_t(popCount(own & ~(RANK_1 | RANK_8) & ~support &
                               (c == WHITE ? enemyPawnAttacks >> 8 : enemyPawnAttacks << 8)));

  // Candidates: not passed, some square ahead covered by an own pawn, and no enemy pawn
  // ahead on the neighbouring files (one on the pawn's own file does not matter).
  const PawnMasks& masks = pawnMasks();
  for (Bitboard b = own & ~passed; b;) {
    const Square sq = popLsb(b);
    const Bitboard span = masks.passedSpan[c][sq];
    if ((span & support) && !(span & ~(FILE_A << fileOf(sq)) & enemy)) ++n.candidates;
  }
  return n;
}

PawnFacts& pawnFacts(const Position& pos) {
  static thread_local PawnFacts cache[1 << PAWN_CACHE_BITS];
  const Bitboard white = pos.piecesOf(WHITE, PAWN), black = pos.piecesOf(BLACK, PAWN);
  const uint64_t hash = white * 0x9E3779B97F4A7C15ULL ^ black * 0xC2B2AE3D27D4EB4FULL;
  PawnFacts& entry = cache[hash >> (64 - PAWN_CACHE_BITS)];
  if (entry.pawns[WHITE] == white && entry.pawns[BLACK] == black) return entry;

  entry.pawns[WHITE] = white;
  entry.pawns[BLACK] = black;
  const Bitboard attacks[2] = {pawnAttackSet(WHITE, white), pawnAttackSet(BLACK, black)};
  for (int c = WHITE; c <= BLACK; ++c) {
    const Bitboard own = entry.pawns[c], enemy = entry.pawns[c ^ 1];
    entry.passed[c] = passedPawns(c, own, enemy);
    entry.counts[c] = countPawns(c, own, enemy, entry.passed[c], attacks[c], attacks[c ^ 1]);
    entry.kingFiles[c].king = SQ_NONE;
  }
  return entry;
}

const KingFiles& kingFiles(PawnFacts& facts, int c, Square k) {
  KingFiles& files = facts.kingFiles[c];
  if (files.king != k) files = readKingFiles(c, facts.pawns[c], facts.pawns[c ^ 1], k);
  return files;
}

}  // namespace talvek::eval

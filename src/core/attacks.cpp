#include "core/attacks.h"

#include <vector>

#include "core/xorshift.h"

namespace attack_tables {
Bitboard pawn[2][64];
Bitboard knight[64];
Bitboard king[64];
Bitboard betweenSet[64][64];
Bitboard lineSet[64][64];
Magic rookMagics[64];
Magic bishopMagics[64];
}  // namespace attack_tables

namespace {

Bitboard rookStorage[102400];
Bitboard bishopStorage[5248];

constexpr int ROOK_DIRS[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
constexpr int BISHOP_DIRS[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

void initLeapers() {
  using namespace attack_tables;
  for (Square s = 0; s < 64; ++s) {
    const Bitboard b = bit(s);
    pawn[WHITE][s] = ((b << 7) & ~FILE_H) | ((b << 9) & ~FILE_A);
    pawn[BLACK][s] = ((b >> 9) & ~FILE_H) | ((b >> 7) & ~FILE_A);
    knight[s] = ((b << 17) & ~FILE_A) | ((b << 15) & ~FILE_H) | ((b >> 15) & ~FILE_A) |
                ((b >> 17) & ~FILE_H) | ((b << 10) & ~(FILE_A | FILE_B)) |
                ((b << 6) & ~(FILE_G | FILE_H)) | ((b >> 6) & ~(FILE_A | FILE_B)) |
                ((b >> 10) & ~(FILE_G | FILE_H));
    king[s] = (b << 8) | (b >> 8) | ((b << 1) & ~FILE_A) | ((b >> 1) & ~FILE_H) |
              ((b << 9) & ~FILE_A) | ((b << 7) & ~FILE_H) | ((b >> 7) & ~FILE_A) |
              ((b >> 9) & ~FILE_H);
  }
}

Bitboard relevantMask(bool rook, Square s) {
  Bitboard edges = ((RANK_1 | RANK_8) & ~(RANK_1 << (8 * rankOf(s)))) |
                   ((FILE_A | FILE_H) & ~(FILE_A << fileOf(s)));
  return slidingAttacks(rook, s, 0) & ~edges;
}

// Finds a collision-free multiplier for one square and fills its storage.
void buildMagic(bool rook, Square s, Magic& m, Bitboard* storage, XorShift64Star& rng) {
  m.mask = relevantMask(rook, s);
  m.shift = 64 - popCount(m.mask);
  m.attacks = storage;
  const size_t size = size_t(1) << popCount(m.mask);
  std::vector<Bitboard> occupancy(size), reference(size);
  Bitboard subset = 0;
  size_t n = 0;
  do {
    occupancy[n] = subset;
    reference[n] = slidingAttacks(rook, s, subset);
    ++n;
    subset = (subset - m.mask) & m.mask;
  } while (subset);

  // A slot counts as empty unless it was written for the current candidate: the same as
  // clearing the storage before every try, without the clearing.
  std::vector<long> writtenBy(size, -1);
  for (long tries = 0; tries < 100000000L; ++tries) {
    const uint64_t candidate = rng.next() & rng.next() & rng.next();
    if (popCount((m.mask * candidate) & 0xFF00000000000000ULL) < 6) continue;
    bool ok = true;
    for (size_t i = 0; i < size && ok; ++i) {
      const size_t index = (occupancy[i] * candidate) >> m.shift;
      if (writtenBy[index] != tries) {
        writtenBy[index] = tries;
        storage[index] = reference[i];
      } else if (storage[index] != reference[i]) {
        ok = false;
      }
    }
    if (ok) {
      m.magic = candidate;
      return;
    }
  }
}

void initLines() {
  using namespace attack_tables;
  for (Square a = 0; a < 64; ++a)
    for (Square b = 0; b < 64; ++b) {
      betweenSet[a][b] = lineSet[a][b] = 0;
      if (a == b) continue;
      for (bool rook : {true, false}) {
        if (!(slidingAttacks(rook, a, 0) & bit(b))) continue;
        lineSet[a][b] = (slidingAttacks(rook, a, 0) & slidingAttacks(rook, b, 0)) | bit(a) | bit(b);
        betweenSet[a][b] = slidingAttacks(rook, a, bit(b)) & slidingAttacks(rook, b, bit(a));
        break;
      }
    }
}

}  // namespace

Bitboard slidingAttacks(bool rook, Square s, Bitboard occupied) {
  Bitboard result = 0;
  for (const auto& d : rook ? ROOK_DIRS : BISHOP_DIRS) {
    int f = fileOf(s) + d[0], r = rankOf(s) + d[1];
    while (f >= 0 && f < 8 && r >= 0 && r < 8) {
      const Square t = makeSquare(f, r);
      result |= bit(t);
      if (occupied & bit(t)) break;
      f += d[0];
      r += d[1];
    }
  }
  return result;
}

void initAttackTables() {
  initLeapers();
  XorShift64Star rng{0x9E3779B97F4A7C15ULL};
  Bitboard* next = rookStorage;
  for (Square s = 0; s < 64; ++s) {
    buildMagic(true, s, attack_tables::rookMagics[s], next, rng);
    next += size_t(1) << popCount(attack_tables::rookMagics[s].mask);
  }
  next = bishopStorage;
  for (Square s = 0; s < 64; ++s) {
    buildMagic(false, s, attack_tables::bishopMagics[s], next, rng);
    next += size_t(1) << popCount(attack_tables::bishopMagics[s].mask);
  }
  initLines();
}

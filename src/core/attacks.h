#pragma once
// Precomputed attack tables: leapers, magic-bitboard sliders, between and line sets.
// Built once by initAttackTables and read-only afterwards.

#include "core/types.h"

namespace talvek::core {

struct Magic {
  Bitboard mask;
  uint64_t magic;
  Bitboard* attacks;
  unsigned shift;
};

namespace attack_tables {
extern Bitboard pawn[2][64];
extern Bitboard knight[64];
extern Bitboard king[64];
extern Bitboard betweenSet[64][64];
extern Bitboard lineSet[64][64];
extern Magic rookMagics[64];
extern Magic bishopMagics[64];
}  // namespace attack_tables

void initAttackTables();

// Slider attacks by walking the rays; the reference the magic tables are built from.
Bitboard slidingAttacks(bool rook, Square s, Bitboard occupied);

inline Bitboard pawnAttacks(int color, Square s) { return attack_tables::pawn[color][s]; }
// Every square the given pawns of the colour attack.
inline Bitboard pawnAttackSet(int color, Bitboard pawns) {
  return color == WHITE ? ((pawns << 7) & ~FILE_H) | ((pawns << 9) & ~FILE_A)
                        : ((pawns >> 9) & ~FILE_H) | ((pawns >> 7) & ~FILE_A);
}
inline Bitboard knightAttacks(Square s) { return attack_tables::knight[s]; }
inline Bitboard kingAttacks(Square s) { return attack_tables::king[s]; }
inline Bitboard between(Square a, Square b) { return attack_tables::betweenSet[a][b]; }
inline Bitboard line(Square a, Square b) { return attack_tables::lineSet[a][b]; }

inline Bitboard magicLookup(const Magic& m, Bitboard occupied) {
  return m.attacks[((occupied & m.mask) * m.magic) >> m.shift];
}
inline Bitboard rookAttacks(Square s, Bitboard occupied) {
  return magicLookup(attack_tables::rookMagics[s], occupied);
}
inline Bitboard bishopAttacks(Square s, Bitboard occupied) {
  return magicLookup(attack_tables::bishopMagics[s], occupied);
}
inline Bitboard queenAttacks(Square s, Bitboard occupied) {
  return rookAttacks(s, occupied) | bishopAttacks(s, occupied);
}

}  // namespace talvek::core

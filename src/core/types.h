#pragma once
// Board geometry shared by every subsystem: squares, colours, piece codes and bitboards.

#include <bit>
#include <cstdint>
#include <string>

namespace talvek::core {

using Bitboard = uint64_t;
using Square = int;  // 0..63, a1 = 0, h8 = 63; 64 = no square

constexpr Square SQ_NONE = 64;

enum Color : int { WHITE = 0, BLACK = 1 };
enum PieceType : int { PAWN = 0, KNIGHT = 1, BISHOP = 2, ROOK = 3, QUEEN = 4, KING = 5 };

constexpr int NO_PIECE = 12;  // piece code of an empty square
constexpr int pieceCode(int color, int type) { return color * 6 + type; }
// By table: one load where dividing by six takes several instructions, and the board asks
// for the kind of a man at almost every step. Codes run from 0 to NO_PIECE, whose kind reads
// as a pawn and whose colour as 2.
inline constexpr uint8_t TYPE_OF_CODE[NO_PIECE + 1] = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0};
inline constexpr uint8_t COLOR_OF_CODE[NO_PIECE + 1] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2};
constexpr int typeOf(int code) { return TYPE_OF_CODE[code]; }
constexpr int colorOf(int code) { return COLOR_OF_CODE[code]; }

constexpr Square makeSquare(int file, int rank) { return rank * 8 + file; }
constexpr int fileOf(Square s) { return s & 7; }
constexpr int rankOf(Square s) { return s >> 3; }

constexpr Bitboard FILE_A = 0x0101010101010101ULL;
constexpr Bitboard FILE_B = FILE_A << 1;
constexpr Bitboard FILE_G = FILE_A << 6;
constexpr Bitboard FILE_H = FILE_A << 7;
constexpr Bitboard RANK_1 = 0xFFULL;
constexpr Bitboard RANK_2 = RANK_1 << 8;
constexpr Bitboard RANK_7 = RANK_1 << 48;
constexpr Bitboard RANK_8 = RANK_1 << 56;
constexpr Bitboard DARK_SQUARES = 0xAA55AA55AA55AA55ULL;  // a1, c1, ... h8

constexpr Bitboard bit(Square s) { return 1ULL << s; }

// Shifts and masks: the count for processors without a population-count instruction.
constexpr int popCountPortable(Bitboard b) {
  b -= (b >> 1) & 0x5555555555555555ULL;
  b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
  b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return int((b * 0x0101010101010101ULL) >> 56);
}

#if defined(__x86_64__) && !defined(__POPCNT__)
// The portable build may not assume the POPCNT instruction, and without it a population count
// becomes a call into the compiler's library. So the processor is asked once, at start-up, and
// each count takes the instruction when it is there (a branch that always goes the same way)
// or else counts in place.
inline const bool CPU_HAS_POPCNT = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt") != 0;
}();
inline int popCount(Bitboard b) {
  if (!CPU_HAS_POPCNT) return popCountPortable(b);
  uint64_t count;
  asm("popcntq %1, %0" : "=r"(count) : "r"(b));
  return int(count);
}
#else
inline int popCount(Bitboard b) { return std::popcount(b); }
#endif
// Index of the lowest set bit, 64 for an empty set.
inline Square lsb(Bitboard b) { return std::countr_zero(b); }
inline Square popLsb(Bitboard& b) {
  Square s = lsb(b);
  b &= b - 1;
  return s;
}

inline std::string squareName(Square s) {
  return std::string{char('a' + fileOf(s)), char('1' + rankOf(s))};
}

constexpr const char* PIECE_LETTERS = "pnbrqk";

}  // namespace talvek::core

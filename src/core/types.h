#pragma once
// Board geometry shared by every subsystem: squares, colours, piece codes and bitboards.

#include <bit>
#include <cstdint>
#include <string>

using Bitboard = uint64_t;
using Square = int;  // 0..63, a1 = 0, h8 = 63; 64 = no square

constexpr Square SQ_NONE = 64;

enum Color : int { WHITE = 0, BLACK = 1 };
enum PieceType : int { PAWN = 0, KNIGHT = 1, BISHOP = 2, ROOK = 3, QUEEN = 4, KING = 5 };

constexpr int NO_PIECE = 12;  // piece code of an empty square
constexpr int pieceCode(int color, int type) { return color * 6 + type; }
constexpr int typeOf(int code) { return code % 6; }
constexpr int colorOf(int code) { return code / 6; }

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

constexpr Bitboard bit(Square s) { return 1ULL << s; }
inline int popCount(Bitboard b) { return std::popcount(b); }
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

#pragma once
// The board state: bitboards plus a square-indexed board, rights, clocks and the Zobrist key.
// A plain value, copied whole by copy-make.

#include <cstdint>
#include <ostream>
#include <string>

#include "core/types.h"

namespace talvek::core {

struct Position {
  Bitboard pieces[6];
  Bitboard colors[2];
  Bitboard occupied;
  int8_t board[64];  // piece codes, NO_PIECE on empty squares
  int32_t sideToMove;
  int32_t castling;
  int32_t epSquare;
  int32_t halfmoveClock;
  int32_t fullmoveNumber;
  // The square of the rook each castling right brings over (rights 1, 2, 4, 8 in that
  // order): the corners in standard chess, any square of the first rank in Chess960. Read
  // from the FEN and never changed by a move, so it also holds in every later position.
  int8_t castlingRook[4];
  uint64_t key;
  // Chess960: the castling rooks may stand anywhere on the first rank (castlingRook), the FEN
  // names them in X-FEN, and castling is written king takes rook. Without it the rooks are
  // those of the corners.
  bool chess960;
  // The square of each side's castling king (e1 and e8 in standard chess): a board from a FEN
  // may hold more than one king, and only this one castles.
  int8_t castlingKing[2];

  Bitboard piecesOf(int color, int type) const { return pieces[type] & colors[color]; }
  // King square of a colour; SQ_NONE when the side has no king.
  Square kingSquare(int color) const { return lsb(piecesOf(color, KING)); }
};

namespace zobrist {
extern uint64_t pieceSquareKey[12][64];
extern uint64_t sideKey;
extern uint64_t castlingKey[16];
extern uint64_t epKey[8];
// Standard chess: per square, the rights that survive a move from or to it.
extern int castlingMask[64];
// Per castling right and file of its rook: zero for the standard corner, so that a standard
// position keeps its key while Chess960 positions that differ only in a castling rook differ.
extern uint64_t castlingFileKey[4][8];
// The castlingFileKey entries of the rights in `rights`.
uint64_t castlingFileKeys(int rights, const int8_t castlingRook[4]);
}  // namespace zobrist

// The squares of a castling right's rook and of each side's castling king in standard chess.
constexpr Square STANDARD_CASTLING_ROOK[4] = {7, 0, 63, 56};
constexpr Square STANDARD_CASTLING_KING[2] = {4, 60};

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

void initZobrist();

void clear(Position& pos);
uint64_t computeKey(const Position& pos);
void putPiece(Position& pos, int code, Square s);
void removePiece(Position& pos, Square s);
void movePiece(Position& pos, Square from, Square to);

// With `chess960` the castling field may also name rook files (Shredder-FEN, X-FEN), and
// rights the placement cannot support are an error instead of being dropped.
bool parseFen(Position& pos, const std::string& text, std::string& error, bool chess960 = false);
// In Chess960, a castling right is written K, Q, k or q when its rook is the outermost one on
// that side of the king, else as the rook's file letter (X-FEN).
std::string toFen(const Position& pos);
void printBoard(const Position& pos, std::ostream& out);
bool isSane(const Position& pos, std::string& error);
// Material of `side` minus the other side's, valued by `values` (pawn, knight, bishop, rook,
// queen, indexed by piece kind).
int materialBalance(const Position& pos, int side, const int32_t* values);
// Square from text such as "e4"; SQ_NONE when the text is not a square.
Square parseSquare(const std::string& text);

}  // namespace talvek::core

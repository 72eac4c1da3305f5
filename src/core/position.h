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
  uint64_t key;

  Bitboard piecesOf(int color, int type) const { return pieces[type] & colors[color]; }
  // King square of a colour; SQ_NONE when the side has no king.
  Square kingSquare(int color) const { return lsb(piecesOf(color, KING)); }
};

namespace zobrist {
extern uint64_t pieceSquareKey[12][64];
extern uint64_t sideKey;
extern uint64_t castlingKey[16];
extern uint64_t epKey[8];
extern int castlingMask[64];
}  // namespace zobrist

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

void initZobrist();

void clear(Position& pos);
uint64_t computeKey(const Position& pos);
void putPiece(Position& pos, int code, Square s);
void removePiece(Position& pos, Square s);
void movePiece(Position& pos, Square from, Square to);

bool parseFen(Position& pos, const std::string& text, std::string& error);
std::string toFen(const Position& pos);
void printBoard(const Position& pos, std::ostream& out);
bool isSane(const Position& pos, std::string& error);
// Material of `side` minus the other side's, valued by `values` (pawn, knight, bishop, rook,
// queen, indexed by piece kind).
int materialBalance(const Position& pos, int side, const int32_t* values);
// Square from text such as "e4"; SQ_NONE when the text is not a square.
Square parseSquare(const std::string& text);

}  // namespace talvek::core

#pragma once
// The 16-bit move code, its UCI text, copy-make and the attack queries behind legality.

#include <cstdint>
#include <string>

#include "core/position.h"

namespace talvek::core {

using Move = uint16_t;  // bits 0-5 from, 6-11 to, 12-13 kind, 14-15 promotion piece

constexpr Move NULL_MOVE = 0;
enum MoveKind : int { NORMAL = 0, PROMOTION = 1, EN_PASSANT = 2, CASTLING = 3 };

constexpr Move makeMoveCode(Square from, Square to, int kind = NORMAL, int promo = 0) {
  return Move(from | (to << 6) | (kind << 12) | (promo << 14));
}
constexpr Square moveFrom(Move m) { return m & 63; }
constexpr Square moveTo(Move m) { return (m >> 6) & 63; }
constexpr int moveKind(Move m) { return (m >> 12) & 3; }
// Promotion piece index: 0 knight, 1 bishop, 2 rook, 3 queen; the piece type placed is index + 1.
constexpr int movePromo(Move m) { return (m >> 14) & 3; }

// The index of a castling move's right in Position::castlingRook (0 White king side, 1 White
// queen side, 2 and 3 Black's): the king's rank tells the side to move, its target the wing.
constexpr int castlingRight(Move m) {
  return (moveFrom(m) >= 56 ? 2 : 0) + (fileOf(moveTo(m)) == 6 ? 0 : 1);
}

// The move in standard notation: castling as the king's move (e1g1).
std::string moveToUci(Move m);
// The move as a game played in `pos` (or in any earlier position of its game) writes it: in
// Chess960, castling as the king taking its own rook (e1h1, b8a8).
std::string moveToUci(const Position& pos, Move m);
// Parses "e2e4" / "e7e8q"; false when the text is no move.
bool parseUciMove(const std::string& text, Move& move);
// The legal move the text names in this position, or NULL_MOVE. Castling is read in the
// position's own form (moveToUci with the position).
Move findLegalMove(const Position& pos, const std::string& text);

void makeMove(Position& pos, Move m);
void makeNullMove(Position& pos);

// In Chess960 the king may castle onto its own rook's square, which takes nothing.
inline bool isCapture(const Position& pos, Move m) {
  return moveKind(m) == EN_PASSANT ||
         (pos.board[moveTo(m)] != NO_PIECE && moveKind(m) != CASTLING);
}
bool isAttacked(const Position& pos, Square s, int by);
Bitboard attackersTo(const Position& pos, Square s, Bitboard occupied);
bool isLegal(const Position& pos, Move m);
bool givesCheck(const Position& pos, Move m);
// The key after the move for the usual move: the mover goes from its square to the target,
// a man there is taken, the side changes and an en passant square lapses. Changes of the
// castling rights, a new en passant square and promotions are left out: a guess, exact for
// most moves, for fetching the child's table entry before the move is made.
inline uint64_t likelyKeyAfter(const Position& pos, Move m) {
  const Square from = moveFrom(m), to = moveTo(m);
  const int moved = pos.board[from], taken = pos.board[to];
  uint64_t key = pos.key ^ zobrist::sideKey ^ zobrist::pieceSquareKey[moved][from] ^
                 zobrist::pieceSquareKey[moved][to];
  if (taken != NO_PIECE) key ^= zobrist::pieceSquareKey[taken][to];
  if (pos.epSquare != SQ_NONE) key ^= zobrist::epKey[fileOf(pos.epSquare)];
  return key;
}
// A cheap pre-test for givesCheck that passes every checking move: false means the move
// surely gives no check. Castling, en passant and promotions always pass.
bool mayGiveCheck(const Position& pos, Move m);
bool inCheck(const Position& pos);

}  // namespace talvek::core

/*
 * Turns a legal move into score-sheet notation and finds the move that a given notation stands
 * for. Writing builds the text from the board before the move, then plays the move on a copy to
 * learn whether it gives check or mate. Reading has no parser: it writes out each legal move and
 * compares texts, so both directions follow the same spelling rules.
 */
#include "core/san.h"

#include "core/movegen.h"

namespace talvek::core {

namespace {

constexpr const char* SAN_PIECE_LETTERS = "PNBRQK";

// File, rank or both of the origin when another piece of the same type reaches the target.
std::string disambiguation(const Position& pos, Move move) {
  const Square from = moveFrom(move);
  const int type = typeOf(pos.board[from]);
  MoveList legal;
  legalMoves(pos, legal);
  // With rooks on a1 and h1 both able to reach d1, only the rank is shared, so the file letter
  // alone tells them apart: "Rad1".
  bool clash = false, sameFile = false, sameRank = false;
  for (int i = 0; i < legal.count; ++i) {
    const Move other = legal.moves[i];
    const Square otherFrom = moveFrom(other);
    if (otherFrom == from || moveTo(other) != moveTo(move)) continue;
    if (typeOf(pos.board[otherFrom]) != type) continue;
    clash = true;
    sameFile |= fileOf(otherFrom) == fileOf(from);
    sameRank |= rankOf(otherFrom) == rankOf(from);
  }
  if (!clash) return {};
  const std::string name = squareName(from);
  if (!sameFile) return name.substr(0, 1);
  if (!sameRank) return name.substr(1, 1);
  return name;
}

std::string withoutCheckMarks(std::string text) {
  while (!text.empty() && (text.back() == '+' || text.back() == '#')) text.pop_back();
  return text;
}

}  // namespace

std::string moveToSan(const Position& pos, Move move) {
  const Square from = moveFrom(move), to = moveTo(move);
  const int type = typeOf(pos.board[from]);
  std::string san;
  if (moveKind(move) == CASTLING) {
    san = fileOf(to) > fileOf(from) ? "O-O" : "O-O-O";
  } else {
    const bool capture = isCapture(pos, move);
    if (type == PAWN) {
      // The origin file is part of every pawn capture, so pawns skip disambiguation.
      if (capture) san = squareName(from).substr(0, 1) + 'x';
    } else {
      san = SAN_PIECE_LETTERS[type] + disambiguation(pos, move);
      if (capture) san += 'x';
    }
    san += squareName(to);
    if (moveKind(move) == PROMOTION) {
      san += '=';
      // Promotion codes start at the knight: 0 + 1 picks 'N'.
      san += SAN_PIECE_LETTERS[movePromo(move) + 1];
    }
  }
  Position after = pos;
  makeMove(after, move);
  // Stalemate gets no mark, because the legal-move test runs only in check.
  if (inCheck(after)) san += hasLegalMove(after) ? '+' : '#';
  return san;
}

Move findSanMove(const Position& pos, const std::string& san) {
  const std::string wanted = withoutCheckMarks(san);
  MoveList legal;
  legalMoves(pos, legal);
  for (int i = 0; i < legal.count; ++i)
    if (withoutCheckMarks(moveToSan(pos, legal.moves[i])) == wanted) return legal.moves[i];
  return NULL_MOVE;
}

}  // namespace talvek::core

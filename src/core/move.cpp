/*
 * Turns moves into UCI text and back, plays them on a Position and answers attack, check and
 * legality questions. makeMove changes the position in place and updates the hash key step by step
 * with the board, so it is the one place where the rules for clocks, castling rights and en
 * passant meet. There is no undo: code that needs to look ahead, such as givesCheck, plays the
 * move on a copy. The attack queries read the tables of core/attacks.h, so initAttackTables must
 * have run first.
 */
#include "core/move.h"

#include <cctype>
#include <climits>

#include "core/attacks.h"
#include "core/movegen.h"

namespace talvek::core {

namespace {
// A FEN may bring clocks at the top of their range; they saturate instead of overflowing.
inline void countUp(int32_t& counter) { counter += counter < INT32_MAX; }

// What castlingMask does for the corners, for kings and rooks anywhere: a move from or to the
// square of a right's king or rook ends that right.
int chess960RightsLost(const Position& pos, Square from, Square to) {
  int lost = 0;
  for (int right = 0; right < 4; ++right) {
    // Rights come in pairs per king: rights 0 and 1 share castlingKing[0], so a move of that king
    // yields the mask 3, while a move from or to one rook's square yields a single bit.
    const Square king = pos.castlingKing[right / 2], rook = pos.castlingRook[right];
    if (from == king || to == king || from == rook || to == rook) lost |= 1 << right;
  }
  return lost;
}
}  // namespace

std::string moveToUci(Move m) {
  if (m == NULL_MOVE) return "0000";
  std::string text = squareName(moveFrom(m)) + squareName(moveTo(m));
  if (moveKind(m) == PROMOTION) text += "nbrq"[movePromo(m)];
  return text;
}

// Chess960 castling is written as the king taking its own rook, e1h1 rather than e1g1, because the
// king's target alone could also be an ordinary king step.
std::string moveToUci(const Position& pos, Move m) {
  if (!pos.chess960 || moveKind(m) != CASTLING) return moveToUci(m);
  return squareName(moveFrom(m)) + squareName(pos.castlingRook[castlingRight(m)]);
}

// Reads only squares and promotion letter, in either case; characters after the fifth are ignored.
// `move` is written only on success. Castling and en passant get no kind of their own here, which
// is why findLegalMove matches against generated moves.
bool parseUciMove(const std::string& text, Move& move) {
  if (text.size() < 4) return false;
  auto square = [&](size_t i) -> Square {
    const int file = std::tolower(static_cast<unsigned char>(text[i])) - 'a';
    const int rank = text[i + 1] - '1';
    return file < 0 || file > 7 || rank < 0 || rank > 7 ? SQ_NONE : makeSquare(file, rank);
  };
  const Square from = square(0), to = square(2);
  if (from == SQ_NONE || to == SQ_NONE) return false;
  if (text.size() == 4) {
    move = makeMoveCode(from, to);
    return true;
  }
  static const std::string promoLetters = "nbrq";
  // The index in "nbrq" is the promotion code, the same one moveToUci prints: "e7e8q" gives 3.
  const size_t promo = promoLetters.find(char(std::tolower(static_cast<unsigned char>(text[4]))));
  if (promo == std::string::npos) return false;
  move = makeMoveCode(from, to, PROMOTION, int(promo));
  return true;
}

// Returns the generated move, with its true kind, rather than the parsed one; NULL_MOVE stands for
// both unreadable text and a move that is not legal here.
Move findLegalMove(const Position& pos, const std::string& text) {
  Move parsed;
  if (!parseUciMove(text, parsed)) return NULL_MOVE;
  const bool promotion = moveKind(parsed) == PROMOTION;
  MoveList list;
  legalMoves(pos, list);
  for (int i = 0; i < list.count; ++i) {
    const Move m = list.moves[i];
    const Square to = pos.chess960 && moveKind(m) == CASTLING ? pos.castlingRook[castlingRight(m)]
                                                              : moveTo(m);
    if (moveFrom(m) != moveFrom(parsed) || to != moveTo(parsed)) continue;
    if ((moveKind(m) == PROMOTION) != promotion) continue;
    if (promotion && movePromo(m) != movePromo(parsed)) continue;
    return m;
  }
  return NULL_MOVE;
}

void makeMove(Position& pos, Move m) {
  using namespace zobrist;
  const int us = pos.sideToMove;
  const Square from = moveFrom(m), to = moveTo(m);
  const int kind = moveKind(m);
  const int moved = pos.board[from];

  // Kept because the key update below needs both the old and the new set of rights.
  const int rightsBefore = pos.castling;

  if (pos.epSquare != SQ_NONE) pos.key ^= epKey[fileOf(pos.epSquare)];

  if (kind == CASTLING) {
    // The rook is lifted first: in Chess960 the king may land on its square, or the rook on
    // the king's, and the king may even stay where it is.
    const Square rookFrom = pos.castlingRook[castlingRight(m)];
    // King on g1 (6) puts the rook on f1 (5); king on c1 (2) puts it on d1 (3).
    const Square rookTo = fileOf(to) == 6 ? to - 1 : to + 1;
    const int rook = pos.board[rookFrom];
    removePiece(pos, rookFrom);
    if (from != to) movePiece(pos, from, to);
    putPiece(pos, rook, rookTo);
    countUp(pos.halfmoveClock);
  } else if (kind == EN_PASSANT) {
    // The captured pawn stands one rank behind the target square: a white pawn taking on d6
    // removes the pawn on d5.
    removePiece(pos, us == WHITE ? to - 8 : to + 8);
    movePiece(pos, from, to);
    pos.halfmoveClock = 0;
  } else {
    if (pos.board[to] != NO_PIECE) {
      removePiece(pos, to);
      pos.halfmoveClock = 0;
    } else {
      countUp(pos.halfmoveClock);
    }
    if (kind == NORMAL) {
      movePiece(pos, from, to);
      if (typeOf(moved) == PAWN) pos.halfmoveClock = 0;
    } else {
      removePiece(pos, from);
      // Promotion codes start at the knight with 0, one below the piece type.
      putPiece(pos, pieceCode(us, movePromo(m) + 1), to);
      pos.halfmoveClock = 0;
    }
  }

  if (pos.chess960)
    pos.castling &= ~chess960RightsLost(pos, from, to);
  else
    pos.castling &= castlingMask[from] & castlingMask[to];
  if (pos.castling != rightsBefore)
    pos.key ^= castlingKey[rightsBefore] ^ castlingKey[pos.castling] ^
               castlingFileKeys(rightsBefore & ~pos.castling, pos.castlingRook);
  pos.epSquare = SQ_NONE;
  if (typeOf(moved) == PAWN && (to - from == 16 || from - to == 16)) {
    const Square passed = (from + to) / 2;
    // Seen from the passed square, our pawn's attacks are the squares from which an enemy pawn
    // could take there: after e2e4 that is d4 and f4 around e3. Without such a pawn no en passant
    // square is set, so the key does not differ over a right nobody could use. Pins are not
    // considered.
    if (pawnAttacks(us, passed) & pos.piecesOf(us ^ 1, PAWN)) {
      pos.epSquare = passed;
      pos.key ^= epKey[fileOf(passed)];
    }
  }
  pos.key ^= sideKey;
  pos.sideToMove = us ^ 1;
  if (us == BLACK) countUp(pos.fullmoveNumber);
}

// Passes the turn: the en passant right lapses, while pieces and castling rights stay.
void makeNullMove(Position& pos) {
  if (pos.epSquare != SQ_NONE) {
    pos.key ^= zobrist::epKey[fileOf(pos.epSquare)];
    pos.epSquare = SQ_NONE;
  }
  countUp(pos.halfmoveClock);
  pos.key ^= zobrist::sideKey;
  if (pos.sideToMove == BLACK) countUp(pos.fullmoveNumber);
  pos.sideToMove ^= 1;
}

// Looks outward from `s`: a piece of `by` attacks it if the same kind of piece on `s` would reach
// that piece. Pawns are not symmetric, hence the opposite colour's pattern.
bool isAttacked(const Position& pos, Square s, int by) {
  const Bitboard them = pos.colors[by];
  if (pawnAttacks(by ^ 1, s) & pos.pieces[PAWN] & them) return true;
  if (knightAttacks(s) & pos.pieces[KNIGHT] & them) return true;
  if (kingAttacks(s) & pos.pieces[KING] & them) return true;
  if (rookAttacks(s, pos.occupied) & (pos.pieces[ROOK] | pos.pieces[QUEEN]) & them) return true;
  return bishopAttacks(s, pos.occupied) & (pos.pieces[BISHOP] | pos.pieces[QUEEN]) & them;
}

// Attackers of both colours. `occupied` only shapes the slider rays; the pieces come from `pos`,
// so a man the caller has taken off `occupied` can still appear in the result and must be masked
// out.
Bitboard attackersTo(const Position& pos, Square s, Bitboard occupied) {
  return (pos.piecesOf(WHITE, PAWN) & pawnAttacks(BLACK, s)) |
         (pos.piecesOf(BLACK, PAWN) & pawnAttacks(WHITE, s)) |
         (pos.pieces[KNIGHT] & knightAttacks(s)) | (pos.pieces[KING] & kingAttacks(s)) |
         ((pos.pieces[BISHOP] | pos.pieces[QUEEN]) & bishopAttacks(s, occupied)) |
         ((pos.pieces[ROOK] | pos.pieces[QUEEN]) & rookAttacks(s, occupied));
}

// Equivalent to making the move on a copy and testing the mover's king, without the copy:
// only castling and en passant (which move or remove a second man) take the copy-make path.
bool isLegal(const Position& pos, Move m) {
  const int us = pos.sideToMove;
  const int kind = moveKind(m);
  if (kind == CASTLING || kind == EN_PASSANT) {
    Position copy = pos;
    makeMove(copy, m);
    const Square king = copy.kingSquare(us);
    return king != SQ_NONE && !isAttacked(copy, king, us ^ 1);
  }
  const Square from = moveFrom(m), to = moveTo(m);
  Bitboard kings = pos.piecesOf(us, KING);
  // A king move is tested on its target square, other moves on the king's present one.
  if (typeOf(pos.board[from]) == KING && kind == NORMAL) kings = (kings ^ bit(from)) | bit(to);
  if (!kings) return false;
  // The origin is emptied so that a slider sees through it: a king stepping from e1 to f1 stays in
  // the line of a rook on a1. A captured man is dropped from `enemies`, since it can no longer
  // attack.
  const Bitboard occupied = (pos.occupied ^ bit(from)) | bit(to);
  const Bitboard enemies = pos.colors[us ^ 1] & ~bit(to);
  return !(attackersTo(pos, lsb(kings), occupied) & enemies);
}

// Exact, at the cost of a copy; after makeMove the opponent is to move, so inCheck looks at the
// opponent's king.
bool givesCheck(const Position& pos, Move m) {
  Position copy = pos;
  makeMove(copy, m);
  return inCheck(copy);
}

// A cheap filter before givesCheck: false means no check, true only that one is possible.
// Castling, en passant and promotion pass unexamined because they change more than one man's place
// or type.
bool mayGiveCheck(const Position& pos, Move m) {
  const Square theirKing = pos.kingSquare(pos.sideToMove ^ 1);
  if (theirKing == SQ_NONE) return false;
  if (moveKind(m) != NORMAL) return true;
  // A direct check: the moved man attacks the king from its target square.
  const int us = pos.sideToMove;
  const Square from = moveFrom(m), to = moveTo(m);
  const Bitboard occupied = pos.occupied ^ bit(from);
  Bitboard attacks = 0;
  switch (typeOf(pos.board[from])) {
    case PAWN: attacks = pawnAttacks(us, to); break;
    case KNIGHT: attacks = knightAttacks(to); break;
    case BISHOP: attacks = bishopAttacks(to, occupied); break;
    case ROOK: attacks = rookAttacks(to, occupied); break;
    case QUEEN: attacks = queenAttacks(to, occupied); break;
    default: attacks = kingAttacks(to); break;
  }
  if (attacks & bit(theirKing)) return true;
  // A discovered check: the man was the only one between the king and one of our sliders.
  const Bitboard queens = pos.pieces[QUEEN];
  // Sliders of ours that would hit the king on an empty board; the loop then looks at what stands
  // between. A man that moves along that same line still blocks it, yet counts as a possible
  // check.
  Bitboard snipers = ((bishopAttacks(theirKing, 0) & (pos.pieces[BISHOP] | queens)) |
                      (rookAttacks(theirKing, 0) & (pos.pieces[ROOK] | queens))) &
                     pos.colors[us];
  while (snipers)
    if ((between(popLsb(snipers), theirKing) & pos.occupied) == bit(from)) return true;
  return false;
}

// A position without a king for the side to move counts as not in check.
bool inCheck(const Position& pos) {
  const Square king = pos.kingSquare(pos.sideToMove);
  return king != SQ_NONE && isAttacked(pos, king, pos.sideToMove ^ 1);
}

}  // namespace talvek::core

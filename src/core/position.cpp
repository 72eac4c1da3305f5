/*
 * Builds, edits, checks and prints a position whose men are held in several views at once:
 * bitboards by piece type and by colour, their union, and the board array, with a hash key beside
 * them. putPiece, removePiece and movePiece change the views and the key together, while
 * computeKey derives the key afresh. parseFen clears the position, places the men, reads the other
 * fields against them and computes the key last; isSane tells whether the views agree. The key
 * tables are zero until initZobrist has filled them, so it must run before the first position is
 * built.
 */
#include "core/position.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <sstream>

#include "core/attacks.h"
#include "core/move.h"
#include "core/xorshift.h"

namespace talvek::core {

namespace zobrist {
uint64_t pieceSquareKey[12][64];
uint64_t sideKey;
uint64_t castlingKey[16];
uint64_t epKey[8];
int castlingMask[64];
uint64_t castlingFileKey[4][8];

// Tells apart positions that hold the same right with rooks on different files, which castlingKey
// cannot. The rook squares of rights not held are ignored, so they may be stale.
uint64_t castlingFileKeys(int rights, const int8_t castlingRook[4]) {
  uint64_t key = 0;
  for (int right = 0; right < 4; ++right)
    if (rights & (1 << right)) key ^= castlingFileKey[right][fileOf(castlingRook[right])];
  return key;
}
}  // namespace zobrist

void initZobrist() {
  using namespace zobrist;
  // The seed is fixed, so the keys are the same on every run; adding or moving a draw changes the
  // keys drawn after it.
  XorShift64Star rng{0xD1B54A32D192ED03ULL};
  for (auto& perPiece : pieceSquareKey)
    for (auto& k : perPiece) k = rng.next();
  sideKey = rng.next();
  for (auto& k : castlingKey) k = rng.next();
  for (auto& k : epKey) k = rng.next();
  // ANDed with the rights, a mask drops those tied to its square: e1 (4) has 12, which clears
  // White's bits 1 and 2, and h1 (7) has 14, which clears only bit 1. 15 drops nothing.
  for (int& m : castlingMask) m = 15;
  castlingMask[0] = 13;
  castlingMask[4] = 12;
  castlingMask[7] = 14;
  castlingMask[56] = 7;
  castlingMask[60] = 3;
  castlingMask[63] = 11;
  for (int right = 0; right < 4; ++right) {
    for (auto& k : castlingFileKey[right]) k = rng.next();
    // With zero here a rook on its standard file adds nothing, so a position with standard
    // castling rooks has the same key whether or not it is flagged as Chess960.
    castlingFileKey[right][fileOf(STANDARD_CASTLING_ROOK[right])] = 0;
  }
}

void clear(Position& pos) {
  for (auto& b : pos.pieces) b = 0;
  pos.colors[0] = pos.colors[1] = pos.occupied = 0;
  for (auto& c : pos.board) c = NO_PIECE;
  pos.sideToMove = WHITE;
  pos.castling = 0;
  pos.epSquare = SQ_NONE;
  pos.halfmoveClock = 0;
  pos.fullmoveNumber = 1;
  for (int right = 0; right < 4; ++right)
    pos.castlingRook[right] = int8_t(STANDARD_CASTLING_ROOK[right]);
  // Not yet computeKey's value, which takes in castlingKey[0] even for an empty board; parseFen
  // sets the full key at its end.
  pos.key = 0;
  pos.chess960 = false;
  for (int color : {WHITE, BLACK})
    pos.castlingKing[color] = int8_t(STANDARD_CASTLING_KING[color]);
}

uint64_t computeKey(const Position& pos) {
  uint64_t key = 0;
  for (Square s = 0; s < 64; ++s)
    if (pos.board[s] != NO_PIECE) key ^= zobrist::pieceSquareKey[pos.board[s]][s];
  key ^= zobrist::castlingKey[pos.castling & 15];
  key ^= zobrist::castlingFileKeys(pos.castling, pos.castlingRook);
  // The file is enough, since the side to move settles the rank.
  if (pos.epSquare != SQ_NONE) key ^= zobrist::epKey[fileOf(pos.epSquare)];
  if (pos.sideToMove == BLACK) key ^= zobrist::sideKey;
  return key;
}

// The square must be empty: a man already there would stay in its own bitboards and in the key.
void putPiece(Position& pos, int code, Square s) {
  const Bitboard b = bit(s);
  pos.pieces[typeOf(code)] |= b;
  pos.colors[colorOf(code)] |= b;
  pos.occupied |= b;
  pos.board[s] = code;
  pos.key ^= zobrist::pieceSquareKey[code][s];
}

// The square must hold a man, since its code picks the bitboards and the key entry. XORing that
// entry a second time takes it out of the key.
void removePiece(Position& pos, Square s) {
  const int code = pos.board[s];
  const Bitboard b = bit(s);
  pos.pieces[typeOf(code)] &= ~b;
  pos.colors[colorOf(code)] &= ~b;
  pos.occupied &= ~b;
  pos.board[s] = NO_PIECE;
  pos.key ^= zobrist::pieceSquareKey[code][s];
}

// The target must be empty and differ from the start. The XORs toggle bits, so an occupied target
// would lose its occupancy bit, and equal squares would wipe the man from the bitboards; a capture
// needs removePiece first.
void movePiece(Position& pos, Square from, Square to) {
  const int code = pos.board[from];
  const Bitboard fromTo = bit(from) | bit(to);
  pos.pieces[typeOf(code)] ^= fromTo;
  pos.colors[colorOf(code)] ^= fromTo;
  pos.occupied ^= fromTo;
  pos.board[from] = NO_PIECE;
  pos.board[to] = code;
  pos.key ^= zobrist::pieceSquareKey[code][from] ^ zobrist::pieceSquareKey[code][to];
}

Square parseSquare(const std::string& text) {
  if (text.size() < 2) return SQ_NONE;
  const int file = std::tolower(static_cast<unsigned char>(text[0])) - 'a';
  const int rank = text[1] - '1';
  if (file < 0 || file > 7 || rank < 0 || rank > 7) return SQ_NONE;
  return makeSquare(file, rank);
}

namespace {

bool parsePlacement(Position& pos, const std::string& placement) {
  int rank = 7, file = 0;
  for (char ch : placement) {
    if (ch == '/') {
      --rank;
      file = 0;
    } else if (ch >= '1' && ch <= '8') {
      file += ch - '0';
    } else {
      const char lower = char(std::tolower(static_cast<unsigned char>(ch)));
      // strchr also finds the terminating zero, so a zero character must not reach it. The offset
      // in PIECE_LETTERS serves as the piece type, so the letters must follow the order of the
      // types.
      const char* found = lower ? std::strchr(PIECE_LETTERS, lower) : nullptr;
      // Slashes and digits move the cursor unchecked; this test keeps a man from being placed off
      // the board.
      if (!found || rank < 0 || file > 7) return false;
      const int color = std::isupper(static_cast<unsigned char>(ch)) ? WHITE : BLACK;
      putPiece(pos, pieceCode(color, int(found - PIECE_LETTERS)), makeSquare(file, rank));
      ++file;
    }
  }
  return true;
}

// Repeated letters change nothing, as the bits are ORed; "KQkq" gives 15.
bool parseCastling(const std::string& field, int& rights) {
  rights = 0;
  if (field == "-") return true;
  for (char ch : field) {
    switch (ch) {
      case 'K': rights |= 1; break;
      case 'Q': rights |= 2; break;
      case 'k': rights |= 4; break;
      case 'q': rights |= 8; break;
      default: return false;
    }
  }
  return true;
}

// Rights survive only with king and rook on their home squares.
int supportedCastling(const Position& pos, int rights) {
  // Rights without their men are dropped without an error: 15 with no white rook on h1 leaves 14,
  // and a missing king on e1 clears both White bits.
  auto has = [&](int code, Square s) { return pos.board[s] == code; };
  if (!has(pieceCode(WHITE, KING), 4)) rights &= ~3;
  if (!has(pieceCode(WHITE, ROOK), 7)) rights &= ~1;
  if (!has(pieceCode(WHITE, ROOK), 0)) rights &= ~2;
  if (!has(pieceCode(BLACK, KING), 60)) rights &= ~12;
  if (!has(pieceCode(BLACK, ROOK), 63)) rights &= ~4;
  if (!has(pieceCode(BLACK, ROOK), 56)) rights &= ~8;
  return rights;
}

// The outermost own rook on the king's rank beyond the king towards `side` (0 the king side,
// towards file h; 1 the queen side); SQ_NONE when there is none.
Square outermostRook(const Position& pos, int color, Square king, int side) {
  Square outermost = SQ_NONE;
  if (king == SQ_NONE) return outermost;
  const int step = side == 0 ? 1 : -1;
  // A later hit overwrites an earlier one: with the king on e1 and own rooks on f1 and h1, the
  // king side gives h1.
  for (int file = fileOf(king) + step; file >= 0 && file < 8; file += step)
    if (pos.board[makeSquare(file, rankOf(king))] == pieceCode(color, ROOK))
      outermost = makeSquare(file, rankOf(king));
  return outermost;
}

// Chess960 castling field: K, Q, k, q name the outermost rook on that side of the king (X-FEN),
// a file letter names the rook on that file (Shredder-FEN, also in X-FEN for an inner rook).
// Every right must name a rook of its side's first rank with the king between the two rooks.
bool parseChess960Castling(Position& pos, const std::string& field, int& rights,
                           std::string& error) {
  rights = 0;
  if (field == "-") return true;
  auto fail = [&](const std::string& problem) {
    error = "invalid castling field in FEN: " + problem;
    return false;
  };
  for (char ch : field) {
    const char lower = char(std::tolower(static_cast<unsigned char>(ch)));
    if (lower != 'k' && lower != 'q' && (lower < 'a' || lower > 'h'))
      return fail(std::isgraph(static_cast<unsigned char>(ch))
                      ? std::string("unknown letter '") + ch + "'"
                      : std::string("unknown character"));
    const int color = std::isupper(static_cast<unsigned char>(ch)) ? WHITE : BLACK;
    const char* name = color == WHITE ? "white" : "black";
    const int homeRank = color == WHITE ? 0 : 7;
    const Bitboard kings = pos.piecesOf(color, KING);
    const Square king = lsb(kings);
    if (popCount(kings) != 1 || rankOf(king) != homeRank)
      return fail(std::string("castling needs one ") + name + " king on rank " +
                  char('1' + homeRank));
    Square rook;
    if (lower == 'k' || lower == 'q') {
      rook = outermostRook(pos, color, king, lower == 'k' ? 0 : 1);
      if (rook == SQ_NONE)
        return fail(std::string("no ") + name + " rook on the " +
                    (lower == 'k' ? "king" : "queen") + " side of the king");
    } else {
      rook = makeSquare(lower - 'a', homeRank);
      if (pos.board[rook] != pieceCode(color, ROOK))
        return fail(std::string("no ") + name + " rook on " + squareName(rook));
    }
    const int right = color * 2 + (fileOf(rook) > fileOf(king) ? 0 : 1);
    // Naming one rook twice is accepted; a second rook on the same side is not. The bit is tested
    // first because castlingRook holds the standard square until the right is set.
    if ((rights & (1 << right)) && pos.castlingRook[right] != rook)
      return fail(std::string("two ") + name + " castling rooks on one side of the king");
    rights |= 1 << right;
    pos.castlingRook[right] = int8_t(rook);
    pos.castlingKing[color] = int8_t(king);
  }
  return true;
}

// The en-passant square is kept only when a capture onto it is really possible: it lies
// behind an enemy pawn that just made a double step, is empty, and a pawn of ours attacks it.
bool plausibleEpSquare(const Position& pos, Square ep) {
  const int us = pos.sideToMove, them = us ^ 1;
  if (rankOf(ep) != (us == WHITE ? 5 : 2) || pos.board[ep] != NO_PIECE) return false;
  const Square pusher = us == WHITE ? ep - 8 : ep + 8;
  if (pos.board[pusher] != pieceCode(them, PAWN)) return false;
  // Attacks are read backwards: the squares a black pawn on e6 would attack, d5 and f5, are those
  // from which a white pawn can take on e6.
  return pawnAttacks(them, ep) & pos.piecesOf(us, PAWN);
}

}  // namespace

// pos is overwritten from the start, so after a failure it is only partly filled. Success means
// the fields could be read, not that the position is playable: a pawn on the first rank, for one,
// passes here and is left to isSane.
bool parseFen(Position& pos, const std::string& text, std::string& error, bool chess960) {
  clear(pos);
  pos.chess960 = chess960;
  std::istringstream in(text);
  std::string placement, side, castlingField, epField;
  if (!(in >> placement >> side >> castlingField >> epField)) {
    error = "FEN must contain at least 4 fields";
    return false;
  }
  if (!parsePlacement(pos, placement)) {
    error = "invalid piece placement in FEN";
    return false;
  }
  if (side != "w" && side != "b") {
    error = "invalid side to move in FEN";
    return false;
  }
  pos.sideToMove = side == "w" ? WHITE : BLACK;
  int rights = 0;
  if (chess960) {
    if (!parseChess960Castling(pos, castlingField, rights, error)) return false;
  } else if (!parseCastling(castlingField, rights)) {
    error = "invalid castling field in FEN";
    return false;
  }
  Square ep = SQ_NONE;
  if (epField != "-") {
    ep = parseSquare(epField);
    if (ep == SQ_NONE) {
      error = "invalid en passant square in FEN";
      return false;
    }
  }
  long long number = 0;
  // Both counters are optional: where one is missing or no number, the 0 or 1 from clear stays.
  // The wide type lets values beyond 32 bits be read and then clamped.
  if (in >> number) {
    pos.halfmoveClock = int32_t(std::clamp<long long>(number, 0, INT32_MAX));
    if (in >> number) pos.fullmoveNumber = int32_t(std::clamp<long long>(number, 1, INT32_MAX));
  }
  pos.castling = chess960 ? rights : supportedCastling(pos, rights);
  // The key includes the en passant file, so keeping a square no pawn can capture on would give
  // the same position a different key.
  pos.epSquare = ep != SQ_NONE && plausibleEpSquare(pos, ep) ? ep : SQ_NONE;
  pos.key = computeKey(pos);
  return true;
}

std::string toFen(const Position& pos) {
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const int code = pos.board[makeSquare(file, rank)];
      if (code == NO_PIECE) {
        ++empty;
        continue;
      }
      if (empty) fen += char('0' + empty);
      empty = 0;
      const char letter = PIECE_LETTERS[typeOf(code)];
      fen += colorOf(code) == WHITE ? char(std::toupper(letter)) : letter;
    }
    if (empty) fen += char('0' + empty);
    if (rank) fen += '/';
  }
  fen += pos.sideToMove == WHITE ? " w " : " b ";
  std::string rights;
  for (int right = 0; right < 4; ++right) {
    if (!(pos.castling & (1 << right))) continue;
    const int color = right / 2, side = right % 2;
    char letter = "KQkq"[right];
    const Square rook = pos.castlingRook[right];
    // K or Q would be read back as the outermost rook, so an inner one is written by its file:
    // with the king on b1, rooks on c1 and g1 and the right tied to c1, the letter is "C".
    if (pos.chess960 && outermostRook(pos, color, pos.castlingKing[color], side) != rook)
      letter = char((color == WHITE ? 'A' : 'a') + fileOf(rook));
    rights += letter;
  }
  fen += rights.empty() ? "-" : rights;
  fen += ' ';
  fen += pos.epSquare == SQ_NONE ? "-" : squareName(pos.epSquare);
  fen += ' ' + std::to_string(pos.halfmoveClock) + ' ' + std::to_string(pos.fullmoveNumber);
  return fen;
}

void printBoard(const Position& pos, std::ostream& out) {
  const char* separator = "\n +---+---+---+---+---+---+---+---+\n";
  out << separator;
  for (int rank = 7; rank >= 0; --rank) {
    out << ' ' << char('1' + rank) << " |";
    for (int file = 0; file < 8; ++file) {
      const int code = pos.board[makeSquare(file, rank)];
      char letter = ' ';
      if (code != NO_PIECE) {
        letter = PIECE_LETTERS[typeOf(code)];
        if (colorOf(code) == WHITE) letter = char(std::toupper(letter));
      }
      out << ' ' << letter << " |";
    }
    out << separator;
  }
  out << "    a   b   c   d   e   f   g   h\n\n";
  out << "Fen: " << toFen(pos) << '\n';
  // std::hex sticks to the stream, so std::dec restores it for later numbers.
  out << "Key: " << std::hex << pos.key << std::dec << '\n';
  out << "Checkers:";
  // The side to move may have no king; then there is no square to ask attackersTo about.
  const Square king = pos.kingSquare(pos.sideToMove);
  Bitboard checkers =
      king == SQ_NONE ? 0 : attackersTo(pos, king, pos.occupied) & pos.colors[pos.sideToMove ^ 1];
  if (!checkers) out << " -";
  while (checkers) out << ' ' << squareName(popLsb(checkers));
  out << '\n';
}

bool isSane(const Position& pos, std::string& error) {
  auto fail = [&](const char* message) {
    error = message;
    return false;
  };
  for (Bitboard b : pos.pieces)
    if (b & ~pos.occupied) return fail("bitboard/occupancy mismatch");
  if (pos.colors[WHITE] & pos.colors[BLACK]) return fail("overlapping colours");
  if ((pos.colors[WHITE] | pos.colors[BLACK]) != pos.occupied)
    return fail("colour bitboards do not cover occupancy");
  for (Square s = 0; s < 64; ++s) {
    const int code = pos.board[s];
    bool matches;
    if (code == NO_PIECE) {
      matches = !(pos.occupied & bit(s));
      for (Bitboard b : pos.pieces) matches = matches && !(b & bit(s));
    } else {
      // The range is tested first, so that colorOf and typeOf see only real piece codes here.
      matches = code >= 0 && code < NO_PIECE && (pos.colors[colorOf(code)] & bit(s)) &&
                (pos.pieces[typeOf(code)] & bit(s));
    }
    if (!matches) return fail("board[] disagrees with bitboards");
  }
  for (int c : {WHITE, BLACK})
    if (popCount(pos.piecesOf(c, KING)) != 1) return fail("exactly one king per side required");
  if (pos.pieces[PAWN] & (RANK_1 | RANK_8)) return fail("pawn on first or last rank");
  if (pos.epSquare != SQ_NONE &&
      !(pos.epSquare >= 0 && pos.epSquare < 64 &&
        (pawnAttacks(pos.sideToMove ^ 1, pos.epSquare) & pos.piecesOf(pos.sideToMove, PAWN))))
    return fail("en passant square without capturer");
  // Tested last, because computeKey indexes its tables with the board's codes and the en passant
  // square, which the tests above have shown to be in range.
  if (pos.key != computeKey(pos)) return fail("incremental Zobrist key out of sync");
  return true;
}

// Positive when `side` is ahead: two rooks against one, all else equal, give values[ROOK]. The
// loop ends at the queen, so kings do not count.
int materialBalance(const Position& pos, int side, const int32_t* values) {
  int balance = 0;
  for (int kind = PAWN; kind <= QUEEN; ++kind)
    balance += values[kind] *
               (popCount(pos.piecesOf(side, kind)) - popCount(pos.piecesOf(side ^ 1, kind)));
  return balance;
}

}  // namespace talvek::core

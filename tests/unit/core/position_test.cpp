/*
 * Exercises how a position gets in and out: reading and writing FEN, the consistency check, the
 * Zobrist key and the printed diagram. Reading judges the form of the text and quietly drops
 * castling rights or en passant squares the board cannot support, while isSane judges whether the
 * result is a proper game position. To reach states that reading a FEN would not produce, the
 * tests change fields of a good position directly.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/move.h"
#include "core/position.h"
#include "test_position.h"

using namespace talvek::core;
namespace zobrist = talvek::core::zobrist;

namespace {

TEST(Fen, StartPositionRoundTrips) {
  const Position pos = fromFen(START_FEN);
  EXPECT_EQ(toFen(pos), START_FEN);
  EXPECT_EQ(pos.castling, 15);
  EXPECT_EQ(pos.epSquare, SQ_NONE);
  std::string error;
  EXPECT_TRUE(isSane(pos, error)) << error;
}

// A refusal means the text is malformed, and the message must match word for word. e9 and z3 fail
// because they are no squares at all; a real square that cannot be used is dropped instead, as the
// next test shows.
TEST(Fen, ReaderErrors) {
  const struct {
    const char* fen;
    const char* message;
  } cases[] = {
      {"", "FEN must contain at least 4 fields"},
      {"8/8/8/8 w -", "FEN must contain at least 4 fields"},
      {"x w - - 0 1", "invalid piece placement in FEN"},
      {"ppppppppp/8/8/8/8/8/8/8 w - - 0 1", "invalid piece placement in FEN"},
      {"9/8/8/8/8/8/8/8 w - - 0 1", "invalid piece placement in FEN"},
      {"0/8/8/8/8/8/8/8 w - - 0 1", "invalid piece placement in FEN"},
      {"k7/8/8/8/8/8/8/8/K7 w - - 0 1", "invalid piece placement in FEN"},
      {"4k3/8/8/8/8/8/8/4K3 W - - 0 1", "invalid side to move in FEN"},
      {"4k3/8/8/8/8/8/8/4K3 white - - 0 1", "invalid side to move in FEN"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KX - 0 1", "invalid castling field in FEN"},
      {"4k3/8/8/8/8/8/8/4K3 w - e9 0 1", "invalid en passant square in FEN"},
      {"4k3/8/8/8/8/8/8/4K3 w - z3 0 1", "invalid en passant square in FEN"},
  };
  for (const auto& c : cases) {
    Position pos;
    std::string error;
    EXPECT_FALSE(parseFen(pos, c.fen, error)) << c.fen;
    EXPECT_EQ(error, c.message) << c.fen;
  }
}

// Each FEN is read and written back, so the output shows what the reader kept. With the king on f1
// White loses KQ while Black keeps kq. f6 stays because a white pawn on e5 stands beside the pawn
// on f5; e3 goes because no black pawn is on d4 or f4.
TEST(Fen, AcceptedOddities) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      // Clocks default, and bad clock values are raised to their floors.
      {"8/8/8/8/8/8/8/8 w - -", "8/8/8/8/8/8/8/8 w - - 0 1"},
      {"4k3/8/8/8/8/8/8/4K3 b - - -5 0", "4k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      {"4k3/8/8/8/8/8/8/4K3 b - - 7 x", "4k3/8/8/8/8/8/8/4K3 b - - 7 1"},
      {"4k3/8/8/8/8/8/8/4K3 b - - x 9", "4k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      // Rights need king and rook at home; a lone K is a valid field; repeats are harmless.
      {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R4K1R w kq - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w K - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w K - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K3 w KKQq - 0 1", "r3k2r/8/8/8/8/8/8/R3K3 w Qq - 0 1"},
      // En passant only where a capture onto it is possible.
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
       "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"},
      {"4k3/8/8/8/8/8/3PN3/4K3 w - e3 0 1", "4k3/8/8/8/8/8/3PN3/4K3 w - - 0 1"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - e6 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(toFen(fromFen(c.in)), c.out) << c.in;
}

// Any well-formed placement is accepted, so code that needs a playable position must ask isSane as
// well.
TEST(Fen, EmptyBoardParsesButIsNotSane) {
  const Position pos = fromFen("8/8/8/8/8/8/8/8 w - -");
  std::string error;
  EXPECT_FALSE(isSane(pos, error));
  EXPECT_EQ(error, "exactly one king per side required");
}

TEST(Fen, ParseSquare) {
  EXPECT_EQ(parseSquare("a1"), 0);
  EXPECT_EQ(parseSquare("H8"), 63);
  // The index is file + 8 * rank, both counted from zero: e4 is 4 + 8 * 3 = 28. Text after the
  // second character is ignored.
  EXPECT_EQ(parseSquare("e4xyz"), 28);
  EXPECT_EQ(parseSquare("e"), SQ_NONE);
  EXPECT_EQ(parseSquare("i1"), SQ_NONE);
  EXPECT_EQ(parseSquare("a0"), SQ_NONE);
}

// Only one message is reported, though a change may break several rules: a stray knight bit on e4
// (28) also disagrees with board[]. The expected text therefore depends on the order of the checks
// in isSane.
TEST(Sanity, EachCheckReportsItsMessage) {
  const Position good = fromFen(START_FEN);
  struct Case {
    // A plain function pointer takes only lambdas that capture nothing, so each change works
    // solely on the position it is handed.
    void (*breakIt)(Position&);
    const char* message;
  };
  const Case cases[] = {
      {[](Position& p) { p.pieces[KNIGHT] |= bit(28); }, "bitboard/occupancy mismatch"},
      {[](Position& p) { p.colors[BLACK] |= bit(0); }, "overlapping colours"},
      {[](Position& p) { p.occupied |= bit(28); }, "colour bitboards do not cover occupancy"},
      {[](Position& p) { p.board[0] = pieceCode(WHITE, KNIGHT); },
       "board[] disagrees with bitboards"},
      {[](Position& p) { removePiece(p, 4); }, "exactly one king per side required"},
      {[](Position& p) { putPiece(p, pieceCode(WHITE, KING), 28); },
       "exactly one king per side required"},
      {[](Position& p) {
         // The rook leaves a1 first, so that the square holds a single piece and the pawn's rank
         // is what gets reported.
         removePiece(p, 0);
         putPiece(p, pieceCode(WHITE, PAWN), 0);
       },
       "pawn on first or last rank"},
      {[](Position& p) { p.epSquare = 44; }, "en passant square without capturer"},
      {[](Position& p) { p.key ^= 1; }, "incremental Zobrist key out of sync"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps one kind of damage from leaking into the next.
    Position pos = good;
    c.breakIt(pos);
    std::string error;
    EXPECT_FALSE(isSane(pos, error)) << c.message;
    EXPECT_EQ(error, c.message);
  }
}

TEST(Zobrist, KeyMatchesFromScratchAndDistinguishesState) {
  const Position a = fromFen(START_FEN);
  EXPECT_EQ(a.key, computeKey(a));
  const Position b = fromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  const Position c = fromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kkq - 0 1");
  EXPECT_NE(a.key, b.key);
  EXPECT_NE(a.key, c.key);
  // The two positions differ only in the side to move, and XOR cancels the terms they share, which
  // leaves the side key alone.
  EXPECT_EQ(a.key ^ b.key, zobrist::sideKey);
  // Clocks are not part of the key.
  EXPECT_EQ(a.key, fromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 12 30").key);
}

TEST(Diagram, LayoutFenKeyAndCheckers) {
  // The rook on e2 checks the king from the next square; the bishop on h1 shares the king's rank
  // but attacks along diagonals, so e2 alone is listed.
  const Position pos = fromFen("4k3/8/8/8/8/8/4r3/R3K2b w Q - 0 1");
  std::ostringstream out;
  printBoard(pos, out);
  std::istringstream lines(out.str());
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "");
  for (int rank = 8; rank >= 1; --rank) {
    std::getline(lines, line);
    EXPECT_EQ(line, " +---+---+---+---+---+---+---+---+");
    std::getline(lines, line);
    // Four characters for the rank label and four for each of the eight squares make 4 + 8 * 4 =
    // 36, so a trailing blank would fail.
    EXPECT_EQ(line.size(), 36u);
    EXPECT_EQ(line.substr(0, 4), std::string(" ").append(std::to_string(rank)).append(" |"));
  }
  std::getline(lines, line);
  EXPECT_EQ(line, " +---+---+---+---+---+---+---+---+");
  std::getline(lines, line);
  EXPECT_EQ(line, "    a   b   c   d   e   f   g   h");
  std::getline(lines, line);
  EXPECT_EQ(line, "");
  std::getline(lines, line);
  EXPECT_EQ(line, "Fen: 4k3/8/8/8/8/8/4r3/R3K2b w Q - 0 1");
  std::getline(lines, line);
  std::ostringstream hex;
  // The key is written without padding, so one with leading zeros prints fewer than 16 digits.
  hex << std::hex << pos.key;
  EXPECT_EQ(line, "Key: " + hex.str());
  std::getline(lines, line);
  EXPECT_EQ(line, "Checkers: e2");
  EXPECT_NE(out.str().find(" 1 | R |   |   |   | K |   |   | b |"), std::string::npos);
}

TEST(Diagram, KinglessBoardPrintsNoCheckers) {
  const Position pos = fromFen("8/8/8/8/8/8/8/8 w - -");
  std::ostringstream out;
  printBoard(pos, out);
  // With no king to attack, a dash takes the place of the list, so the line is still present.
  EXPECT_NE(out.str().find("Checkers: -\n"), std::string::npos);
}

}  // namespace

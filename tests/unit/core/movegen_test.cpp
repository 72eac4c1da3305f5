#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "core/move.h"
#include "core/movegen.h"
#include "selftest/groups.h"
#include "test_position.h"

using namespace talvek::core;
using namespace talvek::selftest;

namespace {

std::string moveTexts(const Position& pos) {
  MoveList list;
  legalMoves(pos, list);
  std::string text;
  for (int i = 0; i < list.count; ++i) {
    if (i) text += ' ';
    text += moveToUci(list.moves[i]);
  }
  return text;
}

TEST(Perft, ReferencePositionsAtEveryListedDepth) {
  for (const auto& c : PERFT_CASES) {
    const Position pos = fromFen(c.fen);
    for (size_t depth = 1; depth <= c.counts.size(); ++depth)
      EXPECT_EQ(perft(pos, int(depth)), c.counts[depth - 1]) << c.name << " depth " << depth;
  }
}

TEST(Perft, DepthZeroAndDivide) {
  const Position pos = fromFen(START_FEN);
  EXPECT_EQ(perft(pos, 0), 1u);
  std::ostringstream none;
  EXPECT_EQ(perftDivide(pos, 0, none), 1u);
  EXPECT_EQ(none.str(), "");
  std::ostringstream out;
  EXPECT_EQ(perftDivide(pos, 3, out), 8902u);
  EXPECT_EQ(out.str().substr(0, 11), "a2a3: 380\nb");
  EXPECT_NE(out.str().find("\n\nTotal: 8902\n"), std::string::npos);
}

TEST(Generation, OrderOfTheLegalMoveList) {
  EXPECT_EQ(moveTexts(fromFen(START_FEN)),
            "a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4 "
            "b1a3 b1c3 g1f3 g1h3");
  // Pawn captures: every pawn towards one side first, then every pawn towards the other;
  // promotions as queen, rook, bishop, knight; then en passant, pieces and castling.
  EXPECT_EQ(moveTexts(fromFen("r1n1k3/1P6/8/2p1p3/3P1Pp1/8/6P1/4K2R b K f3 0 1")),
            "g4g3 c5c4 e5e4 c5d4 e5f4 e5d4 g4f3 c8b6 c8d6 c8a7 c8e7 e8d7 e8e7 e8f7 e8d8 e8f8 "
            "a8a1 a8a2 a8a3 a8a4 a8a5 a8a6 a8a7 a8b8");
  EXPECT_EQ(moveTexts(fromFen("r1n1k3/1P6/8/8/8/8/8/4K2R w K - 0 1")),
            "b7b8q b7b8r b7b8b b7b8n b7a8q b7a8r b7a8b b7a8n b7c8q b7c8r b7c8b b7c8n e1d1 e1f1 "
            "e1d2 e1e2 e1f2 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 e1g1");
}

TEST(Generation, CastlingNeedsSafeEmptyPath) {
  const struct {
    const char* fen;
    bool kingSide, queenSide;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, true},
      {"r3k2r/8/8/8/8/8/8/R3KB1R w KQkq - 0 1", false, true},
      {"r3k2r/8/8/8/8/5r2/8/R3K2R w KQkq - 0 1", false, true},  // f1 attacked
      {"r3k2r/8/8/8/8/4r3/8/R3K2R w KQkq - 0 1", false, false},  // in check
      {"r3k2r/8/8/8/8/1r6/8/R3K2R w KQkq - 0 1", true, true},    // b1 attacked is fine
      {"r3k2r/8/8/8/8/2r5/8/R3K2R w KQkq - 0 1", true, false},   // c1 attacked
  };
  for (const auto& c : cases) {
    std::string moves = " ";
    moves += moveTexts(fromFen(c.fen));
    moves += ' ';
    EXPECT_EQ(moves.find(" e1g1 ") != std::string::npos, c.kingSide) << c.fen;
    EXPECT_EQ(moves.find(" e1c1 ") != std::string::npos, c.queenSide) << c.fen;
  }
}

TEST(Generation, OnlyTheKingAtHomeCastles) {
  // A FEN may bring a second king; the one on e8 castles, and the rook goes with it.
  Position pos = fromFen("r3k3/1k6/8/8/8/8/8/4K3 b q - 0 1");
  const Move castle = findLegalMove(pos, "e8c8");
  ASSERT_EQ(moveKind(castle), CASTLING);
  makeMove(pos, castle);
  EXPECT_EQ(toFen(pos), "2kr4/1k6/8/8/8/8/8/4K3 w - - 1 2");
  EXPECT_EQ(pos.key, computeKey(pos));
}

TEST(Generation, MateAndStalemateHaveNoMoves) {
  for (const char* fen : {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
    const Position pos = fromFen(fen);
    MoveList list;
    EXPECT_EQ(legalMoves(pos, list), 0) << fen;
    EXPECT_FALSE(hasLegalMove(pos));
    EXPECT_EQ(perft(pos, 1), 0u);
  }
}

// Reference legality by copy-make: the mover's king must not stand attacked afterwards.
bool legalByCopyMake(const Position& pos, Move m) {
  Position copy = pos;
  makeMove(copy, m);
  const Square king = copy.kingSquare(pos.sideToMove);
  return king != SQ_NONE && !isAttacked(copy, king, pos.sideToMove ^ 1);
}

// Random games from varied starts: after every move the position must stay consistent,
// tactical generation must be exactly the captures and promotions, and the fast legality
// test must agree with copy-make.
TEST(Generation, RandomGamesStayConsistent) {
  std::mt19937 rng(12345);
  int movesPlayed = 0;
  for (const auto& c : PERFT_CASES) {
    for (int game = 0; game < 40; ++game) {
      Position pos = fromFen(c.fen);
      for (int ply = 0; ply < 120; ++ply) {
        MoveList all, tactical;
        generateMoves(pos, all, false);
        generateMoves(pos, tactical, true);
        int expectedTactical = 0;
        const LegalMoveFilter filter(pos, inCheck(pos));
        for (int i = 0; i < all.count; ++i) {
          const Move m = all.moves[i];
          ASSERT_EQ(isLegal(pos, m), legalByCopyMake(pos, m)) << toFen(pos) << " " << moveToUci(m);
          // The shortcuts the search takes must agree with the full tests.
          ASSERT_EQ(filter.legal(m), isLegal(pos, m)) << toFen(pos) << " " << moveToUci(m);
          if (isLegal(pos, m) && givesCheck(pos, m)) {
            ASSERT_TRUE(mayGiveCheck(pos, m)) << toFen(pos) << " " << moveToUci(m);
          }
          if (isCapture(pos, m) || moveKind(m) == PROMOTION) {
            ASSERT_EQ(tactical.moves[expectedTactical], m) << toFen(pos);
            ++expectedTactical;
          }
        }
        ASSERT_EQ(tactical.count, expectedTactical) << toFen(pos);
        MoveList legal;
        legalMoves(pos, legal);
        ASSERT_EQ(hasLegalMove(pos), legal.count > 0) << toFen(pos);
        if (!legal.count) break;
        makeMove(pos, legal.moves[rng() % legal.count]);
        ++movesPlayed;
        std::string error;
        ASSERT_TRUE(isSane(pos, error)) << error << " after " << toFen(pos);
        Position reread;
        ASSERT_TRUE(parseFen(reread, toFen(pos), error));
        ASSERT_EQ(reread.key, pos.key) << toFen(pos);
      }
    }
  }
  EXPECT_GT(movesPlayed, 5000);
}

// With two kings of a side the shortcut would pass Kb3-b2, which isLegal refuses: the king
// then first in square order stands on b2, in the rook's line.
TEST(Legality, TheShortcutAgreesOnBoardsWithTwoKings) {
  const Position pos = fromFen("1r2k3/8/8/8/8/1K6/2K5/8 w - - 0 1");
  const LegalMoveFilter filter(pos, inCheck(pos));
  MoveList all;
  generateMoves(pos, all, false);
  for (int i = 0; i < all.count; ++i)
    EXPECT_EQ(filter.legal(all.moves[i]), isLegal(pos, all.moves[i])) << moveToUci(all.moves[i]);
  EXPECT_FALSE(filter.legal(makeMoveCode(parseSquare("b3"), parseSquare("b2"))));
}

// Boards no game can reach are accepted by the FEN reader; generation must stay in bounds.
TEST(Generation, OverfullBoardsStayInsideTheMoveList) {
  for (const char* fen : {"QQQQQQQQ/8/QQQQQQQQ/8/QQQQQQQQ/8/QQQQQQQQ/8 w - - 0 1",
                          "Q1Q1Q1Q1/1Q1Q1Q1Q/Q1Q1Q1Q1/1Q1Q1Q1Q/Q1Q1Q1Q1/1Q1Q1Q1Q/Q1Q1Q1Q1/1Q1Q1Q1Q w - - 0 1",
                          "PPPPPPPP/PPPPPPPP/8/8/8/8/pppppppp/pppppppp w - - 0 1"}) {
    const Position pos = fromFen(fen);
    MoveList list;
    generateMoves(pos, list, false);
    EXPECT_LE(list.count, MAX_MOVES);
    EXPECT_EQ(perft(pos, 2), 0u) << "no king, so nothing is legal";
  }
}

}  // namespace

// Static exchange evaluation: exact values, legality of recapturers, thresholds.
#include <gtest/gtest.h>

#include <string>

#include "core/movegen.h"
#include "eval/see.h"
#include "eval/weights.h"
#include "test_position.h"

using namespace talvek::core;
using namespace talvek::eval;

namespace {

// Checks seeValue, which scores a move by the captures that follow on its target square, and
// seeAtLeast, which answers whether that score reaches a threshold. Positions come from FEN and
// moves from UCI text through legal, which reports an unknown move but still returns it, so the
// test goes on. Exact values come first, then thresholds measured against them, then changed
// material weights and boards without kings. Scores are from the mover's view and use the Material
// weights in force.
Move legal(const Position& pos, const std::string& text) {
  const Move m = findLegalMove(pos, text);
  EXPECT_NE(m, NULL_MOVE) << text;
  return m;
}

// Either side may stop capturing when going on would lose material, so a value is not simply the
// sum of all possible captures. Qd3xe4 gives 100 - 1225 + 595 = -530: pawn won, queen lost, rook
// won back. Ra1xd1 gives 395 - 595 - 1125 = -1325, because the recapturing pawn also gains a
// queen's value less its own. Both promotions on g8 cost 100, since the new piece's value is
// gained and lost again, leaving only the pawn.
TEST(See, ExactValues) {
  const struct {
    const char* fen;
    const char* move;
    int value;
    const char* why;
  } cases[] = {
      {"3k4/8/8/3p4/4P3/8/8/3K4 w - - 0 1", "e4d5", 100, "free pawn"},
      {"3k4/8/2p5/3p4/4P3/8/8/3K4 w - - 0 1", "e4d5", 0, "pawn defended by a pawn"},
      {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", 1225, "hanging queen"},
      {"7k/7p/5n2/7Q/8/8/1B6/6KR w - - 0 1", "h5h7", 100,
       "pinned knight and covered king cannot recapture"},
      {"7k/8/8/3pP3/8/8/8/K7 w - d6 0 1", "e5d6", 100, "en passant, nothing recaptures"},
      {"k4r2/6P1/8/8/8/8/8/K7 w - - 0 1", "g7g8q", -100, "promotion lost to the rook"},
      {"k4r2/6P1/8/8/8/8/8/K7 w - - 0 1", "g7g8n", -100, "under-promotion lost to the rook"},
      {"4k3/3p4/8/8/8/8/8/3RK3 w - - 0 1", "d1d7", -495, "king takes the undefended rook"},
      {"4k3/3p4/8/1B6/8/8/8/3RK3 w - - 0 1", "d1d7", 100, "king may not take on a covered square"},
      {"4k3/4r3/8/8/4p3/3Q4/8/4R1K1 w - - 0 1", "d3e4", -530,
       "a pinned rook may recapture along its pin line"},
      {"4k3/8/8/8/8/8/4p3/R2n2K1 w - - 0 1", "a1d1", -1325,
       "pawn recapture onto the last rank counts as a queen"},
      {"4k3/8/8/3p4/8/5N2/8/4K3 w - - 0 1", "f3d4", 0, "quiet move to a safe square"},
      {"4k3/8/8/4p3/8/5N2/8/4K3 w - - 0 1", "f3d4", -395, "quiet move into a pawn's reach"},
      {"4k3/8/1n6/3p4/4P3/8/6B1/6K1 w - - 0 1", "e4d5", 100,
       "the bishop behind the capturing pawn recaptures"},
      {"4k3/8/2b5/3n4/4P3/5Q2/8/6K1 w - - 0 1", "e4d5", 395,
       "the queen behind the capturing pawn deters the recapture"},
      {"3q3k/8/8/3p4/8/8/3R4/3R2K1 w - - 0 1", "d2d5", 100, "the rook behind the rook recaptures"},
      {"1q2k3/2b5/3n4/4P3/8/8/8/3RK3 w - - 0 1", "e5d6", 295,
       "the queen behind the recapturing bishop answers the rook"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 0, "castling"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", 0, "castling"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", 0, "opening push"},
  };
  for (const auto& c : cases) {
    const Position pos = fromFen(c.fen);
    const Move m = legal(pos, c.move);
    EXPECT_EQ(seeValue(pos, m), c.value) << c.fen << " " << c.move << ": " << c.why;
  }
}

// Castling captures nothing and must count as exactly 0: the threshold 0 is met and 1 is not. The
// black side is used here, as the table above castles only with White.
TEST(See, CastlingThresholds) {
  const Position pos = fromFen("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
  for (const char* text : {"e8g8", "e8c8"}) {
    const Move m = legal(pos, text);
    EXPECT_TRUE(seeAtLeast(pos, m, -32000));
    EXPECT_TRUE(seeAtLeast(pos, m, 0));
    EXPECT_FALSE(seeAtLeast(pos, m, 1));
  }
}

// Whatever path answers a threshold (early exits or the full swap list), the answers for one
// move must agree with a single exchange value.
TEST(See, ThresholdAnswersAreConsistentWithTheValue) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 1",
      "2r2rk1/1b3ppp/p3pn2/1pqn4/3N4/P1N1B1P1/1PQ2PBP/2RR2K1 b - - 0 1",
  };
  // Counted so that the test cannot pass merely because the move lists came back empty.
  int movesChecked = 0;
  for (const char* fen : fens) {
    const Position pos = fromFen(fen);
    MoveList list;
    generateMoves(pos, list, false);
    for (int i = 0; i < list.count; ++i) {
      const Move m = list.moves[i];
      const int v = seeValue(pos, m);
      // The probes at v - 1, v and v + 1 pin the exact point where the answer flips, so a
      // threshold equal to the value must still be met. The distant ones give early exits a chance
      // to disagree with the full exchange.
      for (int t : {v - 2000, v - 101, v - 1, v, v + 1, v + 99, v + 2000}) {
        if (t < -32000 || t > 32000) continue;
        EXPECT_EQ(seeAtLeast(pos, m, t), t <= v) << fen << " " << moveToUci(m) << " t=" << t;
      }
      ++movesChecked;
    }
  }
  EXPECT_GT(movesChecked, 100);
}

// The same positions and moves are scored again after each weight change, so a piece value
// remembered from an earlier call would show up. The defended pawn gives 120 - 300 = -180 with the
// changed weights and 100 - 395 = -295 with the old ones.
TEST(See, FollowsTheCurrentMaterialWeights) {
  const Position free = fromFen("3k4/8/8/3p4/4P3/8/8/3K4 w - - 0 1");
  const Position defended = fromFen("3k4/8/2p5/3p4/5N2/8/8/3K4 w - - 0 1");
  const Move pawnTakes = legal(free, "e4d5");
  const Move knightTakes = legal(defended, "f4d5");
  const int pawn = weight_value("Material.Pawn.Mg");
  const int knight = weight_value("Material.Knight.Mg");
  ASSERT_TRUE(set_weight("Material.Pawn.Mg", 120));
  ASSERT_TRUE(set_weight("Material.Knight.Mg", 300));
  EXPECT_EQ(seeValue(free, pawnTakes), 120);
  EXPECT_EQ(seeValue(defended, knightTakes), 120 - 300);
  // No fixture resets the weights in this suite, so the saved values must be put back here or
  // later tests would see the changed ones.
  ASSERT_TRUE(set_weight("Material.Pawn.Mg", pawn));
  ASSERT_TRUE(set_weight("Material.Knight.Mg", knight));
  EXPECT_EQ(seeValue(free, pawnTakes), 100);
  EXPECT_EQ(seeValue(defended, knightTakes), 100 - 395);
}

// Boards the FEN reader rejects may lack kings; the exchange must still be computed.
TEST(See, BoardsWithoutKings) {
  Position pos;
  clear(pos);
  putPiece(pos, pieceCode(WHITE, PAWN), parseSquare("e4"));
  putPiece(pos, pieceCode(BLACK, PAWN), parseSquare("d5"));
  putPiece(pos, pieceCode(BLACK, KNIGHT), parseSquare("f6"));
  putPiece(pos, pieceCode(WHITE, ROOK), parseSquare("d1"));
  pos.key = computeKey(pos);
  const Move exd5 = makeMoveCode(parseSquare("e4"), parseSquare("d5"));
  // With the rook behind, Nxd5 would lose the knight, so Black keeps it: a free pawn.
  EXPECT_EQ(seeValue(pos, exd5), 100);
  // Without the rook nothing punishes Nxd5, so Black wins the pawn back: 100 - 100 = 0.
  removePiece(pos, parseSquare("d1"));
  EXPECT_EQ(seeValue(pos, exd5), 0);
}

}  // namespace

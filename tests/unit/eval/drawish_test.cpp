// Drawish scaling: dead material, known drawish endings and the wrong-bishop fortress.
#include <gtest/gtest.h>

#include "eval/evaluate.h"
#include "test_support.h"

using namespace talvek::eval;

namespace {

using namespace eval_test;

int total(const std::string& fen) { return evaluate(fromFen(fen)).total; }

struct EvalDrawish : WeightsGuard {};

TEST_F(EvalDrawish, DeadMaterialIsZero) {
  const char* fens[] = {
      "4k3/8/8/8/8/8/8/4K3 w - - 0 1",      // K v K
      "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1",    // K+B v K
      "4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1",   // bishops on dark squares only
      "4k3/8/8/8/8/8/8/1N2K3 b - - 0 1",    // K+N v K, weak side to move
      "k7/P7/2K5/8/8/8/8/2B5 w - - 0 1",    // wrong bishop, defender in the corner
      "8/8/8/8/8/2k5/p7/Kb6 b - - 0 1",     // the same fortress for Black
  };
  for (const char* fen : fens) {
    EXPECT_EQ(total(fen), 0) << fen;
    EXPECT_EQ(total(mirrorFen(fen)), 0) << fen;
  }
  EXPECT_EQ(evaluate(fromFen(fens[0])).tempo, 10);
}

TEST_F(EvalDrawish, WinningMaterialIsNotScaled) {
  struct Case {
    const char* fen;
    int above;
  };
  const Case cases[] = {{"7k/8/5K2/8/8/8/8/1NB5 w - - 0 1", 500},   // K+B+N v K
                        {"7k/8/5K2/8/8/8/8/1R6 w - - 0 1", 400},    // K+R v K
                        {"k7/P7/2K5/8/8/8/8/1B6 w - - 0 1", 300}};  // right bishop
  for (const Case& c : cases) EXPECT_GT(total(c.fen), c.above) << c.fen;
}

TEST_F(EvalDrawish, BishopAgainstKnightIgnoresInsufficientWeight) {
  const char* fen = "2n1k3/8/8/8/8/8/8/2B1K3 w - - 0 1";
  const int before = total(fen);
  EXPECT_NE(before, 0);
  set_weight("Drawish.Insufficient", 100);
  EXPECT_EQ(total(fen), before);
}

TEST_F(EvalDrawish, EndingFactorsKeepTheirPercentage) {
  struct Case {
    const char* fen;
    const char* weight;
    int kept;
  };
  const Case cases[] = {
      {"8/8/2k5/2b5/K7/3r4/R7/8 b - - 0 1", "Drawish.RookMinorVsRook", 12},
      {"4k3/8/8/8/8/8/3n4/R3K3 w - - 0 1", "Drawish.RookVsMinor", 20},
      {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Drawish.TwoKnights", 8},
  };
  for (const Case& c : cases) {
    const int scaled = total(c.fen);
    set_weight(c.weight, 100);
    const int full = total(c.fen);
    EXPECT_GT(full, 0) << c.fen;
    EXPECT_EQ(scaled, c.kept * full / 100) << c.fen;
    reset_weights();
  }
  const int rookAndBishop = total(cases[0].fen);
  EXPECT_GT(rookAndBishop, 0);
  EXPECT_LT(rookAndBishop, 120);
}

TEST_F(EvalDrawish, OppositeBishopsScaleUpToFullScore) {
  const char* fen = "2b1k3/7p/8/8/8/8/P7/2B1K3 w - - 0 1";
  const int scaled = total(fen);
  set_weight("Drawish.OppositeBishops", 100);
  const int full = total(fen);
  EXPECT_LT(scaled, full);
  EXPECT_EQ(scaled, 60 * full / 100);
  set_weight("Drawish.OppositeBishops", 200);
  EXPECT_EQ(total(fen), full);
}

TEST_F(EvalDrawish, StrongSideFollowsTheScore) {
  // Black to move is the stronger side here; from White's turn the same ending is scaled too.
  const char* blackToMove = "8/8/2k5/2b5/K7/3r4/R7/8 b - - 0 1";
  const char* whiteToMove = "8/8/2k5/2b5/K7/3r4/R7/8 w - - 0 1";
  EXPECT_GT(total(blackToMove), 0);
  EXPECT_LT(total(whiteToMove), 0);
  EXPECT_GT(total(whiteToMove), -120);
}

}  // namespace

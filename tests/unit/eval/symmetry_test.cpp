// Colour symmetry of the evaluation over positions from random games, and evidence that every
// term group contributes somewhere.
#include <gtest/gtest.h>

#include "eval/evaluate.h"
#include "test_support.h"

using namespace talvek::core;
using namespace talvek::eval;

namespace {

using namespace eval_test;

// Plays random games once, on the first call, and shares the resulting positions among the tests.
// Each position is compared with its colour-swapped mirror image, first by final scores and then
// by each side's raw term sums; a last pass looks for groups that never score. The fixed seed
// makes a failure repeatable.
const std::vector<Position>& samplePositions() {
  static const std::vector<Position> positions = randomGamePositions(40, 200, 20240611);
  return positions;
}

TEST(EvalSymmetry, MirroredPositionsScoreAlike) {
  ASSERT_GT(samplePositions().size(), 3000u);
  for (const Position& pos : samplePositions()) {
    const std::string fen = toFen(pos);
    const std::string mirrored = mirrorFen(fen);
    // Mirroring twice must restore the FEN, otherwise a faulty mirror would be mistaken for an
    // uneven evaluation.
    ASSERT_EQ(mirrorFen(mirrored), fen);
    const EvalBreakdown a = evaluate(pos), b = evaluate(fromFen(mirrored));
    // The scores are equal, not negated, because mirroring also swaps the side to move.
    ASSERT_EQ(a.total, b.total) << fen;
    ASSERT_EQ(a.material, b.material) << fen;
    ASSERT_EQ(a.pst, b.pst) << fen;
    ASSERT_EQ(a.mgSum, b.mgSum) << fen;
    ASSERT_EQ(a.egSum, b.egSum) << fen;
    for (int g = 0; g < EVAL_GROUP_COUNT; ++g)
      ASSERT_EQ(a.groups[g], b.groups[g]) << fen << " group " << evalGroupName(g);
  }
}

// Each colour's raw sums map onto the other colour's sums of the mirrored board.
TEST(EvalSymmetry, TermVectorsSwapWithColours) {
  for (size_t i = 0; i < samplePositions().size(); i += 7) {
    const std::string fen = toFen(samplePositions()[i]);
    const Terms a = termsOf(fen), b = termsOf(mirrorFen(fen));
    for (int g = 0; g < EVAL_GROUP_COUNT; ++g) {
      ASSERT_EQ(a.side[WHITE].mg[g], b.side[BLACK].mg[g]) << fen << " " << evalGroupName(g);
      ASSERT_EQ(a.side[WHITE].eg[g], b.side[BLACK].eg[g]) << fen << " " << evalGroupName(g);
      ASSERT_EQ(a.side[BLACK].mg[g], b.side[WHITE].mg[g]) << fen << " " << evalGroupName(g);
    }
  }
}

TEST(EvalSymmetry, EveryGroupScoresSomewhere) {
  bool scored[EVAL_GROUP_COUNT] = {};
  for (const Position& pos : samplePositions()) {
    const EvalBreakdown e = evaluate(pos);
    // Groups hold net scores, so a term that cancels out between the sides does not count here.
    for (int g = 0; g < EVAL_GROUP_COUNT; ++g) scored[g] |= e.groups[g] != 0;
  }
  for (int g = 0; g < EVAL_GROUP_COUNT; ++g) EXPECT_TRUE(scored[g]) << evalGroupName(g);
}

}  // namespace

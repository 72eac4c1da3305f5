// Elo strength profile: the level formulas, the handicap applied to the search limits and the
// fading of evaluation knowledge.

#include <gtest/gtest.h>

#include <algorithm>

#include "bots/elo_profile.h"
#include "eval/weights.h"

using namespace talvek::bots;
using namespace talvek::eval;
using namespace talvek::search;

namespace {

class EloProfileTest : public ::testing::Test {
 protected:
  // applyElo() and set_weight() change process-wide settings, so both the weights and the strength
  // limits are put back after each test.
  void TearDown() override {
    reset_weights();
    fullStrength();
  }
  static int knowledge(GroupWeight group) { return evalParams().KnowledgeScale[group]; }
};

// From 700 to 2800 in steps of 50 there are 2100 / 50 + 1 = 43 levels, both ends included.
TEST_F(EloProfileTest, FortyThreeLevelsFromSevenHundredToTwentyEightHundred) {
  const std::vector<int> levels = eloLevels();
  ASSERT_EQ(levels.size(), 43u);
  EXPECT_EQ(levels.front(), 700);
  EXPECT_EQ(levels.back(), 2800);
  for (size_t i = 1; i < levels.size(); ++i) EXPECT_EQ(levels[i] - levels[i - 1], 50);
}

// The tables fill this by position, so the order of the fields must match the order of the
// columns. Swapping two int fields would still compile.
struct LevelCase {
  int elo, maxDepth, nodeLimit, moveError;
  double blunderPct;
  int npsTarget, moveNoise;
};

void expectLevel(const LevelCase& c) {
  SCOPED_TRACE(c.elo);
  const EloLevel level = eloLevel(c.elo);
  EXPECT_EQ(level.maxDepth, c.maxDepth);
  EXPECT_EQ(level.nodeLimit, c.nodeLimit);
  EXPECT_EQ(level.moveError, c.moveError);
  // Percentages such as 7.8 have no exact binary form, so a difference of a few units in the last
  // place is accepted.
  EXPECT_DOUBLE_EQ(level.blunderPct, c.blunderPct);
  EXPECT_EQ(level.npsTarget, c.npsTarget);
  EXPECT_EQ(level.moveNoise, c.moveNoise);
}

// Reference levels, including those where rounding halves away from zero matters
// (move noise 10.5 at 1800 and 3.5 at 2350, blunder 0.5 at 2700).
TEST_F(EloProfileTest, LevelsMatchTheReferenceValues) {
  const LevelCase cases[] = {
      {700, 2, 5000, 90, 11.0, 800, 31},          {1200, 8, 36025, 59, 7.8, 3171, 21},
      {1500, 11, 117810, 43, 6.0, 7244, 15},      {2000, 15, 848822, 22, 3.4, 28712, 8},
      {2800, 22, 20000000, 3, 0.3, 260000, 1},    {1800, 14, 385268, 30, 4.4, 16552, 11},
      {2350, 18, 3381894, 10, 1.7, 75286, 4},     {2700, 21, 13474211, 4, 0.5, 197406, 1},
  };
  for (const LevelCase& c : cases) expectLevel(c);
}

// Neighbours may be equal, because rounding gives several levels the same value: move noise is 1
// at both 2700 and 2800. Only a step in the wrong direction is an error.
TEST_F(EloProfileTest, HandicapShrinksMonotonicallyWithElo) {
  const std::vector<int> levels = eloLevels();
  for (size_t i = 1; i < levels.size(); ++i) {
    SCOPED_TRACE(levels[i]);
    const EloLevel weaker = eloLevel(levels[i - 1]), stronger = eloLevel(levels[i]);
    EXPECT_GE(stronger.maxDepth, weaker.maxDepth);
    EXPECT_GE(stronger.nodeLimit, weaker.nodeLimit);
    EXPECT_LE(stronger.moveError, weaker.moveError);
    EXPECT_LE(stronger.blunderPct, weaker.blunderPct);
    EXPECT_LE(stronger.moveNoise, weaker.moveNoise);
    EXPECT_GE(stronger.moveNoise, 0);
  }
}

// Here blunder is a whole percentage, unlike the fractional blunderPct of LevelCase, and a
// nodeLimit of 0 stands for no limit.
struct LimitsCase {
  int elo, maxDepth;
  uint64_t nodeLimit;
  int evalNoise, moveNoise, blunder;
};

// Applies the case's level and checks the search limits it sets.
void expectLimits(const LimitsCase& c) {
    SCOPED_TRACE(c.elo);
    applyElo(c.elo);
    const StrengthLimits& limits = strengthLimits();
    EXPECT_EQ(limits.maxDepth, c.maxDepth);
    EXPECT_EQ(limits.nodeLimit, c.nodeLimit);
    EXPECT_EQ(limits.evalNoise, c.evalNoise);
    EXPECT_EQ(limits.moveNoise, c.moveNoise);
    EXPECT_EQ(limits.blunder, c.blunder);
}

// Against the reference levels, a move error of 59 gives an eval noise of 29 and one of 3 gives 1.
// A blunder rate of 7.8 becomes 8, 0.5 becomes 1 and 0.3 becomes 0.
TEST_F(EloProfileTest, ApplyEloSetsTheSearchLimits) {
  // Eval noise is half the move error, truncated; the blunder percentage is rounded whole.
  const LimitsCase cases[] = {
      {700, 2, 5000, 45, 31, 11},
      {1200, 8, 36025, 29, 21, 8},
      {2700, 21, 13474211, 2, 1, 1},
      {2800, 22, 20000000, 1, 1, 0},
  };
  for (const LimitsCase& c : cases) expectLimits(c);
}

TEST_F(EloProfileTest, BelowTheWeakestLevelTheHandicapKeepsGrowing) {
  const LevelCase cases[] = {
      {0, 1, 315, 141, 15.9, 116, 49},
      {349, 1, 1250, 114, 13.4, 304, 40},
      {350, 2, 1255, 114, 13.4, 305, 40},
  };
  for (const LevelCase& c : cases) expectLevel(c);

  // Monotone in every field and without a jump where the extension meets the profile at 700.
  for (int elo = INTERNAL_ELO_MIN + 1; elo <= ELO_MIN + ELO_STEP; ++elo) {
    SCOPED_TRACE(elo);
    // Each Elo is compared with the one just below it. The loop runs one step past 700, so the
    // seam between the extension and the profile lies inside the range.
    const EloLevel weaker = eloLevel(elo - 1), stronger = eloLevel(elo);
    EXPECT_GE(stronger.maxDepth, weaker.maxDepth);
    EXPECT_LE(stronger.maxDepth - weaker.maxDepth, 1);
    EXPECT_GE(stronger.nodeLimit, weaker.nodeLimit);
    // Growth per Elo point is held to about half a percent, plus one for rounding. From 349 to 350
    // the limit goes from 1250 to 1255, where 1 + 1250 / 200 = 7 would be allowed.
    EXPECT_LE(stronger.nodeLimit - weaker.nodeLimit, 1 + weaker.nodeLimit / 200);
    EXPECT_LE(stronger.moveError, weaker.moveError);
    EXPECT_GE(stronger.moveError, weaker.moveError - 1);
    EXPECT_LE(stronger.blunderPct, weaker.blunderPct);
    // The tiny extra margin absorbs floating-point error when two rates differ by exactly one
    // tenth.
    EXPECT_GE(stronger.blunderPct, weaker.blunderPct - 0.1 - 1e-9);
    EXPECT_LE(stronger.moveNoise, weaker.moveNoise);
    EXPECT_GE(stronger.moveNoise, weaker.moveNoise - 1);
    EXPECT_GE(weaker.maxDepth, 1);
  }
}

// The limit is 100000 * 2^((elo - 2801) / 40). At 2999 that is 2^4.95 times the base, which gives
// 3090996.
TEST_F(EloProfileTest, AboveTheStrongestLevelTheHandicapBridgesToFullStrength) {
  // No noise and no blunders, so the root is no longer searched move by move; the node limit
  // doubles every 40 levels and is lifted at the top.
  const LimitsCase cases[] = {
      {2801, 64, 100000, 0, 0, 0},
      {2841, 64, 200000, 0, 0, 0},
      {2999, 64, 3090996, 0, 0, 0},
      {3000, 64, 0, 0, 0, 0},
  };
  for (const LimitsCase& c : cases) {
    expectLimits(c);
    EXPECT_EQ(knowledge(GW_PAWNS), 100);
  }
  // The first pair compared is 2802 with 2801. The pair 2801 and 2800 is left out because the
  // limit falls there from 20000000 to 100000, and the top level is left out because its 0 means
  // unlimited.
  for (int elo = ELO_MAX + 2; elo < INTERNAL_ELO_MAX; ++elo)
    EXPECT_GT(eloLevel(elo).nodeLimit, eloLevel(elo - 1).nodeLimit) << elo;
}

// Below 700 the percentage is floor * elo / 700, truncated: 25 * 350 / 700 = 12.5 becomes 12. With
// a floor above 0 the result is kept at 1 or more, so 25 * 27 / 700 gives 1 and not 0; a floor of
// 0 stays 0.
TEST_F(EloProfileTest, BelowTheWeakestLevelKnowledgeFadesFromTheFloor) {
  const struct {
    int floor, elo, percent;
  } cases[] = {
      {25, 0, 1},    {25, 27, 1},   {25, 28, 1},   {25, 56, 2},  {25, 350, 12},
      {25, 699, 24}, {25, 700, 25}, {40, 350, 20}, {0, 350, 0},  {0, 700, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "floor " << c.floor << " elo " << c.elo);
    // The floor is set before applyElo(), since the scales are worked out when the level is
    // applied.
    set_weight("Elo.KnowledgeFloor", c.floor);
    applyElo(c.elo);
    for (int g = 0; g < GROUP_WEIGHT_COUNT; ++g) EXPECT_EQ(knowledge(GroupWeight(g)), c.percent) << g;
  }
  // The last case left the floor at 0, where all percentages are 0 and the comparison in the loop
  // below could not fail.
  set_weight("Elo.KnowledgeFloor", 25);
  int previous = 0;
  for (int elo = INTERNAL_ELO_MIN; elo <= ELO_MIN; ++elo) {
    applyElo(elo);
    ASSERT_GE(knowledge(GW_MATERIAL), previous) << elo;
    previous = knowledge(GW_MATERIAL);
  }
}

// The node limit is compared with both neighbouring levels, so rounding either down to 1200 or up
// to 1250 would show.
TEST_F(EloProfileTest, ElosBetweenLevelsAreUsedUnrounded) {
  applyElo(1234);
  EXPECT_EQ(strengthLimits().maxDepth, eloLevel(1234).maxDepth);
  EXPECT_EQ(strengthLimits().nodeLimit, uint64_t(eloLevel(1234).nodeLimit));
  EXPECT_NE(eloLevel(1234).nodeLimit, eloLevel(1200).nodeLimit);
  EXPECT_NE(eloLevel(1234).nodeLimit, eloLevel(1250).nodeLimit);
}

TEST_F(EloProfileTest, KnowledgeFadesFromTheFloorToFull) {
  applyElo(700);
  // 700 is where the ramps begin, so all groups stand at the floor of 25, whatever their ramp ends
  // are.
  for (int g = 0; g < GROUP_WEIGHT_COUNT; ++g) EXPECT_EQ(knowledge(GroupWeight(g)), 25) << g;

  applyElo(2800);
  for (int g = 0; g < GROUP_WEIGHT_COUNT; ++g) EXPECT_EQ(knowledge(GroupWeight(g)), 100) << g;

  applyElo(1200);
  EXPECT_EQ(knowledge(GW_PST), 62);           // 25 + 75 * 500 / 1000
  EXPECT_EQ(knowledge(GW_KING_SAFETY), 71);   // 25 + 75 * 500 / 800, truncated
  EXPECT_EQ(knowledge(GW_MATERIAL), 100);     // past the queen's ramp end at 1000
  EXPECT_EQ(knowledge(GW_ROOKS), 45);         // 25 + 75 * 500 / 1800, truncated

  // The material entry follows the last material row (queen, 700..1000), not the pawn's.
  applyElo(800);
  // A third of the queen's ramp is done at 800: 25 + 75 * 100 / 300 = 50.
  EXPECT_EQ(knowledge(GW_MATERIAL), 50);

  // Aggression and complexity start and end at 700: full as soon as the Elo is above it.
  applyElo(750);
  EXPECT_EQ(knowledge(GW_AGGRESSION), 100);
  EXPECT_EQ(knowledge(GW_COMPLEXITY), 100);
  EXPECT_LT(knowledge(GW_PST), 100);
}

// The floor is also the start of the ramp above 700. At 1350 the pawn group is halfway along its
// 1300 points, so it has gained half of the 60 percent between floor and full.
TEST_F(EloProfileTest, KnowledgeFloorComesFromItsWeight) {
  set_weight("Elo.KnowledgeFloor", 40);
  applyElo(700);
  EXPECT_EQ(knowledge(GW_PAWNS), 40);
  applyElo(1350);
  EXPECT_EQ(knowledge(GW_PAWNS), 70);  // 40 + 60 * 650 / 1300
}

// A weak level is applied first so that there is a handicap to remove. The expected limits are the
// same as at Elo 3000, with depth 64 and a node limit of 0.
TEST_F(EloProfileTest, FullStrengthRemovesEveryHandicap) {
  applyElo(900);
  fullStrength();
  const StrengthLimits& limits = strengthLimits();
  EXPECT_EQ(limits.maxDepth, 64);
  EXPECT_EQ(limits.nodeLimit, 0u);
  EXPECT_EQ(limits.evalNoise, 0);
  EXPECT_EQ(limits.moveNoise, 0);
  EXPECT_EQ(limits.blunder, 0);
  for (int g = 0; g < GROUP_WEIGHT_COUNT; ++g) EXPECT_EQ(knowledge(GroupWeight(g)), 100) << g;
}

TEST_F(EloProfileTest, SavedLimitsCanBeRestored) {
  applyElo(1500);
  // The limits are held by value here, because a reference could change along with the
  // fullStrength() call on the next line.
  const StrengthLimits saved = strengthLimits();
  fullStrength();
  setStrengthLimits(saved);
  EXPECT_EQ(strengthLimits().maxDepth, 11);
  EXPECT_EQ(strengthLimits().nodeLimit, 117810u);
}

}  // namespace

// Whole evaluations with the default weights, and the frame that combines the groups.
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "eval/evaluate.h"
#include "test_support.h"

using namespace talvek::core;
using namespace talvek::eval;

namespace {

using namespace eval_test;

// Runs complete evaluations on fixed, random and odd boards and checks how the groups, the tempo
// and the final limits form the total. Scores are seen from the side to move, and in ordinary
// positions the total is the sum of the groups plus tempo. The fixed numbers hold for default
// weights and knowledge scales, so tests that change either one use the ScaledEval fixture. Raw
// terms from computeTerms and the short entry evaluateScore serve as cross-checks on the
// breakdown.
struct WholeCase {
  const char* fen;
  int total, material, pst, tempo, phase;
  std::map<int, int> groups;  // groups not listed are 0
};

// Each row can be checked by hand. After 1.e4 with Black to move the groups give -42 - 68 + 28 + 4
// - 24 = -102, and tempo 10 makes -92. A change to a default weight can therefore move several
// numbers of a row at once.
const WholeCase WHOLE_CASES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 10, 0, 0, 10, 24, {}},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 10, 0, 0, 10, 24, {}},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", -92, 0, -42, 10, 24,
     {{GROUP_PST, -42}, {GROUP_MOBILITY, -68}, {GROUP_KING_SAFETY, 28}, {GROUP_PAWNS, 4},
      {GROUP_SPACE, -24}}},
    {"8/6k1/4P3/8/8/8/5PK1/8 w - - 0 1", 406, 214, 99, 10, 0,
     {{GROUP_MATERIAL, 214}, {GROUP_PST, 99}, {GROUP_PAWNS, 68}, {GROUP_ENDGAME, 15}}},
    {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQ1RK1 b kq - 0 1", -108, 0, -58, 10,
     24,
     {{GROUP_PST, -58}, {GROUP_MOBILITY, 6}, {GROUP_KING_SAFETY, -62}, {GROUP_COMPLEXITY, -4}}},
    // Kings alone: insufficient material scales everything, tempo included, to 0.
    {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, 0, 10, 0, {}},
};

TEST(EvalWhole, DefaultWeightExamples) {
  for (const WholeCase& c : WHOLE_CASES) {
    const EvalBreakdown e = evaluate(fromFen(c.fen));
    EXPECT_EQ(e.total, c.total) << c.fen;
    EXPECT_EQ(e.material, c.material) << c.fen;
    EXPECT_EQ(e.pst, c.pst) << c.fen;
    EXPECT_EQ(e.tempo, c.tempo) << c.fen;
    EXPECT_EQ(e.phase, c.phase) << c.fen;
    // Walks over the whole group range, so a group that is missing from the row and becomes
    // non-zero fails too.
    for (int g = 0; g < EVAL_GROUP_COUNT; ++g) {
      const auto it = c.groups.find(g);
      EXPECT_EQ(e.groups[g], it == c.groups.end() ? 0 : it->second)
          << c.fen << " group " << evalGroupName(g);
    }
  }
}

TEST(EvalWhole, QueenEndingAtPhaseEight) {
  const EvalBreakdown e = evaluate(fromFen("3q2k1/5p2/8/8/6p1/8/5PPP/3Q2K1 w - - 0 1"));
  EXPECT_EQ(e.total, 113);
  // The two queens give the whole phase of 8, so the middlegame half counts 8/24 and the endgame
  // half 16/24.
  EXPECT_EQ(e.phase, 8);
  int sum = 0;
  for (int g : e.groups) sum += g;
  // Holds because no scaling of the total applies here, unlike with bare kings, where the total is
  // 0 although tempo is 10.
  EXPECT_EQ(sum + e.tempo, e.total);
}

TEST(EvalWhole, GroupNamesInDisplayOrder) {
  // The order must match the group constants, since g indexes both sides. The loop runs to
  // EVAL_GROUP_COUNT, so a new group needs its name here as well.
  const char* names[] = {"material", "pst",   "mobility",   "kingSafety", "pawns",
                         "rooks",    "pieces", "threats",   "space",      "initiative",
                         "endgame",  "aggression", "complexity"};
  for (int g = 0; g < EVAL_GROUP_COUNT; ++g) EXPECT_STREQ(evalGroupName(g), names[g]);
}

// The group score is GroupWeight x (D / 24) x Knowledge / 10000 with D the phase blend of
// the raw differences; with neutral weights it is D / 24, so at the phase ends only one
// half counts.
TEST(EvalWhole, GroupsAreBlendedDifferences) {
  int seenPhase0 = 0, seenPhase24 = 0;
  for (const Position& pos : randomGamePositions(20, 160, 7)) {
    TermVector terms[2];
    const int phase = computeTerms(pos, terms);
    const EvalBreakdown e = evaluate(pos);
    const int sign = pos.sideToMove == WHITE ? 1 : -1;
    seenPhase0 += phase == 0;
    seenPhase24 += phase == 24;
    for (int g = 0; g < EVAL_GROUP_COUNT; ++g) {
      const int mg = terms[WHITE].mg[g] - terms[BLACK].mg[g];
      const int eg = terms[WHITE].eg[g] - terms[BLACK].eg[g];
      // The blend is one integer division that truncates toward zero: mg 30 and eg 10 at phase 8
      // give (240 + 160) / 24 = 16. The sign comes after it, so Black to move gets -16.
      ASSERT_EQ(e.groups[g], sign * ((mg * phase + eg * (24 - phase)) / 24));
      if (phase == 0) {
        // At phase 0 the blend is eg * 24 / 24, so nothing is lost to truncation and the match is
        // exact.
        ASSERT_EQ(e.groups[g], sign * eg);
      }
      if (phase == 24) {
        ASSERT_EQ(e.groups[g], sign * mg);
      }
    }
  }
  // Without these counts the exact checks at the phase ends could pass by never running. One
  // position at phase 24 is required, and two at the ends together.
  EXPECT_GT(seenPhase24, 0);
  EXPECT_GT(seenPhase0 + seenPhase24, 1);
}

// Base for the tests that write weights or knowledge scales. It adds nothing to WeightsGuard.
struct ScaledEval : WeightsGuard {};

TEST_F(ScaledEval, GroupWeightAndKnowledgeScaleTheirOwnGroup) {
  const char* fen = "8/6k1/4P3/8/8/8/5PK1/8 w - - 0 1";  // pst 99, pawns 68, endgame 15
  const EvalBreakdown base = evaluate(fromFen(fen));
  set_weight("Group.Endgame", 200);
  set_weight("Group.Pst", 50);
  // Written straight into the parameters and effective at the next evaluation without
  // apply_weights.
  evalParams().KnowledgeScale[GW_PAWNS] = 50;
  const EvalBreakdown scaled = evaluate(fromFen(fen));
  EXPECT_EQ(scaled.groups[GROUP_ENDGAME], 30);
  EXPECT_EQ(scaled.groups[GROUP_PST], 49);  // 50 x 99 / 100, truncated
  EXPECT_EQ(scaled.groups[GROUP_PAWNS], 34);
  EXPECT_EQ(scaled.groups[GROUP_MATERIAL], base.groups[GROUP_MATERIAL]);
  EXPECT_EQ(scaled.pst, base.pst);  // the breakdown's pst is before weight and knowledge
  // The changes add up: endgame 30 - 15, pst 49 - 99 and pawns 34 - 68 turn 406 into 337.
  EXPECT_EQ(scaled.total, base.total + 15 - 50 - 34);
}

TEST_F(ScaledEval, AbsurdMaterialStaysBelowMateScores) {
  const char* fen = "k7/8/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQK w - - 0 1";
  // At 1225 middlegame points each, the 47 queens already come to 57575, and weight 400 asks for
  // four times that, so the limit of 29999 must take hold.
  set_weight("Group.Material", 400);
  EXPECT_EQ(evaluate(fromFen(fen)).total, 29999);
  EXPECT_EQ(evaluateScore(fromFen(fen)), 29999);
  EXPECT_EQ(evaluate(fromFen(mirrorFen(fen))).total, 29999);
  // The same board with Black to move meets the limit at its negative end.
  EXPECT_EQ(evaluate(fromFen("k7/8/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQK b - - 0 1")).total,
            -29999);
}

TEST_F(ScaledEval, DrawishWeightScalesNoGroup) {
  const char* fen = "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQ1RK1 b kq - 0 1";
  const int before = evaluate(fromFen(fen)).total;
  // The registry has a Drawish weight, but no evaluation group is multiplied by it. Both the
  // weight and its knowledge scale go to their low ends here, and the total must not move.
  set_weight("Group.Drawish", 0);
  evalParams().KnowledgeScale[GW_DRAWISH] = 1;
  EXPECT_EQ(evaluate(fromFen(fen)).total, before);
}

TEST_F(ScaledEval, TempoFollowsItsWeight) {
  set_weight("Initiative.Tempo", 25);
  const EvalBreakdown e = evaluate(fromFen(START_FEN));
  // The groups cancel to 0 in the start position, so the total is the tempo alone.
  EXPECT_EQ(e.total, 25);
  EXPECT_EQ(e.tempo, 25);
}

TEST(EvalWhole, ScoreEntryAgreesWithBreakdown) {
  for (const Position& pos : randomGamePositions(10, 120, 11))
    ASSERT_EQ(evaluateScore(pos), evaluate(pos).total) << toFen(pos);
}

// Boards the FEN reader accepts although no game reaches them: no king, one king, pawns on
// the back ranks, a crowd of queens. The evaluation must stay in bounds and finite.
TEST(EvalWhole, OddBoardsAreSafe) {
  const char* fens[] = {
      "8/8/8/8/8/8/8/8 w - - 0 1",
      "8/8/8/8/8/8/8/4K2R w K - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR b kq - 0 1",
      "P6p/8/8/8/8/8/8/p3K2P w - - 0 1",
      "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQkQQQ/8/8/qqqqqqqq/qqqKqqqq w - - 0 1",
      "k7/P7/8/8/8/8/8/8 b - - 0 1",
  };
  for (const char* fen : fens) {
    const Position pos = fromFen(fen);
    const EvalBreakdown e = evaluate(pos);
    EXPECT_EQ(e.total, evaluateScore(pos)) << fen;
    EXPECT_GT(e.total, -32000) << fen;
    EXPECT_LT(e.total, 32000) << fen;
    // Swapping the colours must leave the score for the side to move unchanged, even without a
    // king on the board.
    EXPECT_EQ(evaluate(fromFen(mirrorFen(fen))).total, e.total) << fen;
  }
  // The empty board is the first entry and must stay there. Its total is 0, so tempo is dropped as
  // it is for bare kings.
  EXPECT_EQ(evaluate(fromFen(fens[0])).total, 0);
}

}  // namespace

// The quiescence search, and the node accounting and evaluation noise it relies on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bots/elo_profile.h"
#include "core/clock.h"
#include "core/movegen.h"
#include "eval/evaluate.h"
#include "search/control.h"
#include "search/ordering.h"
#include "search/quiescence.h"
#include "search/repetition.h"
#include "search/tt.h"
#include "test_position.h"

using namespace talvek::core;
using namespace talvek::eval;
using namespace talvek::search;

namespace {

// Control and thread data outlive a single test, so a raised stop flag or an exhaustive setting
// would leak into the next one. A limit of 0 means no limit. The first iteration is marked done
// because the clock is ignored until then.
void resetSearchControl() {
  SearchControl& control = searchControl();
  control.stop = false;
  control.nodes = 0;
  control.node_limit = 0;
  control.hard_limit_ms = 0;
  control.start_time = nowNanoseconds();
  control.first_iteration_done = true;
  threadData() = SearchThreadData{};
}

// Setup runs once per test, not once per case. Loops whose cases could influence each other
// through the table clear it themselves.
class Quiescence : public ::testing::Test {
 protected:
  void SetUp() override {
    tt().clear();
    clear_search_state();
    resetSearchControl();
  }
  void TearDown() override {
    tt().clear();
    resetSearchControl();
  }
  static int run(const Position& pos, int alpha, int beta, int ply = 0, int qply = 0,
                 const std::vector<uint64_t>& game = {}) {
    // The history must be seeded before the search, which reads it to detect repetitions. The keys
    // of earlier positions go in game and the current key is passed separately.
    seed_key_history(game, pos.key);
    return quiescence(pos, alpha, beta, ply, qply);
  }
};

TEST_F(Quiescence, TerminalPositions) {
  // A mated side scores its ply minus 31000, so mate at ply 3 gives -30997 and a nearer mate is
  // worse. The second case has its fifty-move counter at 100 and must still score as mate, while
  // the last has legal moves and is a draw.
  const struct {
    const char* fen;
    int ply;
    int expected;
    const char* why;
  } cases[] = {
      {"7k/5K2/6Q1/8/8/8/8/8 b - - 0 1", 0, 0, "stalemate before standing pat"},
      {"7k/6Q1/5K2/8/8/8/8/8 b - - 100 1", 0, -31000, "mate beats the fifty-move rule"},
      {"7k/6Q1/5K2/8/8/8/8/8 b - - 0 1", 3, 3 - 31000, "mated at ply 3"},
      {"4k3/8/8/8/8/8/8/QQ2K3 w - - 100 80", 0, 0, "fifty-move draw despite two queens"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run(fromFen(c.fen), SCORE_NONE, 32000, c.ply), c.expected) << c.why;
}

TEST_F(Quiescence, WinsMaterialAndPromotes) {
  const struct {
    const char* fen;
    int minimumGain;
  } cases[] = {
      {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", 300},       // the quiet promotion is searched
      {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", 1000},  // the hanging queen is taken
  };
  for (const auto& c : cases) {
    const Position pos = fromFen(c.fen);
    // The gain is measured against the static evaluation of the same position, so the test does
    // not depend on exact piece values. Standing pat alone would gain nothing and fail.
    EXPECT_GT(run(pos, SCORE_NONE, 32000), evaluateScore(pos) + c.minimumGain) << c.fen;
  }
}

TEST_F(Quiescence, CheckingCaptureThatLosesByExchangeFindsMate) {
  // Qxh7 looks like a queen lost to the knight on f6, but the bishop on b2 pins that knight to the
  // king and the rook on h1 guards h7. An exchange count misses the pin, so a capture that gives
  // check must be searched even when it seems to lose.
  const Position pos = fromFen("7k/7p/5n2/7Q/8/8/1B6/6KR w - - 0 1");
  // Mate delivered by the first move is found at ply 1, hence one less than the mate score.
  EXPECT_EQ(run(pos, SCORE_NONE, 32000), MATE_SCORE - 1);
  const SearchStackEntry& root = searchTables().search_stack[0];
  ASSERT_EQ(root.pv_length, 1);
  EXPECT_EQ(moveToUci(root.pv[0]), "h5h7");
}

TEST_F(Quiescence, QuietMatingChecksOnlyAtTheFirstPlyOfWideWindows) {
  // Qg7 is mate because the king on f6 guards the queen, and it captures nothing. The one capture,
  // Qxh7, just loses the queen, so a mate score proves that quiet checks were tried.
  const Position pos = fromFen("7k/7p/5KQ1/8/8/8/8/8 w - - 0 1");
  const int e = evaluateScore(pos);
  // Whether a window is wide is decided by the bounds on entry. In the second case standing pat
  // lifts alpha to e, leaving e to e + 1, yet the quiet checks must still run.
  const struct {
    int alpha, beta, qply;
    bool exhaustive;
    bool mateFound;
  } cases[] = {
      {SCORE_NONE, 32000, 0, false, true},
      {SCORE_NONE, e + 1, 0, false, true},  // stand pat narrows the window to one centipawn
      {e, e + 1, 0, false, false},          // a null window gets captures only
      {e, e + 1, 0, true, true},            // unless the search is exhaustive
      {SCORE_NONE, 32000, 1, false, false}, // deeper plies get captures only
  };
  for (const auto& c : cases) {
    // An entry left by an earlier case could answer the null windows below and hide what this case
    // searches.
    tt().clear();
    threadData().exhaustive = c.exhaustive;
    const int v = run(pos, c.alpha, c.beta, 0, c.qply);
    EXPECT_EQ(v > MATE_BOUND, c.mateFound)
        << "window " << c.alpha << ".." << c.beta << " qply " << c.qply << " score " << v;
  }
}

TEST_F(Quiescence, LosingCapturesAreSkippedEvenAsTableMove) {
  // Qxd5 loses the queen for a pawn and gives no check.
  const Position pos = fromFen("7k/8/2p5/3p4/4Q3/8/8/4K3 w - - 0 1");
  const Move losing = findLegalMove(pos, "e4d5");
  for (const bool asTableMove : {false, true}) {
    tt().clear();
    // Stored without an evaluation, so the search has to compute its own and the expected result
    // is the same in both rounds.
    if (asTableMove) tt().store(pos.key, losing, 0, SCORE_NONE, 0, BOUND_UPPER, 0);
    threadData().node_batch = 0;
    // A quiescence ply of 1 rules out quiet checks, which would otherwise add nodes to the count
    // below.
    EXPECT_EQ(run(pos, SCORE_NONE, 32000, 0, 1), evaluateScore(pos));
    EXPECT_EQ(threadData().node_batch, 1) << "only the node itself was visited";
  }
}

TEST_F(Quiescence, RepetitionsAreDraws) {
  const Position pos = fromFen("4k3/8/8/8/8/8/8/QQ2K3 w - - 10 40");
  EXPECT_GT(run(pos, SCORE_NONE, 32000), 1000);
  // The current position stood 4 and 8 plies ago, both within the 10 reversible plies the FEN
  // allows. Two earlier occurrences make a draw at the root, a single one does not. The small
  // numbers are filler keys.
  const std::vector<uint64_t> twiceBefore = {pos.key, 11, 12, 13, pos.key, 14, 15, 16};
  EXPECT_EQ(run(pos, SCORE_NONE, 32000, 0, 0, twiceBefore), 0);
  const std::vector<uint64_t> onceBefore = {pos.key, 14, 15, 16};
  EXPECT_GT(run(pos, SCORE_NONE, 32000, 0, 0, onceBefore), 1000);
}

TEST_F(Quiescence, StandPatCutoffIsStoredAsALowerBound) {
  const Position pos = fromFen("4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1");
  // The evaluation lies far above beta, and the search returns it unclipped instead of -99. That
  // same value goes into the table, with no move because none was searched.
  const int v = run(pos, -100, -99);
  EXPECT_EQ(v, evaluateScore(pos));
  TTEntry e;
  ASSERT_TRUE(tt().probe(pos.key, e));
  EXPECT_EQ(e.bound(), BOUND_LOWER);
  EXPECT_EQ(e.depth(), 0);
  EXPECT_EQ(e.score, v);
  EXPECT_EQ(e.eval, evaluateScore(pos));
  EXPECT_EQ(e.move, NULL_MOVE);
}

TEST_F(Quiescence, MateIsStoredRelativeToItsNode) {
  const Position pos = fromFen("7k/6Q1/5K2/8/8/8/8/8 b - - 0 1");
  // The search returns 5 - 31000 = -30995, but the table keeps the distance from the node itself.
  // Read back at ply 2, the same entry must give -30998.
  EXPECT_EQ(run(pos, SCORE_NONE, 32000, 5), 5 - 31000);
  TTEntry e;
  ASSERT_TRUE(tt().probe(pos.key, e));
  EXPECT_EQ(e.bound(), BOUND_EXACT);
  EXPECT_EQ(score_from_tt(e.score, 2), 2 - 31000);
  // No static evaluation is recorded for the mated node, so later readers must not take this field
  // for a score.
  EXPECT_EQ(e.eval, SCORE_NONE);
}

TEST_F(Quiescence, TableEntriesCutOnlyNullWindowsOfNormalSearches) {
  const Position pos = fromFen("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
  // The true result is stored below as the entry's evaluation, while 777 is a marker score. Seeing
  // 777 come back therefore means the entry's score was used directly.
  const int real = run(pos, SCORE_NONE, 32000);
  const struct {
    int alpha, beta;
    bool exhaustive;
    bool fromTable;
  } cases[] = {
      {776, 777, false, true},
      {SCORE_NONE, 32000, false, false},
      {776, 777, true, false},
  };
  for (const auto& c : cases) {
    tt().clear();
    tt().store(pos.key, NULL_MOVE, 777, real, 0, BOUND_EXACT, 0);
    threadData().exhaustive = c.exhaustive;
    const int v = run(pos, c.alpha, c.beta);
    EXPECT_EQ(v == 777, c.fromTable) << c.alpha << ".." << c.beta << " " << c.exhaustive;
  }
}

TEST_F(Quiescence, ExhaustiveSearchStoresNothing) {
  const Position pos = fromFen("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
  threadData().exhaustive = true;
  run(pos, SCORE_NONE, 32000);
  TTEntry e;
  // A normal search must not later pick up results from an exhaustive one, so not even the root
  // may leave an entry.
  EXPECT_FALSE(tt().probe(pos.key, e));
}

TEST_F(Quiescence, StandsPatOnTheTableEval) {
  // A quiet king ending: the result is the stand pat, taken from the table's eval.
  const Position pos = fromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  // The score of -5000 and the evaluation of 4321 are far apart on purpose. The full window
  // forbids a cut by the score, yet the stored evaluation is still used instead of computing a new
  // one.
  tt().store(pos.key, NULL_MOVE, -5000, 4321, 3, BOUND_UPPER, 0);
  EXPECT_EQ(run(pos, SCORE_NONE, 32000), 4321);
}

TEST_F(Quiescence, StopFlagEndsTheSearchAtOnce) {
  const Position pos = fromFen("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
  searchControl().stop = true;
  // The 0 is a placeholder for an aborted search, not a draw score, and the node is not counted.
  EXPECT_EQ(run(pos, SCORE_NONE, 32000), 0);
  EXPECT_EQ(threadData().node_batch, 0);
}

TEST_F(Quiescence, BoardsWithoutKings) {
  Position none;
  clear(none);
  putPiece(none, pieceCode(WHITE, QUEEN), parseSquare("d1"));
  putPiece(none, pieceCode(BLACK, PAWN), parseSquare("d5"));
  // The key is computed once all pieces stand, because run seeds the history from it and the table
  // is addressed by it.
  none.key = computeKey(none);
  EXPECT_EQ(run(none, SCORE_NONE, 32000), 0);  // no king, so no legal move

  Position oneKing = none;
  putPiece(oneKing, pieceCode(WHITE, KING), parseSquare("e1"));
  oneKing.key = computeKey(oneKing);
  // Black still has no king here. The search must come back with an ordinary score and not mistake
  // the missing king for mate.
  const int v = run(oneKing, SCORE_NONE, 32000);
  EXPECT_GT(v, -MATE_BOUND);
  EXPECT_LT(v, MATE_BOUND);
}

class NodeAccounting : public ::testing::Test {
 protected:
  void SetUp() override { resetSearchControl(); }
  void TearDown() override { resetSearchControl(); }
};

TEST_F(NodeAccounting, NodesReachTheSharedCounterInBatches) {
  // The plies run from 0 to 6, so the deepest ply recorded is 6. The later call at ply 2 fills the
  // batch and must not lower it.
  for (int i = 0; i < NODE_BATCH - 1; ++i) ASSERT_TRUE(count_node(i % 7));
  EXPECT_EQ(searchControl().nodes, 0u);
  EXPECT_TRUE(count_node(2));
  EXPECT_EQ(searchControl().nodes, uint64_t(NODE_BATCH));
  EXPECT_EQ(threadData().node_batch, 0);
  EXPECT_EQ(threadData().seldepth, 6);
}

TEST_F(NodeAccounting, LimitsRaiseTheStopFlag) {
  // The call that notices a limit already answers false, so a limit of 512 nodes allows 511 true
  // calls. The clock is not read on each call: even a deadline long past is noticed at the 256th.
  const struct {
    uint64_t nodeLimit;
    int64_t hardLimitMs;
    int64_t startedMsAgo;
    int trueCalls;  // calls answered true before the stop; -1 = never stops in 2048 calls
    bool firstIterationDone = true;
  } cases[] = {
      {512, 0, 0, 511},
      {0, 5, 10000, 255},
      {1 << 20, 5, 10000, 255},  // an unreached node limit does not hide the clock
      {0, 0, 10000, -1},
      {0, 60000, 0, -1},
      {0, 5, 10000, -1, false},   // the clock waits for the first iteration
      {512, 5, 10000, 511, false},  // the node limit does not
  };
  for (const auto& c : cases) {
    // A stop raised by the previous case would otherwise end this one at its first call.
    resetSearchControl();
    SearchControl& control = searchControl();
    control.first_iteration_done = c.firstIterationDone;
    control.node_limit = c.nodeLimit;
    control.hard_limit_ms = c.hardLimitMs;
    // Moving the start into the past makes a deadline expire without waiting; 10000 ms ago is well
    // beyond a limit of 5 ms.
    control.start_time = nowNanoseconds() - c.startedMsAgo * 1000000;
    int calls = 0;
    while (calls < 2048 && count_node(1)) ++calls;
    EXPECT_EQ(calls == 2048 ? -1 : calls, c.trueCalls) << c.nodeLimit << " " << c.hardLimitMs;
    EXPECT_EQ(control.stop.load(), c.trueCalls != -1);
    const int batch = threadData().node_batch;
    // The call stands first in the condition so that it runs in each case. After a stop it must
    // answer false and leave the batch as it was, which the next check confirms.
    EXPECT_FALSE(count_node(1) && c.trueCalls != -1);
    if (c.trueCalls != -1) {
      EXPECT_EQ(threadData().node_batch, batch) << "stopped nodes count";
    }
  }
}

TEST(EvalNoise, DrawsOnlyWhenAHandicapIsSet) {
  const StrengthLimits saved = strengthLimits();
  threadData() = SearchThreadData{};
  // Comparing the whole generator state shows that without a handicap no random number is drawn at
  // all, not merely that the result is 0. This needs the saved limits to have no noise set.
  const std::mt19937 untouched = threadData().rng;
  EXPECT_EQ(eval_noise(), 0);
  EXPECT_TRUE(threadData().rng == untouched);

  StrengthLimits noisy = saved;
  noisy.evalNoise = 5;
  setStrengthLimits(noisy);
  std::set<int> seen;
  // With 11 possible values, 2000 draws make a missing one practically impossible. The set also
  // proves that both ends, -5 and 5, are included and nothing lies beyond them.
  for (int i = 0; i < 2000; ++i) seen.insert(eval_noise());
  setStrengthLimits(saved);
  EXPECT_EQ(seen, (std::set<int>{-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5}));
}

}  // namespace

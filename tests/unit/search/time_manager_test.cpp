/*
 * Checks how a clock or a fixed think time becomes a soft and a hard limit, and how these decide
 * after an iteration whether another one starts. time_budget derives both values from the limits
 * and the position; should_stop_iterating weighs them against the best move, score, depth and
 * elapsed time. The IterationTimer carries history from one call to the next, so the calls of one
 * search must share a timer and come in order of depth.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/move.h"
#include "search/time_manager.h"

using namespace talvek::core;
using namespace talvek::search;

namespace {

// Only the two kings are on the board, so budgets can differ just by move number and side to move.
Position positionAt(int fullmove, int side) {
  Position pos;
  std::string error;
  parseFen(pos, std::string("4k3/8/8/8/8/8/8/4K3 ") + (side == WHITE ? "w" : "b") + " - - 0 " +
                    std::to_string(fullmove),
           error);
  return pos;
}

TEST(TimeBudget, KnownBudgets) {
  struct Case {
    const char* name;
    SearchLimits limits;
    int fullmove, side;
    int64_t soft, hard;
  };
  // Applies a change to default limits, so each row names only the fields that matter to it.
  auto limits = [](auto change) {
    SearchLimits l;
    change(l);
    return l;
  };
  // Fixed times lose 50 ms for the hard limit: 5000 gives 4950, and the soft limit is two fifths
  // of that, 1980. With movetime it is three fifths: 950 gives 570. In the plain clock rows at
  // move 20 the hard limit is four times the soft one, and an increment of 1000 adds 750 to the
  // soft limit. A pair of zeros means no limit. The huge clock needs 64-bit arithmetic throughout.
  const Case cases[] = {
      {"bare go", limits([](SearchLimits& l) { l.defaultThinkTime = 5000; }), 20, WHITE, 1980, 4950},
      {"adaptive bare go", limits([](SearchLimits& l) { l.defaultThinkTime = 10000; }), 20, WHITE, 3980, 9950},
      {"movetime", limits([](SearchLimits& l) { l.movetime = 1000; }), 20, WHITE, 570, 950},
      {"movetime wins over default",
       limits([](SearchLimits& l) { l.movetime = 3000; l.defaultThinkTime = 10000; }), 20, WHITE, 1770, 2950},
      {"infinite", limits([](SearchLimits& l) { l.infinite = true; l.defaultThinkTime = 5000; l.wtime = 1000; }),
       20, WHITE, 0, 0},
      {"no clock no default", limits([](SearchLimits&) {}), 20, WHITE, 0, 0},
      {"empty clock", limits([](SearchLimits& l) { l.wtime = 0; }), 20, WHITE, 1, 1},
      {"nearly empty clock", limits([](SearchLimits& l) { l.wtime = 100; }), 20, WHITE, 1, 4},
      {"early game caps", limits([](SearchLimits& l) { l.btime = 7200000; l.wtime = 7200000; }), 1, BLACK, 1500, 3000},
      {"move 20", limits([](SearchLimits& l) { l.wtime = 60000; }), 20, WHITE, 1950, 7800},
      {"move 20 with increment", limits([](SearchLimits& l) { l.wtime = 60000; l.winc = 1000; }), 20, WHITE, 2700, 10800},
      {"negative increment", limits([](SearchLimits& l) { l.wtime = 60000; l.winc = -1000; }), 20, WHITE, 1950, 7800},
      {"small increment near the reserve", limits([](SearchLimits& l) { l.wtime = 400; l.winc = 50; }), 20, WHITE, 25, 25},
      {"small increment above the reserve", limits([](SearchLimits& l) { l.wtime = 1000; l.winc = 50; }), 20, WHITE, 37, 148},
      {"last move before control", limits([](SearchLimits& l) { l.wtime = 10000; l.movestogo = 1; }), 20, WHITE, 7462, 8955},
      {"huge clock", limits([](SearchLimits& l) { l.wtime = int64_t(1) << 50; }), 20, WHITE, 18764998447327, 75059993789308},
      {"other side's clock only", limits([](SearchLimits& l) { l.btime = 60000; l.defaultThinkTime = 5000; }), 20, WHITE, 1980, 4950},
  };
  for (const auto& c : cases) {
    const TimeBudget b = time_budget(c.limits, positionAt(c.fullmove, c.side));
    EXPECT_EQ(b.soft, c.soft) << c.name;
    EXPECT_EQ(b.hard, c.hard) << c.name;
  }
}

TEST(TimeBudget, NeverPlansPastTheClock) {
  for (int64_t clock : {1, 51, 120, 1000, 5000, 60000, 3600000}) {
    for (int togo : {0, 1, 2, 40}) {
      SearchLimits l;
      l.wtime = clock;
      l.winc = 2000;
      l.movestogo = togo;
      const TimeBudget b = time_budget(l, positionAt(30, WHITE));
      EXPECT_GE(b.soft, 1);
      EXPECT_LE(b.soft, b.hard);
      // Clocks of 1 and 51 both leave a ceiling of 1, which together with the floor pins soft and
      // hard to exactly 1; 120 leaves 70. The increment of 2000 must not lift the plan above what
      // is on the clock now.
      EXPECT_LE(b.hard, std::max<int64_t>(clock - 50, 1)) << clock << " " << togo;
    }
  }
}

// A game at 1 s + 50 ms in which every move runs to its hard limit and the host charges 10 ms
// more: the clock settles above the reserve of ten overheads instead of a few overheads.
TEST(TimeBudget, SmallIncrementKeepsAReserve) {
  int64_t clock = 1000, lowest = clock;
  for (int move = 1; move <= 300; ++move) {
    SearchLimits l;
    l.wtime = clock;
    l.winc = 50;
    // The low point is taken before the increment arrives. With a hard limit of 148, the move 20
    // value for a 1000 ms clock, 842 would be left and the next move would start at 892.
    const int64_t left = clock - time_budget(l, positionAt(move, WHITE)).hard - 10;
    lowest = std::min(lowest, left);
    clock = left + 50;
  }
  EXPECT_GE(lowest, 500);
}

// A hard limit of 0 switches the rule off, so even 1000 seconds elapsed never ends the search, at
// any of these depths.
TEST(IterationRule, NoHardLimitNeverStops) {
  IterationTimer timer;
  for (int depth = 1; depth < 30; ++depth)
    EXPECT_FALSE(should_stop_iterating(timer, 0, 0, 1, 0, depth, 1000000, true));
}

TEST(IterationRule, StableClearBestMoveShrinksTheTarget) {
  // Stable for more than five iterations with a clear margin: 1000 -> 750 -> 500 -> 333.
  IterationTimer timer;
  const Move move = makeMoveCode(12, 28);
  // Elapsed times of a few milliseconds cannot trigger a stop here; the calls only build up the
  // stable count.
  for (int depth = 1; depth <= 7; ++depth) should_stop_iterating(timer, 3000, 100000, move, 20, depth, depth, true);
  ASSERT_GT(timer.stable_count, 5);
  // Each call updates its timer, so the two outcomes are tried on separate copies of the same
  // history.
  IterationTimer justBelow = timer, atTarget = timer;
  // The target is 3000 * 333 / 1000 = 999. With the previous iteration ending at 998, the last one
  // took 0 or 1 ms, so the rule about an unfinishable next iteration stays out of the way and the
  // target alone decides.
  justBelow.prev_elapsed = atTarget.prev_elapsed = 998;  // a short last iteration
  EXPECT_FALSE(should_stop_iterating(justBelow, 3000, 100000, move, 20, 8, 998, true));
  EXPECT_TRUE(should_stop_iterating(atTarget, 3000, 100000, move, 20, 8, 999, true));
}

TEST(IterationRule, TargetNeverExceedsTheHardLimit) {
  IterationTimer timer;
  // Gives the timer a best move and a score of 0 for the next call to differ from.
  should_stop_iterating(timer, 5000, 700, makeMoveCode(1, 2), 0, 1, 10, false);
  // A changed best move and a big score drop would scale far beyond the hard limit.
  EXPECT_TRUE(should_stop_iterating(timer, 5000, 700, makeMoveCode(3, 4), -500, 2, 700, false));
  IterationTimer early;
  // With the target capped at 700, 200 ms is less than half of it, so another iteration may start.
  EXPECT_FALSE(should_stop_iterating(early, 5000, 700, makeMoveCode(1, 2), 0, 2, 200, false));
}

TEST(IterationRule, StopsWhenTheNextIterationCannotFinish) {
  IterationTimer timer;
  // Leaves 100 ms in the timer as the end of the previous iteration; the next call takes its
  // duration from there, 600 - 100 = 500.
  should_stop_iterating(timer, 1000, 4000, makeMoveCode(1, 2), 0, 1, 100, false);
  // Target 1000; elapsed 600 is past half of it; the last iteration took 500 ms and the hard
  // limit leaves (4000 - 600) / 2 = 1700 > 500: go on.
  EXPECT_FALSE(should_stop_iterating(timer, 1000, 4000, makeMoveCode(1, 2), 0, 2, 600, false));
  // Target 2000; at 1500 ms the last iteration took 1400 ms, but only (4000 - 1500) / 2 = 1250
  // remain before the hard limit: stop.
  IterationTimer slow;
  should_stop_iterating(slow, 2000, 4000, makeMoveCode(1, 2), 0, 1, 100, false);
  // Being under the target of 2000 is not enough to go on when the next iteration would probably
  // be cut off.
  EXPECT_TRUE(should_stop_iterating(slow, 2000, 4000, makeMoveCode(1, 2), 0, 2, 1500, false));
}

}  // namespace

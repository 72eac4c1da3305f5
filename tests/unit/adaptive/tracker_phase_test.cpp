// The tracker phase with real searches: its budget, the cache, ponder searches, the stop flag
// and the strength settings around it.

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include "adaptive/full_strength.h"
#include "adaptive/performance_tracker.h"
#include "adaptive/tracker_phase.h"
#include "bots/elo_profile.h"
#include "core/output.h"
#include "search/thread_count.h"
#include "search/tt.h"
#include "uci/options.h"

using namespace talvek::adaptive;
using namespace talvek::bots;
using namespace talvek::core;
using namespace talvek::search;
using namespace talvek::uci;

namespace {

class TrackerPhase : public ::testing::Test {
 protected:
  void SetUp() override {
    buildOptions();
    setUciOut(&out);
    setLivePerformance("true");
    reset_tracker();
    std::string error;
    parseFen(start, START_FEN, error);
  }
  void TearDown() override {
    setLivePerformance("false");
    setUciOut(&std::cout);
    fullStrength();
    set_thread_count(0);
  }
  static void setLivePerformance(const std::string& value) {
    std::istringstream words("name LivePerformance value " + value);
    setOption(words);
  }

  // Plays the moves from the start position, hands the game to the tracker and returns the
  // position reached.
  Position play(const std::string& text) {
    std::vector<Move> moves;
    Position pos = start;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
      moves.push_back(findLegalMove(pos, word));
      makeMove(pos, moves.back());
    }
    track_position(start, moves);
    return pos;
  }

  SearchRequest request(int64_t movetime, bool ponder = false) {
    SearchRequest r;
    r.limits.movetime = movetime;
    r.ponder = ponder;
    r.callerStop = &stop;
    return r;
  }

  static PerformanceTracker snapshot() {
    std::lock_guard lock(tracker_mutex());
    return performance_tracker();
  }

  std::ostringstream out;
  std::atomic<bool> stop{false};
  Position start;
};

TEST_F(TrackerPhase, RatesQueuedMovesWithinItsBudget) {
  const Position pos = play("e2e4 e7e5 g1f3");
  run_tracker_phase(request(1000), pos);
  const PerformanceTracker tracker = snapshot();
  ASSERT_LT(tracker.pending.size(), 3u);
  // Rated from the front, each move for its own side.
  EXPECT_EQ(tracker.processed, 3 - tracker.pending.size());
  EXPECT_EQ(tracker.samples[WHITE] + tracker.samples[BLACK], int(tracker.processed));
  EXPECT_EQ(tracker.last_ply[WHITE], tracker.processed == 3 ? 3 : 1);
  EXPECT_EQ(tracker.last_ply[BLACK], tracker.processed >= 2 ? 2 : 0);
  EXPECT_TRUE(out.str().empty());  // the phase's searches print nothing
}

TEST_F(TrackerPhase, TooSmallABudgetOrAStopRatesNothing) {
  const Position pos = play("e2e4 e7e5");
  run_tracker_phase(request(50), pos);
  EXPECT_EQ(snapshot().pending.size(), 2u);
  stop = true;
  run_tracker_phase(request(1000), pos);
  EXPECT_EQ(snapshot().pending.size(), 2u);
}

TEST_F(TrackerPhase, PonderingLeavesTheExpectedReplyUnrated) {
  const Position pos = play("e2e4");
  run_tracker_phase(request(1000, true), pos);
  EXPECT_EQ(snapshot().pending.size(), 1u);
  run_tracker_phase(request(1000), pos);
  EXPECT_EQ(snapshot().pending.size(), 0u);
  EXPECT_EQ(snapshot().samples[WHITE], 1);
}

TEST_F(TrackerPhase, AReplyAmongTheCachedCandidatesIsRatedFromTheCache) {
  // The engine searched the start position of the game; the cache claims 1.e4 loses a rook's
  // worth against 1.d4, which no search would say.
  play("");
  SearchResult cached;
  cached.lines = {{findLegalMove(start, "d2d4"), 500, {}}, {findLegalMove(start, "e2e4"), -500, {}}};
  cached.best_move = cached.lines[0].move;
  cached.depth = 10;
  store_root_analysis(start, cached);
  const Position pos = play("e2e4");
  run_tracker_phase(request(1000), pos);
  const PerformanceTracker tracker = snapshot();
  ASSERT_EQ(tracker.samples[WHITE], 1);
  EXPECT_TRUE(tracker.rating[WHITE].loss_guard);
  EXPECT_EQ(shown_elo(tracker.rating[WHITE]), "400");
}

TEST_F(TrackerPhase, WeakerSettingsAreRestoredAfterwards) {
  applyElo(1200);
  set_thread_count(3);
  const StrengthSettings before = current_strength();
  const Position pos = play("d2d4 d7d5");
  run_tracker_phase(request(1000), pos);
  EXPECT_GE(snapshot().samples[WHITE], 1);
  const StrengthSettings after = current_strength();
  EXPECT_EQ(after.limits.maxDepth, before.limits.maxDepth);
  EXPECT_EQ(after.limits.nodeLimit, before.limits.nodeLimit);
  EXPECT_EQ(after.limits.evalNoise, before.limits.evalNoise);
  EXPECT_EQ(after.limits.moveNoise, before.limits.moveNoise);
  EXPECT_EQ(after.limits.blunder, before.limits.blunder);
  EXPECT_EQ(after.knowledge, before.knowledge);
  EXPECT_EQ(after.threads, 3);
  // A weak engine's own search is no full-strength analysis for the cache.
  SearchResult weak;
  weak.best_move = findLegalMove(pos, "c2c4");
  weak.depth = 5;
  store_root_analysis(pos, weak);
  EXPECT_TRUE(snapshot().cache_fen.empty());
}

// The tracker's full-strength searches leave a weaker level's table as it was, and share the
// table with full strength, whose evaluation they use.
TEST_F(TrackerPhase, OnlyFullStrengthSharesItsTableWithTheTracker) {
  for (const bool weaker : {true, false}) {
    if (weaker) applyElo(1200);
    const Position pos = play("e2e4 e7e5");
    tt().clear();
    const uint64_t levelKey = pos.key;
    tt().store(levelKey, NULL_MOVE, 25, 0, 4, BOUND_EXACT, 0);
    run_tracker_phase(request(1000), pos);
    ASSERT_GE(snapshot().samples[WHITE], 1) << "weaker " << weaker;
    TTEntry entry;
    EXPECT_TRUE(tt().probe(levelKey, entry)) << "weaker " << weaker;
    // The tracker searched the position of White's move: its root lands in the game's table
    // only at full strength.
    EXPECT_EQ(tt().probe(start.key, entry), !weaker) << "weaker " << weaker;
    fullStrength();
    reset_tracker();
  }
}

}  // namespace

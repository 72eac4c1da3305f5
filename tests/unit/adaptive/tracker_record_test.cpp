// The performance tracker's bookkeeping: which moves of a game are queued, when the rated game
// counts as changed, the rating of queued moves, the cache and the performance line.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "adaptive/performance_tracker.h"
#include "adaptive/tracker_phase.h"

using namespace talvek::adaptive;
using namespace talvek::core;
using namespace talvek::search;

namespace {

// The tracker's line with each side's estimate as the tracker gives it.
std::string reportOf(const PerformanceTracker& tracker, bool active) {
  // The array is indexed by colour, so White's estimate must come first. A side without rated
  // moves has an empty optional, which the line prints as "none".
  const std::optional<GameEstimate> estimates[2] = {tracker.estimate(WHITE),
                                                    tracker.estimate(BLACK)};
  return tracker.report(active, estimates);
}

// A 20-ply game from the start position (a Ruy Lopez).
const char* const GAME =
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 h2h3 "
    "c6a5 b3c2 c7c5";

Position startPosition() {
  Position pos;
  std::string error;
  parseFen(pos, START_FEN, error);
  return pos;
}

// Each word is resolved against the position reached so far, so every move must be made before the
// next word is read. GAME has 20 plies; asking for more fails the count check.
std::vector<Move> firstMoves(size_t count) {
  std::vector<Move> moves;
  Position pos = startPosition();
  std::istringstream words(GAME);
  std::string word;
  while (moves.size() < count && words >> word) {
    moves.push_back(findLegalMove(pos, word));
    makeMove(pos, moves.back());
  }
  EXPECT_EQ(moves.size(), count);
  return moves;
}

// The value following `field` in the performance line.
std::string field(const PerformanceTracker& tracker, const std::string& name) {
  // The scan compares whole words from left to right and takes the word after the first match.
  // "white" therefore does not match "white_ply", and "pending" finds the counter, which stands
  // before a status that may itself read "pending". An absent name gives "?".
  std::istringstream words(reportOf(tracker, true));
  std::string word;
  while (words >> word)
    if (word == name && words >> word) return word;
  return "?";
}

TEST(TrackerRecord, FreshTrackerLine) {
  PerformanceTracker tracker;
  // Pins the names and order of the whole line. With nothing rated the shown figures already read
  // >2800, while the game estimates are "none".
  EXPECT_EQ(reportOf(tracker, true),
            "performance white >2800 black >2800 window 3 active true white_samples 0 "
            "black_samples 0 white_ply 0 black_ply 0 pending 0 revision 0 skipped 0 "
            "white_lossguard false black_lossguard false status initial white_estimate none "
            "white_low none white_high none white_firm false white_estimate_moves 0 "
            "black_estimate none black_low none black_high none black_firm false "
            "black_estimate_moves 0");
  EXPECT_EQ(field(tracker, "status"), "initial");
  // Inactive replaces the status as well: "disabled" appears where the same tracker would
  // otherwise say "initial".
  EXPECT_NE(reportOf(tracker, false).find("active false"), std::string::npos);
  EXPECT_NE(reportOf(tracker, false).find(" status disabled "), std::string::npos);
}

TEST(TrackerRecord, OnlyTheLastSixPliesAreQueued) {
  const struct {
    size_t moves;
    size_t pending;
    int skipped;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {6, 6, 0}, {7, 6, 1}, {20, 6, 14}};
  // With 7 moves ply 0 is skipped and plies 1 to 6 are queued; with 20, plies 0 to 13 are skipped
  // and 14 to 19 queued.
  for (const auto& c : cases) {
    PerformanceTracker tracker;
    const std::vector<Move> moves = firstMoves(c.moves);
    tracker.record_game(startPosition(), moves);
    ASSERT_EQ(tracker.pending.size(), c.pending) << c.moves;
    EXPECT_EQ(tracker.skipped, c.skipped) << c.moves;
    // The queue holds the latest plies in order, each with the position before its move.
    Position walk = startPosition();
    for (size_t i = 0; i < c.moves; ++i) {
      // Maps a ply to its queue slot: for 20 moves, ply 14 is slot 0 and ply 19 slot 5.
      if (i >= c.moves - c.pending) {
        const PendingMove& entry = tracker.pending[i - (c.moves - c.pending)];
        EXPECT_EQ(entry.ply, i);
        EXPECT_EQ(entry.move, moves[i]);
        EXPECT_EQ(entry.before.key, walk.key);
        // The keys run from the start position up to the one before the move, hence one more than
        // the ply. The checks must come before makeMove below, while the walk still stands at that
        // position.
        EXPECT_EQ(entry.keys.size(), i + 1);
        EXPECT_EQ(entry.keys.back(), walk.key);
      }
      makeMove(walk, moves[i]);
    }
  }
}

TEST(TrackerRecord, RevisionFollowsChangesOfTheGame) {
  PerformanceTracker tracker;
  tracker.record_game(startPosition(), firstMoves(10));
  tracker.rate_front(30, 30);  // ply 4 rated (plies 0-3 were skipped)
  tracker.rate_front(30, -20);
  const uint64_t base = tracker.revision;
  // Skipped plies count as processed: four skipped plus two rated make 6. This is the boundary the
  // cases below probe, since a game of 6 moves keeps the ratings and one of 5 drops them.
  ASSERT_EQ(tracker.processed, 6u);

  const struct {
    const char* name;
    size_t moves;
    uint64_t revisionStep;  // 0 = unchanged
    bool resets;
  } cases[] = {
      {"the same position again", 10, 0, false},
      {"one more move", 11, 1, false},
      {"an unrated move taken back", 9, 1, false},
      {"back to the rated moves exactly", 6, 1, false},
      {"a rated move taken back", 5, 1, true},
  };
  for (const auto& c : cases) {
    // Every case starts from its own copy, so each revision step is measured from the same base.
    // After the reset the five remaining moves all fit the queue, so processed falls to 0 rather
    // than to a skipped count.
    PerformanceTracker copy = tracker;
    copy.record_game(startPosition(), firstMoves(c.moves));
    EXPECT_EQ(copy.revision, base + c.revisionStep) << c.name;
    EXPECT_EQ(copy.samples[WHITE] + copy.samples[BLACK], c.resets ? 0 : 2) << c.name;
    EXPECT_EQ(copy.processed, c.resets ? 0u : 6u) << c.name;
  }

  // Another start position is another game.
  Position other;
  std::string error;
  parseFen(other, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", error);
  PerformanceTracker copy = tracker;
  copy.record_game(other, {});
  EXPECT_EQ(copy.samples[BLACK], 0);
  // The four plies skipped in the former game are forgotten too, and the change of game together
  // with its reset raises the revision only once.
  EXPECT_EQ(copy.skipped, 0);
  EXPECT_EQ(copy.revision, base + 1);

  // A changed move among the rated ones resets too.
  std::vector<Move> changed = firstMoves(10);
  Position walk = startPosition();
  // Ply 4 is White's third move, so four plies are played before its replacement can be looked up.
  // The old continuation is cut off because b5a4 needs the bishop on b5.
  for (size_t i = 0; i < 4; ++i) makeMove(walk, changed[i]);
  changed[4] = findLegalMove(walk, "f1c4");
  changed.resize(5);
  copy = tracker;
  copy.record_game(startPosition(), changed);
  EXPECT_EQ(copy.samples[WHITE], 0);
}

TEST(TrackerRecord, RatingAQueuedMoveUpdatesItsSide) {
  PerformanceTracker tracker;
  tracker.record_game(startPosition(), firstMoves(3));
  const uint64_t revision = tracker.revision;
  // The arguments are the best score and the played move's score, both from the mover's side. Each
  // call takes the front of the queue, so the colours alternate, and raises the revision by one.
  tracker.rate_front(40, 40);   // 1.e4, as good as the best
  tracker.rate_front(-30, -400);  // 1...e5 rated as a blunder
  EXPECT_EQ(tracker.samples[WHITE], 1);
  EXPECT_EQ(tracker.samples[BLACK], 1);
  EXPECT_EQ(tracker.last_ply[WHITE], 1);
  EXPECT_EQ(tracker.last_ply[BLACK], 2);
  EXPECT_EQ(tracker.processed, 2u);
  EXPECT_EQ(tracker.revision, revision + 2);
  EXPECT_EQ(field(tracker, "status"), "pending");
  EXPECT_EQ(field(tracker, "white"), ">2800");
  EXPECT_EQ(field(tracker, "black"), shown_elo(tracker.rating[BLACK]));
  // Falling from -30 to -400 takes Black from about 47 to about 19 in win percentage, enough for
  // one move to pull the estimate this low.
  EXPECT_LT(tracker.rating[BLACK].estimate, 1000);
  EXPECT_EQ(field(tracker, "black_lossguard"), "true");

  // The whole-game record: each side's moves with their best score and value.
  ASSERT_EQ(tracker.rated[WHITE].size(), 1u);
  ASSERT_EQ(tracker.rated[BLACK].size(), 1u);
  EXPECT_EQ(tracker.rated[BLACK][0].best, -30);
  // Before 1...e5 the board holds two queens and twelve rooks, bishops and knights, so no endgame
  // discount applies.
  EXPECT_DOUBLE_EQ(tracker.rated[BLACK][0].value, move_loss(-30, -400, 2, 12));
  const std::optional<GameEstimate> black = tracker.estimate(BLACK);
  ASSERT_TRUE(black);
  EXPECT_EQ(field(tracker, "black_estimate"), std::to_string(std::lround(black->estimate)));
  EXPECT_EQ(field(tracker, "black_low"), std::to_string(std::lround(black->low)));
  EXPECT_EQ(field(tracker, "black_high"), std::to_string(std::lround(black->high)));
  EXPECT_EQ(field(tracker, "black_estimate_moves"), "1");
  EXPECT_EQ(field(tracker, "black_firm"), "false");
  EXPECT_LT(black->estimate, tracker.estimate(WHITE)->estimate);

  // Rating the third and last queued move empties the queue, which turns the status from "pending"
  // to "ready".
  tracker.rate_front(0, 0);
  EXPECT_EQ(field(tracker, "status"), "ready");
  EXPECT_EQ(field(tracker, "pending"), "0");
  EXPECT_EQ(field(tracker, "white_ply"), "3");
}

TEST(TrackerRecord, ResetClearsEverythingButCountsTheRevision) {
  PerformanceTracker tracker;
  // Twenty moves, one rating and a stored analysis give the skipped count, the ratings, the queue
  // and the cache something to lose in the reset.
  tracker.record_game(startPosition(), firstMoves(20));
  tracker.rate_front(10, -300);
  SearchResult result;
  result.best_move = tracker.game_moves[0];
  result.depth = 3;
  tracker.store_analysis(startPosition(), result);
  const uint64_t revision = tracker.revision;
  tracker.reset();
  PerformanceTracker fresh;
  // The revision goes on counting through a reset, so a reader comparing revisions notices it. All
  // other printed fields must equal a new tracker's; the game, the cache and processed are not in
  // the line and are checked separately.
  fresh.revision = revision + 1;
  EXPECT_EQ(reportOf(tracker, true), reportOf(fresh, true));
  EXPECT_TRUE(tracker.game_fen.empty());
  EXPECT_TRUE(tracker.game_moves.empty());
  EXPECT_TRUE(tracker.cache_fen.empty());
  EXPECT_TRUE(tracker.cache_moves.empty());
  EXPECT_EQ(tracker.processed, 0u);
}

TEST(TrackerRecord, CacheKeepsTheRootMovesOrTheBestMoveAlone) {
  const Position start = startPosition();
  const std::vector<Move> moves = firstMoves(2);
  SearchResult multi;
  multi.lines = {{moves[0], 35, {moves[0], moves[1]}}, {findLegalMove(start, "d2d4"), 30, {}}};
  multi.best_move = moves[0];
  SearchResult single;
  single.best_move = moves[0];
  single.score = 28;
  single.pv = {moves[0], moves[1]};

  PerformanceTracker tracker;
  tracker.store_analysis(start, multi);
  // The cache is keyed by the FEN written from the position, which must reproduce START_FEN
  // exactly.
  EXPECT_EQ(tracker.cache_fen, START_FEN);
  ASSERT_EQ(tracker.cache_moves.size(), 2u);
  EXPECT_EQ(tracker.cache_moves[1].score, 30);
  // A result without lines falls back to its best move, score and pv. The new analysis replaces
  // the two cached moves instead of joining them.
  tracker.store_analysis(start, single);
  ASSERT_EQ(tracker.cache_moves.size(), 1u);
  EXPECT_EQ(tracker.cache_moves[0].move, moves[0]);
  EXPECT_EQ(tracker.cache_moves[0].score, 28);
  EXPECT_EQ(tracker.cache_moves[0].pv, single.pv);
  // With neither lines nor a best move there is nothing to list.
  EXPECT_TRUE(root_moves(SearchResult{}).empty());
}

TEST(TrackerRecord, PhaseBudgetFromMoveTimeOrTheMoversClock) {
  Position black = startPosition();
  makeMove(black, firstMoves(1)[0]);
  // A move time gives a tenth of itself, the mover's clock a hundredth, both rounded down and
  // capped at 100 ms: 79 gives 7, 799 on the clock gives 7, and 300000 would give 3000 but is cut
  // to 100. With neither, the budget is the full 100.
  const struct {
    int64_t movetime, wtime, btime;
    bool whiteToMove;
    int64_t budget;
  } cases[] = {
      {50, -1, -1, true, 5},        // too little: the phase is skipped
      {1000, -1, -1, true, 100},
      {79, 90000, -1, true, 7},     // a move time wins over the clock
      {5000, -1, -1, true, 100},    // capped
      {0, 5000, -1, true, 50},
      {0, 5000, -1, false, 100},    // only the other side's clock: as without one
      {0, 5000, 799, false, 7},
      {0, 300000, 300000, false, 100},
      {0, -1, -1, true, 100},
  };
  for (const auto& c : cases) {
    SearchLimits limits;
    limits.movetime = c.movetime;
    limits.wtime = c.wtime;
    limits.btime = c.btime;
    EXPECT_EQ(tracker_budget_ms(limits, c.whiteToMove ? startPosition() : black), c.budget)
        << c.movetime << " " << c.wtime << " " << c.btime;
  }
}

}  // namespace

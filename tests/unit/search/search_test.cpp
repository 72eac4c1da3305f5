/*
 * Drives the engine's search at several levels and checks the results against exact scores, known
 * mates or expected spreads of choices. Single nodes are scored by calling search() after
 * SelfTestSearch::prepareDirect has set up the root; whole searches go through SelfTestSearch::to,
 * or through run_search when a test needs its own stop flag, clock or ponder phase. Thread data,
 * root state, strength limits and the transposition table are shared by these calls, so a test's
 * settings stay in force until it changes them or the fixture goes away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "bots/elo_profile.h"
#include "core/movegen.h"
#include "eval/evaluate.h"
#include "search/control.h"
#include "search/iterative_deepening.h"
#include "search/ordering.h"
#include "search/repetition.h"
#include "search/search.h"
#include "search/search_types.h"
#include "search/strength.h"
#include "search/thread_count.h"
#include "search/threads.h"
#include "search/tt.h"
#include "selftest/search_setup.h"
#include "test_position.h"

using namespace talvek::core;
using namespace talvek::eval;
using namespace talvek::search;
using namespace talvek::selftest;

namespace {

// One thread, full strength, fresh tables; every switch put back afterwards.
struct SingleThread : ::testing::Test {
  // GoogleTest builds a new fixture object for each test, so this member is constructed before the
  // body and destroyed after it, even when an ASSERT leaves the body early. That is why the tests
  // below change shared settings without restoring them.
  SelfTestSearch quiet;
};

// Pins the table from its small values to the pair 127, 63. A 1 in either argument gives no
// reduction, even when the other is 40.
TEST(Reductions, TableValues) {
  EXPECT_EQ(reduction(2, 2), 1);
  EXPECT_EQ(reduction(7, 4), 2);
  EXPECT_EQ(reduction(19, 15), 5);
  EXPECT_EQ(reduction(127, 63), 12);
  EXPECT_EQ(reduction(1, 40), 0);
  EXPECT_EQ(reduction(40, 1), 0);
}

// The first two rows share a board and differ only in the side to move: Black's rook and bishop
// are enough, White's lone rook is not. So the answer depends on the mover's own men. A lone queen
// or three pawns without a piece also count as enough.
TEST(ZugzwangProne, FewPiecesAndPawns) {
  const struct {
    const char* fen;
    bool prone;
  } cases[] = {
      {"8/8/2k5/2b5/K7/3r4/R7/8 b - - 57 87", false},
      {"8/8/2k5/2b5/K7/3r4/R7/8 w - - 57 87", true},
      {"8/8/4k3/4p3/4K3/8/8/8 w - - 0 1", true},
      {"8/8/4k3/4p3/4K3/8/8/3Q4 w - - 0 1", false},
      {"8/pppp4/4k3/4p3/4K3/8/PPP5/8 w - - 0 1", false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(zugzwang_prone(fromFen(c.fen)), c.prone) << c.fen;
}

TEST_F(SingleThread, EdgeNodesOfTheTreeSearch) {
  const Position pos = fromFen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  SelfTestSearch::prepareDirect(pos);
  // At ply MAX_PLY the node returns the static evaluation although eight plies of depth remain,
  // which bounds the recursion.
  EXPECT_EQ(search(pos, 8, SCORE_NONE, -SCORE_NONE, MAX_PLY, false, true), evaluateScore(pos));

  const Position matedAtFifty = fromFen("7k/6Q1/5K2/8/8/8/8/8 b - - 100 1");
  SelfTestSearch::prepareDirect(matedAtFifty);
  // The halfmove clock stands at 100, but Black is already checkmated, and mate takes precedence
  // over the fifty-move draw. The score is that of the mated side at ply 1, hence 1 - MATE_SCORE.
  EXPECT_EQ(search(matedAtFifty, 3, SCORE_NONE, -SCORE_NONE, 1, false, true), 1 - MATE_SCORE);

  for (const char* stalemate : {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 100 1"}) {
    const Position pos2 = fromFen(stalemate);
    SelfTestSearch::prepareDirect(pos2);
    EXPECT_EQ(search(pos2, 3, SCORE_NONE, -SCORE_NONE, 1, false, true), 0) << stalemate;
  }
}

// A narrow window may cost extra searches but must not change the score. The table is cleared
// before both runs so that the second cannot draw on entries left by the first.
TEST_F(SingleThread, ExhaustiveAspirationMatchesFullWindow) {
  threadData().exhaustive = true;
  rootState().aspiration_delta = 1;
  int researches = 0;
  for (const char* fen : {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
                          "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                          "6k1/pp3ppp/8/3r4/8/2B5/PP3PPP/6K1 b - - 0 1"}) {
    const Position pos = fromFen(fen);
    rootState().full_window_root = false;
    tt().clear();
    const SearchResult windowed = SelfTestSearch::to(pos, 5);
    // Read before the full-window search, which works on the same root state.
    researches += rootState().aspiration_researches;
    rootState().full_window_root = true;
    tt().clear();
    const SearchResult full = SelfTestSearch::to(pos, 5);
    EXPECT_EQ(windowed.score, full.score) << fen;
  }
  // Without a single re-search the equal scores above would say nothing about how failed windows
  // are handled.
  EXPECT_GT(researches, 0) << "the one-centipawn windows must have been re-searched";
}

TEST_F(SingleThread, MultiPvLinesAreExactScoresOfTheirMoves) {
  threadData().exhaustive = true;
  const Position pos = fromFen("7k/7p/8/8/3P4/8/6K1/8 w - - 0 1");
  const int depth = 5;
  const SearchResult result = SelfTestSearch::to(pos, depth, 5);
  ASSERT_EQ(result.lines.size(), 5u);
  for (size_t i = 0; i < result.lines.size(); ++i) {
    const RootMove& line = result.lines[i];
    if (i > 0) {
      EXPECT_GE(result.lines[i - 1].score, line.score);
    }
    Position child = pos;
    makeMove(child, line.move);
    // The direct search must see the same key history as the multi-line search did below the root:
    // first the root, then the child's key. The child is searched one ply shallower from the
    // opponent's side, so its score is negated.
    SelfTestSearch::prepareDirect(pos);
    push_key(child.key);
    EXPECT_EQ(line.score, -search(child, depth - 1, SCORE_NONE, -SCORE_NONE, 1, false, true))
        << moveToUci(line.move);
    Position replay = pos;
    for (Move move : line.pv) {
      // ASSERT rather than EXPECT, so that an illegal move is never played on the replay board.
      ASSERT_NE(findLegalMove(replay, moveToUci(move)), NULL_MOVE);
      makeMove(replay, move);
    }
  }
}

TEST_F(SingleThread, RootRulesOfRunSearch) {
  // A caller whose stop flag is already set gets the first legal move at once.
  const Position start = fromFen(START_FEN);
  std::atomic<bool> stopped{true};
  SearchRequest request;
  request.callerStop = &stopped;
  SearchResult result;
  std::ostringstream out;
  run_search(result, start, request, {}, out);
  // a2a3 is simply the first move generated from the start position, not a searched choice.
  EXPECT_EQ(moveToUci(result.best_move), "a2a3");
  EXPECT_EQ(result.pv.size(), 1u);
  EXPECT_TRUE(result.stopped);

  // Searches age the table once each.
  const uint8_t generation = tt().generation();
  SelfTestSearch::to(start, 2);
  SelfTestSearch::to(start, 2);
  // The generation is a uint8_t and wraps, so the sum is cast back before comparing: 255 + 2 must
  // match 1.
  EXPECT_EQ(uint8_t(generation + 2), tt().generation());

  // The strength depth limit and the request's depth: the smaller wins.
  StrengthLimits shallow;
  shallow.maxDepth = 3;
  setStrengthLimits(shallow);
  EXPECT_EQ(SelfTestSearch::to(start, 6).depth, 3);
  EXPECT_EQ(SelfTestSearch::to(start, 2).depth, 2);
}

TEST_F(SingleThread, MoveNoiseAndBlundersChooseAmongRootMoves) {
  const std::vector<Move> moves = {makeMoveCode(12, 28), makeMoveCode(11, 27), makeMoveCode(6, 21),
                                   makeMoveCode(1, 18)};
  const std::vector<int> scores = {50, 35, 20, 19};
  // No limits are set yet, so the best move passed in comes straight back.
  EXPECT_EQ(strength_choice(moves, scores, 50, moves[0]), moves[0]) << "full strength";

  StrengthLimits noisy;
  // With a best score of 50, moves scoring at least 20 qualify: 50, 35 and 20 do, 19 does not.
  noisy.moveNoise = 30;
  setStrengthLimits(noisy);
  std::map<Move, int> picks;
  for (int i = 0; i < 3000; ++i) ++picks[strength_choice(moves, scores, 50, moves[0])];
  EXPECT_EQ(picks.count(moves[3]), 0u) << "31 below the best is never chosen";
  // Three equally likely moves over 3000 draws give about 1000 each with a standard deviation near
  // 26, so a margin of 150 leaves chance failures very unlikely.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(picks[moves[size_t(i)]], 1000, 150);

  StrengthLimits blunders;
  // A fresh limits object also drops the noise setting. At 100 the draw ignores the scores, so
  // even the move at 19 gets its quarter of the 4000 picks.
  blunders.blunder = 100;
  setStrengthLimits(blunders);
  picks.clear();
  for (int i = 0; i < 4000; ++i) ++picks[strength_choice(moves, scores, 50, moves[0])];
  for (Move move : moves) EXPECT_NEAR(picks[move], 1000, 150);
}

TEST_F(SingleThread, MoveNoiseChoosesAmongTheLinesOfAMultiPvSearch) {
  // Noise wider than any gap between the start position's moves: every line qualifies.
  StrengthLimits noisy;
  noisy.moveNoise = 1000;
  setStrengthLimits(noisy);
  const Position start = fromFen(START_FEN);
  std::set<Move> played;
  for (int i = 0; i < 30; ++i) {
    const SearchResult result = SelfTestSearch::to(start, 3, 3);
    ASSERT_EQ(result.lines.size(), 3u);
    const bool amongLines = std::any_of(result.lines.begin(), result.lines.end(),
                                        [&](const RootMove& line) { return line.move == result.best_move; });
    EXPECT_TRUE(amongLines) << moveToUci(result.best_move);
    played.insert(result.best_move);
  }
  // Thirty draws spread over three lines would practically never all land on one move.
  EXPECT_GE(played.size(), 2u);
}

TEST_F(SingleThread, HelperThreadsAgreeOnAMateAndStopOnRequest) {
  // Helpers share the table, so their entries must not mislead the main thread.
  const Position pos = fromFen("r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4");
  set_thread_count(3);
  const SearchResult mate = SelfTestSearch::to(pos, 6);
  EXPECT_EQ(moveToUci(mate.best_move), "f3f7");
  // The queen mates on f7 at once, one ply from the root, so the score is MATE_SCORE - 1.
  EXPECT_EQ(mate.score, MATE_SCORE - 1);

  // A stop from another thread ends all of them; the answer is still a legal move.
  std::atomic<bool> stopped{false};
  SearchRequest request;
  request.callerStop = &stopped;
  // Nothing but a stop ends this search, and run_search blocks the calling thread, so the stop has
  // to come from another one.
  request.limits.infinite = true;
  SearchResult result;
  std::ostringstream out;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stopped = true;
    stop_search();
  });
  run_search(result, fromFen(START_FEN), request, {}, out);
  stopper.join();
  EXPECT_TRUE(result.stopped);
  EXPECT_NE(findLegalMove(fromFen(START_FEN), moveToUci(result.best_move)), NULL_MOVE);
}

TEST_F(SingleThread, NoClockRunsWhilePondering) {
  // A one-millisecond move time ends any search after a few iterations; while the search
  // ponders it does not apply, and a ponderhit puts it in force, counted from the start.
  const Position pos = fromFen("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
  std::atomic<PonderPhase> phase{PonderPhase::Pondering};
  SearchRequest request;
  request.ponderPhase = &phase;
  request.limits.movetime = 1;
  request.limits.moveOverhead = 0;
  request.limits.depth = 9;
  SearchResult result;
  std::ostringstream out;
  run_search(result, pos, request, {}, out);
  EXPECT_EQ(result.depth, 9) << "the depth alone ends a ponder search";
  EXPECT_FALSE(result.stopped);

  phase = PonderPhase::Hit;
  run_search(result, pos, request, {}, out);
  EXPECT_LT(result.depth, 9) << "after the ponderhit the move time applies";

  // A ponderhit from the loop's thread in the middle of a search without a depth limit.
  phase = PonderPhase::Pondering;
  // Deep enough that the move time, not the depth, is expected to end the search after the
  // ponderhit.
  request.limits.depth = 64;
  std::atomic<bool> watchdog{false};
  request.callerStop = &watchdog;
  std::thread loop([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    phase = PonderPhase::Hit;
    // Only a lost ponderhit lets the search run on this long.
    for (int i = 0; i < 6000 && phase != PonderPhase::Off; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The wait above lasts at most 6000 times 10 ms, about a minute. If the phase is still not Off
    // by then, the search is stopped by hand so that the test fails instead of hanging.
    if (phase != PonderPhase::Off) {
      watchdog = true;
      stop_search();
    }
  });
  run_search(result, pos, request, {}, out);
  // Must come before the join: Off is what releases the waiting thread. Otherwise the join would
  // last the full minute and the watchdog would fire although the search had ended properly.
  phase = PonderPhase::Off;
  loop.join();
  EXPECT_FALSE(watchdog) << "the ponderhit did not end the search";
  EXPECT_GE(result.depth, 1);
  EXPECT_NE(findLegalMove(pos, moveToUci(result.best_move)), NULL_MOVE);
}

}  // namespace

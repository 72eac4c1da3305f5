/*
 * Checks which line index pick_opening_variant returns for a search result and a draw x, where 0
 * stands for the best line. The results are built by hand: move texts are replayed on a copy of
 * the position to form root moves, and four of these are joined with the scores of the previous
 * depth. Each test then varies the draw, one property of the result or the move number. A refusal
 * shows as index 0, so those tests draw 0.99.
 */
#include <gtest/gtest.h>

#include <set>

#include "adaptive/opening_variety.h"
#include "core/movegen.h"
#include "test_position.h"

using namespace talvek::adaptive;
using namespace talvek::core;
using namespace talvek::search;

namespace {

// moves must not be empty, because front() is called on the variation. Each text is looked up in
// the position reached so far, so the sequence has to be playable from pos.
RootMove line(const Position& pos, const std::vector<std::string>& moves, int score) {
  RootMove root;
  Position replay = pos;
  for (const auto& text : moves) {
    const Move move = findLegalMove(replay, text);
    EXPECT_NE(move, NULL_MOVE) << text;
    root.pv.push_back(move);
    makeMove(replay, move);
  }
  root.move = root.pv.front();
  root.score = score;
  return root;
}

// A depth-8 result from the start position with three near-equal, quiet alternatives.
SearchResult startResult(const Position& pos, int second = 25, int third = 22, int fourth = 20) {
  SearchResult result;
  result.depth = 8;
  result.lines = {line(pos, {"e2e4", "e7e5", "g1f3", "b8c6"}, 30),
                  line(pos, {"d2d4", "d7d5", "c2c4", "e7e6"}, second),
                  line(pos, {"g1f3", "d7d5", "d2d4", "g8f6"}, third),
                  line(pos, {"c2c4", "e7e5", "b1c3", "g8f6"}, fourth)};
  // Lines of the two depths are matched by move, not by index: with d2d4 erased here, g1f3 takes
  // its place with a good 25, yet the d2d4 line is refused.
  result.previous_lines = {line(pos, {"e2e4", "e7e5"}, 28), line(pos, {"d2d4", "d7d5"}, 24),
                           line(pos, {"g1f3", "d7d5"}, 25), line(pos, {"c2c4", "e7e5"}, 22)};
  result.best_move = result.lines[0].move;
  return result;
}

TEST(OpeningVariety, NearEqualMovesVaryWithTheDraw) {
  const Position pos = fromFen(START_FEN);
  const SearchResult result = startResult(pos);
  std::set<int> picks;
  for (double x : {0.0, 0.2, 0.3, 0.55, 0.8, 0.99}) picks.insert(pick_opening_variant(pos, result, x));
  EXPECT_EQ(picks, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(pick_opening_variant(pos, result, 0.0), 0);
  EXPECT_EQ(pick_opening_variant(pos, result, 1.0), 3) << "x is clamped into range";
}

TEST(OpeningVariety, RejectionRules) {
  const Position pos = fromFen(START_FEN);
  // Only the second line can qualify in each case; x = 0.99 takes the last accepted index.
  struct Case {
    const char* name;
    void (*change)(SearchResult&, const Position&);
    int expected;
  };
  const Case cases[] = {
      {"ten centipawns is near-equal", [](SearchResult& r, const Position&) { r.lines[1].score = 20; }, 1},
      {"eleven is not", [](SearchResult& r, const Position&) { r.lines[1].score = 19; }, 0},
      {"previous depth too far below",
       [](SearchResult& r, const Position&) { r.previous_lines[1].score = 17; }, 0},
      {"missing at the previous depth",
       [](SearchResult& r, const Position&) { r.previous_lines.erase(r.previous_lines.begin() + 1); }, 0},
      {"shallow search", [](SearchResult& r, const Position&) { r.depth = 5; }, 0},
      {"mate keeps the best", [](SearchResult& r, const Position&) { r.lines[0].score = 30990; }, 0},
      {"short variation", [](SearchResult& r, const Position&) { r.lines[1].pv.resize(3); }, 0},
      {"line loses a pawn",
       [](SearchResult& r, const Position& p) { r.lines[1] = line(p, {"d2d4", "e7e5", "g1f3", "e5d4"}, 25); },
       0},
      {"one previous line only",
       [](SearchResult& r, const Position&) { r.previous_lines.resize(1); }, 0},
  };
  for (const auto& c : cases) {
    // The last two lines drop out at -200, 230 below the best score of 30. Building the result
    // anew keeps one case's change out of the next.
    SearchResult result = startResult(pos, 25, -200, -200);
    c.change(result, pos);
    EXPECT_EQ(pick_opening_variant(pos, result, 0.99), c.expected) << c.name;
  }
}

TEST(OpeningVariety, OnlyInTheFirstFourMoves) {
  const Position early = fromFen(START_FEN);
  const SearchResult result = startResult(early);
  Position fifth = early;
  // Only the move counter changes while board and result stay the same, so the two checks find the
  // border itself: 4 still varies, 5 does not.
  fifth.fullmoveNumber = 5;
  EXPECT_EQ(pick_opening_variant(fifth, result, 0.99), 0);
  fifth.fullmoveNumber = 4;
  EXPECT_NE(pick_opening_variant(fifth, result, 0.99), 0);
}

}  // namespace

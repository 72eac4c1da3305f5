// Repetition detection along the game and the search line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/move.h"
#include "search/repetition.h"

using namespace talvek::core;
using namespace talvek::search;

namespace {

// A position that only carries what the repetition test reads: its key and its clock.
Position withKey(uint64_t key, int halfmoveClock) {
  Position pos;
  clear(pos);
  pos.key = key;
  pos.halfmoveClock = halfmoveClock;
  return pos;
}

TEST(Repetition, RulesOnKeyHistories) {
  const struct {
    std::vector<uint64_t> keys;  // the last one is the current position
    int root;
    int nullBoundary;
    int clock;
    bool draw;
    const char* why;
  } cases[] = {
      {{1, 2, 3, 4, 1}, 4, 0, 10, false, "once before the root, now at the root"},
      {{1, 2, 3, 4, 1, 2, 3, 4, 1}, 4, 0, 10, true, "back at the root inside the search"},
      {{1, 2, 3, 4, 1, 2, 3, 4, 1}, 8, 0, 10, true, "twice before the root"},
      {{1, 2, 3, 4, 1, 2, 3, 4, 1}, 8, 0, 7, false, "the clock hides the older occurrence"},
      {{1, 2, 1, 2, 1}, 4, 0, 4, true, "third occurrence at the root"},
      {{1, 2, 1}, 0, 0, 5, true, "two-fold inside the search"},
      {{1, 2, 1}, 0, 0, 1, false, "clock below two"},
      {{1, 2, 1}, 0, 1, 5, false, "the earlier key lies before the null move"},
      {{5, 1, 2, 3, 4, 1}, 0, 1, 20, true, "the key right after the null move still counts"},
      {{5, 1, 2, 3, 4, 1}, 0, 2, 20, false, "the match lies before the null move"},
      {{1, 2, 3, 1}, 0, 0, 20, false, "an odd distance means the other side to move"},
      {{7}, 0, 0, 50, false, "nothing to compare"},
  };
  for (const auto& c : cases) {
    KeyHistory& h = keyHistory();
    h.key_history = c.keys;
    h.root_index = c.root;
    h.null_boundary = c.nullBoundary;
    EXPECT_EQ(is_repetition(withKey(c.keys.back(), c.clock)), c.draw) << c.why;
  }
}

TEST(Repetition, SeedingMarksTheRoot) {
  const struct {
    std::vector<uint64_t> game;
    uint64_t root;
    std::vector<uint64_t> seeded;
  } cases[] = {
      {{1, 2, 3}, 3, {1, 2, 3}},
      {{1, 2, 3}, 9, {1, 2, 3, 9}},
      {{}, 9, {9}},
  };
  for (const auto& c : cases) {
    keyHistory().null_boundary = 5;
    seed_key_history(c.game, c.root);
    EXPECT_EQ(keyHistory().key_history, c.seeded);
    EXPECT_EQ(keyHistory().root_index, int(c.seeded.size()) - 1);
    EXPECT_EQ(keyHistory().null_boundary, 0);
  }
}

TEST(Repetition, NullMoveBoundaryIsScopedToItsSubtree) {
  seed_key_history({1, 2, 3}, 3);
  push_key(4);
  const int outer = push_null_move_key(5);
  EXPECT_EQ(keyHistory().null_boundary, 4);
  const int inner = push_null_move_key(6);
  EXPECT_EQ(keyHistory().null_boundary, 5);
  pop_null_move_key(inner);
  EXPECT_EQ(keyHistory().null_boundary, 4);
  pop_null_move_key(outer);
  pop_key();
  EXPECT_EQ(keyHistory().null_boundary, 0);
  EXPECT_EQ(keyHistory().key_history, (std::vector<uint64_t>{1, 2, 3}));
}

// Knights out and back with real positions: the root's earlier occurrence alone is no draw,
// but coming back to the root inside the search is.
TEST(Repetition, KnightShuffleFromTheStartPosition) {
  Position pos;
  std::string error;
  ASSERT_TRUE(parseFen(pos, START_FEN, error));
  const std::vector<std::string> shuffle = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::vector<uint64_t> game = {pos.key};
  for (const auto& text : shuffle) {
    makeMove(pos, findLegalMove(pos, text));
    game.push_back(pos.key);
  }
  seed_key_history(game, pos.key);
  EXPECT_FALSE(is_repetition(pos));
  for (size_t i = 0; i < shuffle.size(); ++i) {
    makeMove(pos, findLegalMove(pos, shuffle[i]));
    push_key(pos.key);
    EXPECT_EQ(is_repetition(pos), i == shuffle.size() - 1) << "after " << shuffle[i];
  }
  // The same line with the root one shuffle later: the start position has occurred twice.
  const std::vector<uint64_t> line = keyHistory().key_history;
  seed_key_history(line, pos.key);
  EXPECT_TRUE(is_repetition(pos));
}

}  // namespace

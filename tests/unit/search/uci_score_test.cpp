// Scores in the UCI protocol's forms: mates in moves, and the way back to this engine's scale.

#include <gtest/gtest.h>

#include "search/search_types.h"
#include "search/uci_score.h"

using namespace talvek::search;

namespace {

TEST(UciScore, MatesAreCountedInMovesSignedForTheWinner) {
  const struct {
    int score;
    const char* text;
  } cases[] = {
      {0, "cp 0"},
      {-45, "cp -45"},
      {MATE_BOUND, "cp 30000"},            // the largest score that is no mate
      {-MATE_BOUND, "cp -30000"},
      {MATE_SCORE - 1, "mate 1"},          // mate with the next move
      {MATE_SCORE - 3, "mate 2"},
      {MATE_SCORE - 4, "mate 2"},          // plies round up to whole moves
      {-(MATE_SCORE - 2), "mate -1"},      // mated after the reply
      {-(MATE_SCORE - 1), "mate -1"},
      {-(MATE_SCORE - 4), "mate -2"},
      {-MATE_SCORE, "mate 0"},             // mated now
      {MATE_BOUND + 1, "mate 500"},
  };
  for (const auto& c : cases) EXPECT_EQ(uciScore(c.score), c.text) << c.score;
}

TEST(UciScore, BothFormsReadBackOntoThisEnginesScale) {
  const struct {
    const char* kind;
    const char* number;
    std::optional<int> score;
  } cases[] = {
      {"cp", "25", 25},
      {"cp", "-300", -300},
      {"mate", "1", MATE_SCORE - 1},
      {"mate", "2", MATE_SCORE - 3},
      {"mate", "-1", -(MATE_SCORE - 2)},
      {"mate", "0", -MATE_SCORE},
      // Longer mates than the scale holds still read as mates.
      {"mate", "100000", MATE_SCORE - 997},
      {"mate", "-2147483648", -(MATE_SCORE - 998)},
      {"cp", "30999", MATE_SCORE - 1},        // the mate older builds printed in centipawns
      {"cp", "99999", MATE_SCORE},
      {"cp", "-99999", -MATE_SCORE},
      {"cp", "", std::nullopt},
      {"cp", "12x", std::nullopt},
      {"cp", "+5", std::nullopt},
      {"mate", "99999999999", std::nullopt},
      {"mated", "1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(scoreFromUci(c.kind, c.number), c.score) << c.kind << ' ' << c.number;
  for (int score : {MATE_SCORE - 1, MATE_SCORE - 5, -(MATE_SCORE - 2), -(MATE_SCORE - 8), 17}) {
    const std::string text = uciScore(score);
    EXPECT_EQ(scoreFromUci(text.substr(0, text.find(' ')), text.substr(text.find(' ') + 1)), score)
        << text;
  }
}

}  // namespace

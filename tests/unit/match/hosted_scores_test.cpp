// What a hosted game reads of the engines' scores, and when both scores decide the game.

#include <gtest/gtest.h>

#include "match/hosted_game.h"
#include "search/search_types.h"

using namespace talvek::match;
using namespace talvek::search;

namespace {

// Feeds raw engine lines to infoLineScore. Mates are counted in plies: mate 2 is 2*2-1 = 3 plies,
// so MATE_SCORE - 3, and mate -1 is two plies with the other side winning, so -(MATE_SCORE - 2).
// Bounds, second variations and malformed fields must give no score.
TEST(HostedScores, OnlyTheFirstVariationsExactScoreCounts) {
  const struct {
    const char* line;
    // Optional, because a line without a score must stay distinct from a real score of 0.
    std::optional<int> score;
  } cases[] = {
      {"info depth 12 seldepth 18 score cp 34 nodes 1000 pv e2e4 e7e5", 34},
      {"info depth 9 seldepth 4 multipv 1 score mate 2 nodes 505 pv a1a7 h8g8 b2b8", MATE_SCORE - 3},
      {"info depth 1 score mate -1 nodes 18 time 2 pv h8g8 b2b8", -(MATE_SCORE - 2)},
      {"info depth 3 score cp 30997 nodes 10 pv a1a7", MATE_SCORE - 3},  // older builds' mate
      {"info depth 20 score cp 15 upperbound nodes 99", std::nullopt},
      {"info depth 20 score cp 15 lowerbound", std::nullopt},
      {"info depth 20 multipv 2 score cp 5 pv d2d4", std::nullopt},
      {"info depth 20 multipv score cp 5", std::nullopt},
      {"info string score cp 500", std::nullopt},
      {"info depth 5 currmove e2e4 currmovenumber 1", std::nullopt},
      {"info depth 5 score", std::nullopt},
      {"info depth 5 score cp x", std::nullopt},
      {"info depth 5 score draw 0", std::nullopt},
      {"bestmove e2e4", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(infoLineScore(c.line), c.score) << c.line;
}

// A win needs both scores on the same side and both at the margin or beyond: with 400, the pair
// 400 and 450 wins, while 399 and 800 does not. One absent score gives 0, however high the other
// is.
TEST(HostedScores, BothEnginesMustCallTheSameSideWon) {
  const int mateForWhite = MATE_SCORE - 3, mateForBlack = -(MATE_SCORE - 2);
  const struct {
    std::optional<int> white, black;  // each engine's score, turned to White's side
    int margin;
    // +1 is a win for White, -1 a win for Black and 0 no verdict.
    int verdict;
  } cases[] = {
      {mateForWhite, mateForWhite, SCORE_MARGIN_MATE, +1},
      {mateForBlack, mateForBlack, SCORE_MARGIN_MATE, -1},
      {mateForWhite, 2000, SCORE_MARGIN_MATE, 0},    // only mates count
      {mateForWhite, mateForBlack, SCORE_MARGIN_MATE, 0},
      {mateForWhite, std::nullopt, SCORE_MARGIN_MATE, 0},
      {std::nullopt, mateForWhite, 400, 0},
      {400, 450, 400, +1},                           // the margin itself is enough
      {-400, -9000, 400, -1},
      {399, 800, 400, 0},
      {mateForBlack, -400, 400, -1},                 // a mate counts beyond every margin
      {mateForWhite, mateForWhite, 0, 0},            // the rule is off
  };
  // The -1 stands for a missing score in the failure text alone; scoreVerdict gets the optionals
  // themselves.
  for (const auto& c : cases)
    EXPECT_EQ(scoreVerdict(c.white, c.black, c.margin), c.verdict)
        << c.white.value_or(-1) << ' ' << c.black.value_or(-1) << ' ' << c.margin;
}

TEST(HostedScores, MarginIsCentipawnsOrMate) {
  const struct {
    const char* text;
    bool read;
    int margin;
  } cases[] = {
      {"mate", true, SCORE_MARGIN_MATE}, {"1", true, 1},    {"30000", true, 30000},
      {"0", false, 0},                   {"-5", false, 0},  {"30001", false, 0},
      {"500cp", false, 0},               {"", false, 0},    {"Mate", false, 0},
  };
  for (const auto& c : cases) {
    // Fresh rules for each case, so a margin read from an earlier text cannot carry over. A
    // rejected text must return false and leave the margin at 0.
    HostedGameRules rules;
    EXPECT_EQ(parseScoreMargin(c.text, rules), c.read) << c.text;
    EXPECT_EQ(rules.scoreMargin, c.margin) << c.text;
  }
}

}  // namespace

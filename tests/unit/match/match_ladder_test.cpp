// The match ladder: which levels it plays for a run of results, where it stops, and the
// report's Elo estimate and outcome lines.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

#include "match/match_ladder.h"

using namespace talvek::match;

namespace {

using Level = std::pair<int, int>;  // opponent Elo, opponent ms

// Plays the match ladder with invented scores in place of games and checks the levels it visits
// and the report it prints. start_ladder gives the first level, record_level takes a score and
// moves the state to the next one, and ladder_continues says whether to go on. The ladder moves
// along two axes, opponent Elo first and opponent time once the Elo floor is reached. The report
// is checked by searching for whole lines in its text, and the Elo estimate is compared with the
// logistic formula.
struct LadderRun {
  std::vector<Level> levels;
  LadderState state;
};

// Plays the ladder with the score each level gets from `scoreOf`.
LadderRun runLadder(const MatchConfig& config, const std::function<double(const Level&)>& scoreOf) {
  LadderRun run{{}, start_ladder(config)};
  while (ladder_continues(run.state, config)) {
    // Copied before record_level runs, because that call already moves the state to the next
    // level.
    const Level level{run.state.elo, run.state.opponentMs};
    run.levels.push_back(level);
    record_level(run.state, config, scoreOf(level));
  }
  return run;
}

// Fields not set here keep their MatchConfig defaults. The tests rely on a step of 50, 4 games per
// level and an opponent time that is free to change.
MatchConfig ladderConfig(int startElo, int maxElo, int ourMs) {
  MatchConfig config;
  config.startElo = startElo;
  config.maxElo = maxElo;
  config.ourMs = ourMs;
  return config;
}

std::string report(const MatchConfig& config, const LadderState& state, const MatchTotals& totals) {
  std::ostringstream out;
  // The fixed 2.0 minutes make the printed rate half the number of games.
  print_match_report(out, config, state, totals, 2.0);
  return out.str();
}

// Searches for a part, so a test does not depend on the rest of the report.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(MatchLadder, AscendingLadderPlaysEveryEloWhateverTheResults) {
  MatchConfig config = ladderConfig(2300, 2450, 1000);
  config.up = true;
  int played = 0;
  // Alternates win and loss, starting with a win. The counter is captured by reference so that it
  // survives from call to call. Without `up` the first loss would turn the ladder back.
  const LadderRun run = runLadder(config, [&](const Level&) { return played++ % 2 ? 0.0 : 1.0; });
  EXPECT_EQ(run.levels, (std::vector<Level>{{2300, 1000}, {2350, 1000}, {2400, 1000}, {2450, 1000}}));
  EXPECT_EQ(run.state.levels, 4);

  // The level limit cuts the climb short although the maximum Elo is not reached.
  config.maxLevels = 2;
  EXPECT_EQ(runLadder(config, [](const Level&) { return 1.0; }).levels.size(), 2u);
}

TEST(MatchLadder, WinningClimbsTheEloAxisWithTheSameTime) {
  const MatchConfig config = ladderConfig(2300, 2800, 1000);
  LadderState state = start_ladder(config);
  EXPECT_EQ(Level(state.elo, state.opponentMs), Level(2300, 1000));
  record_level(state, config, 1.0);
  EXPECT_EQ(Level(state.elo, state.opponentMs), Level(2350, 1000));
  EXPECT_FALSE(state.done);

  // Winning everything stops at the maximum Elo, which is played once.
  const LadderRun run = runLadder(ladderConfig(2650, 2800, 1000), [](const Level&) { return 1.0; });
  // Once 2800 is won there is no higher level, and the ladder ends instead of repeating it.
  EXPECT_EQ(run.levels, (std::vector<Level>{{2650, 1000}, {2700, 1000}, {2750, 1000}, {2800, 1000}}));
  EXPECT_TRUE(contains(report(config, run.state, {}),
                       " Talvek beat every reference (up to SF Elo 2800 with 1000 ms/move)\n"));
}

TEST(MatchLadder, LosingWalksDownToTheFloorThenHalvesTheOpponentTime) {
  const MatchConfig config = ladderConfig(1400, 2800, 1000);
  const LadderRun run = runLadder(config, [](const Level&) { return 0.0; });
  // The step after 1350 would be 1300, so it is cut to the floor of 1320. From there the time is
  // halved in whole milliseconds: 125 gives 62, 62 gives 31, and 15 is raised to the lower limit
  // of 30. Losing at that limit ends the run.
  EXPECT_EQ(run.levels, (std::vector<Level>{{1400, 1000},
                                            {1350, 1000},
                                            {1320, 1000},
                                            {1320, 500},
                                            {1320, 250},
                                            {1320, 125},
                                            {1320, 62},
                                            {1320, 31},
                                            {1320, 30}}));
  EXPECT_EQ(run.state.lastLost, 1320);
  EXPECT_EQ(run.state.lostMs, 30);
  // Nine levels of 4 lost games make the 36 losses and 36 games.
  const std::string text = report(config, run.state, {0, 0, 36, 36, 0});
  EXPECT_TRUE(contains(text,
                       " Talvek is weaker than the weakest reference: SF Elo 1320 with 30 ms/move\n"
                       "  (opponent time axis exhausted at 30 ms - a weaker opponent engine would be\n"
                       "  needed to measure further down)\n"))
      << text;
  // The printed range is the configured start and maximum, not the 1320 that the run went down to.
  EXPECT_TRUE(contains(text, " (9 levels, step 50, 4 games per level, opponent Elo range 1400..2800)\n"));

  // With the opponent's time fixed the floor ends the ladder at once, without the note.
  MatchConfig fixed = config;
  fixed.startElo = 1320;
  // Setting the opponent's time removes the time axis, so one loss at the Elo floor leaves nowhere
  // to go.
  fixed.opponentMs = 200;
  const LadderRun fixedRun = runLadder(fixed, [](const Level&) { return 0.0; });
  EXPECT_EQ(fixedRun.levels, (std::vector<Level>{{1320, 200}}));
  EXPECT_FALSE(contains(report(fixed, fixedRun.state, {}), "time axis exhausted"));
}

TEST(MatchLadder, AnEvenScoreCountsAsAWin) {
  const MatchConfig config = ladderConfig(2300, 2800, 1000);
  LadderState state = start_ladder(config);
  // Exactly half the points is enough to count as won, so the ladder climbs from 2300 to 2350.
  record_level(state, config, 0.5);
  EXPECT_TRUE(state.wonAny);
  EXPECT_FALSE(state.lostAny);
  EXPECT_EQ(state.elo, 2350);
  // 0.375 is 1.5 points out of 4, below half, so the level is lost and the ladder steps back down.
  record_level(state, config, 0.375);
  EXPECT_TRUE(state.lostAny);
  EXPECT_EQ(state.elo, 2300);
}

TEST(MatchLadder, SpotFoundWhenOneEloIsWonAndLostAtNearbyTimes) {
  // The reference is beaten at 1320 only with half our time: lost at 1000 ms, won at 500 ms.
  const MatchConfig config = ladderConfig(1320, 2800, 1000);
  const LadderRun run = runLadder(config, [](const Level& l) { return l.second < 1000 ? 1.0 : 0.0; });
  // After the loss at 1000 ms the Elo cannot go lower, so the time is halved. The win at 500 ms is
  // within a factor of 2 of that loss, which settles the spot.
  EXPECT_EQ(run.levels, (std::vector<Level>{{1320, 1000}, {1320, 500}}));
  EXPECT_TRUE(run.state.done);
  EXPECT_TRUE(contains(report(config, run.state, {}),
                       " SPOT: 50 % against SF Elo 1320 with 500 .. 1000 ms/move (we play 1000 ms)\n"));

  // Times more than a factor 2 apart are no spot: the time is raised again first.
  const LadderRun wide = runLadder(config, [](const Level& l) { return l.second <= 62 ? 1.0 : 0.0; });
  // The win at 62 ms faces a loss at 125 ms, and 125 is more than 2 * 62 = 124 because the halving
  // rounded down. One more level at 124 ms is lost and brings the two times within the factor.
  EXPECT_EQ(wide.levels, (std::vector<Level>{
                             {1320, 1000}, {1320, 500}, {1320, 250}, {1320, 125}, {1320, 62}, {1320, 124}}));
  EXPECT_TRUE(contains(report(config, wide.state, {}),
                       " SPOT: 50 % against SF Elo 1320 with 62 .. 124 ms/move (we play 1000 ms)\n"));
}

TEST(MatchLadder, NeighbouringEloLevelsBracketTheSpotWhenLevelsRunOut) {
  MatchConfig config = ladderConfig(2300, 2800, 1000);
  // Winning at 2300 and losing at 2350 sends the ladder back and forth at an unchanged time, so
  // the level limit is what ends this run.
  config.maxLevels = 5;
  const LadderRun run = runLadder(config, [](const Level& l) { return l.first <= 2300 ? 1.0 : 0.0; });
  EXPECT_EQ(run.levels,
            (std::vector<Level>{{2300, 1000}, {2350, 1000}, {2300, 1000}, {2350, 1000}, {2300, 1000}}));
  // With no exact spot found, the report names the won and the lost Elo as the two ends of the
  // range.
  EXPECT_TRUE(contains(report(config, run.state, {}),
                       " SPOT: 50 % lies between SF Elo 2300 and 2350 (we play 1000 ms/move)\n"));
}

TEST(MatchLadder, EloEstimateFollowsTheLogisticCurve) {
  // Known points: 75 % is about +191 Elo, 36 % about -100, and the curve is odd around 50 %.
  EXPECT_NEAR(elo_estimate(0.75, 40).elo, 190.8, 0.1);
  EXPECT_NEAR(elo_estimate(0.36, 40).elo, -100.0, 0.5);
  // The estimate is 400 * log10(s / (1 - s)), so swapping s and 1 - s flips only the sign.
  EXPECT_DOUBLE_EQ(elo_estimate(0.2, 10).elo, -elo_estimate(0.8, 10).elo);
  // The margin is 1.96 standard errors of the score, carried over by the curve's slope.
  const double s = 0.6;
  // The derivative of that curve at s, which turns an error in score into one in Elo. At 0.6 it is
  // about 724, so 100 games give a margin of about 1.96 * 0.049 * 724 = 69.5 Elo.
  const double slope = 400 / std::log(10.0) / (s * (1 - s));
  EXPECT_NEAR(elo_estimate(s, 100).margin, 1.96 * std::sqrt(s * (1 - s) / 100) * slope, 1e-9);
  // The error shrinks with the square root of the games, so four times as many halve it.
  EXPECT_NEAR(elo_estimate(s, 400).margin * 2, elo_estimate(s, 100).margin, 1e-9);
}

TEST(MatchLadder, ReportPrintsZeroEloWithoutMarginForAllOrNothing) {
  const MatchConfig config = ladderConfig(2300, 2800, 1000);
  // Scores of 0 and 100 % have no finite value on the logistic curve, so the report prints zeros
  // for them. The first four totals are wins, draws, losses and games.
  const struct {
    MatchTotals totals;
    const char* overall;
    const char* verdict;
  } cases[] = {
      {{4, 0, 0, 4, 0},
       " overall: +4 =0 -0   4 games   score 100.0 %\n",
       " verdict: +0 Elo vs 50 % (95 % confidence +/- 0)   in 2.0 min   (2.0 games/min)\n"},
      {{0, 0, 8, 8, 0},
       " overall: +0 =0 -8   8 games   score 0.0 %\n",
       " verdict: +0 Elo vs 50 % (95 % confidence +/- 0)   in 2.0 min   (4.0 games/min)\n"},
      // An even score is +0, never -0; its margin is 2 * 1.96 * 400 / ln 10 / sqrt(games).
      {{1, 2, 1, 4, 0},
       " overall: +1 =2 -1   4 games   score 50.0 %\n",
       " verdict: +0 Elo vs 50 % (95 % confidence +/- 340)   in 2.0 min   (2.0 games/min)\n"},
  };
  for (const auto& c : cases) {
    // The ladder state is the same fresh one for each row, so the differences in the text come
    // from the totals alone.
    const std::string text = report(config, start_ladder(config), c.totals);
    EXPECT_TRUE(contains(text, c.overall)) << text;
    EXPECT_TRUE(contains(text, c.verdict)) << text;
  }
  // Nothing played: no verdict and the empty outcome.
  const std::string empty = report(config, start_ladder(config), {});
  // With no games there is no score to judge, so the verdict line is left out rather than printed
  // with zeros.
  EXPECT_FALSE(contains(empty, "verdict"));
  EXPECT_TRUE(contains(empty, " no level was played\n"));
}

}  // namespace

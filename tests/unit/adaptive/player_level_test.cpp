// The level Adaptive plays at: reading UCI_Opponent and AdaptiveStrength, and how the level
// moves from its prior toward the player's estimate.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "adaptive/adaptive_mode.h"
#include "adaptive/performance_tracker.h"
#include "adaptive/player_level.h"
#include "bots/elo_label.h"
#include "bots/elo_profile.h"

using namespace talvek::adaptive;
using namespace talvek::bots;

namespace {

GameEstimate estimateOf(double elo, double sigma) {
  GameEstimate e;
  e.estimate = elo;
  e.sampling_sigma = sigma;
  e.sigma = std::sqrt(sigma * sigma + 400.0 * 400.0);  // a residual the target must ignore
  e.low = elo - 1.645 * sigma;
  e.high = elo + 1.645 * sigma;
  e.moves = 20;
  return e;
}

// A label map whose last row is 2332 and a fresh game; the scope's end takes both away again.
struct MapEndingAt2332 {
  MapEndingAt2332() {
    LabelMap map;
    map.points = {{1000, 800}, {2332, 2925}};
    setLabelMap(map);
    reset_player_level();
    reset_tracker();
  }
  ~MapEndingAt2332() {
    setLabelMap({});
    set_stated_opponent_elo(std::nullopt);
    reset_player_level();
    reset_tracker();
  }
};

}  // namespace

TEST(PlayerLevel, ReadsWellFormedOpponents) {
  const struct {
    const char* value;
    const char* title;
    std::optional<int> elo;
    bool computer;
    const char* name;
  } cases[] = {
      {"GM 2700 human Magnus Carlsen", "GM", 2700, false, "Magnus Carlsen"},
      {"none 1400 computer sf1350", "none", 1400, true, "sf1350"},
      {"WIM none human Anna", "WIM", std::nullopt, false, "Anna"},
      {"IM 0 computer x", "IM", 0, true, "x"},
      {"FM 4000 human a  b   c", "FM", 4000, false, "a  b   c"},
      {"WGM 1850 human Jo", "WGM", 1850, false, "Jo"},
  };
  for (const auto& c : cases) {
    Opponent opponent;
    std::string error;
    ASSERT_TRUE(parse_uci_opponent(c.value, opponent, error)) << c.value << ": " << error;
    EXPECT_EQ(opponent.title, c.title) << c.value;
    EXPECT_EQ(opponent.elo, c.elo) << c.value;
    EXPECT_EQ(opponent.computer, c.computer) << c.value;
    EXPECT_EQ(opponent.name, c.name) << c.value;
  }
}

TEST(PlayerLevel, RefusesMalformedOpponentsWithTheReason) {
  const struct {
    const char* value;
    const char* error;
  } cases[] = {
      {"", "title '' is not GM, IM, FM, WGM, WIM or none"},
      {"gm 2700 human A", "title 'gm' is not GM, IM, FM, WGM, WIM or none"},
      {"CM 2200 human A", "title 'CM' is not GM, IM, FM, WGM, WIM or none"},
      {"GM", "elo '' is not a whole number from 0 to 4000 or none"},
      {"GM -5 human A", "elo '-5' is not a whole number from 0 to 4000 or none"},
      {"GM 4001 human A", "elo '4001' is not a whole number from 0 to 4000 or none"},
      {"GM 99999 human A", "elo '99999' is not a whole number from 0 to 4000 or none"},
      {"GM 1500.5 human A", "elo '1500.5' is not a whole number from 0 to 4000 or none"},
      {"GM 15OO human A", "elo '15OO' is not a whole number from 0 to 4000 or none"},
      {"GM 1500 robot A", "'robot' is not computer or human"},
      {"GM 1500 human", "no name"},
      {"GM 1500 human   ", "no name"},
      {"none none", "'' is not computer or human"},
  };
  for (const auto& c : cases) {
    Opponent opponent;
    opponent.name = "kept";
    std::string error;
    EXPECT_FALSE(parse_uci_opponent(c.value, opponent, error)) << c.value;
    EXPECT_EQ(error, c.error) << c.value;
    EXPECT_EQ(opponent.name, "kept") << "a refused value changes nothing";
  }
}

TEST(PlayerLevel, AdaptiveStrengthWords) {
  AdaptiveStrength strength = AdaptiveStrength::Full;
  EXPECT_TRUE(parse_adaptive_strength("player", strength));
  EXPECT_EQ(strength, AdaptiveStrength::Player);
  EXPECT_TRUE(parse_adaptive_strength("full", strength));
  EXPECT_EQ(strength, AdaptiveStrength::Full);
  for (const char* bad : {"", "Player", "FULL", "weak", "player "})
    EXPECT_FALSE(parse_adaptive_strength(bad, strength)) << bad;
  EXPECT_EQ(strength, AdaptiveStrength::Full);
  EXPECT_STREQ(adaptive_strength_name(AdaptiveStrength::Player), "player");
  EXPECT_STREQ(adaptive_strength_name(AdaptiveStrength::Full), "full");
}

TEST(PlayerLevel, TheTargetWeighsPriorAndEstimateByTheirCertainty) {
  EXPECT_DOUBLE_EQ(target_level(1500, 400, std::nullopt), 1500);
  // Equal certainty: halfway.
  EXPECT_DOUBLE_EQ(target_level(1500, 300, estimateOf(2100, 300)), 1800);
  // An estimate twice as sure (sigma half): weight four to one.
  EXPECT_DOUBLE_EQ(target_level(1500, 400, estimateOf(2000, 200)), 1900);
  // A vague estimate hardly moves a stated rating; a firm one overrides the neutral start.
  EXPECT_LT(target_level(1400, STATED_PRIOR_SIGMA, estimateOf(2400, 2000)), 1420);
  EXPECT_GT(target_level(NEUTRAL_PRIOR_ELO, NEUTRAL_PRIOR_SIGMA, estimateOf(2400, 150)), 2280);
}

TEST(PlayerLevel, OneStepAtATime) {
  const struct {
    double level, target, expected;
  } cases[] = {{1500, 2400, 1550}, {1500, 1520, 1520}, {1500, 900, 1450}, {1500, 1500, 1500},
               {1500, 1450, 1450}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(step_toward(c.level, c.target, 50), c.expected) << c.target;
  // One wild estimate among firm ones cannot move the level by more than one step.
  double level = 1500;
  for (int move = 0; move < 30; ++move)
    level = step_toward(level, target_level(1500, 400, estimateOf(move == 20 ? 2800 : 1600, 150)),
                        LEVEL_STEP);
  EXPECT_NEAR(level, target_level(1500, 400, estimateOf(1600, 150)), LEVEL_STEP + 1e-9);
}

TEST(PlayerLevel, TheBalanceShiftsTheTargetByThePlayersStanding) {
  // Elo per rated move of a player who stands `standing` cp after it (20 a 100 cp beyond 50).
  const struct {
    double standing, shift;
  } cases[] = {{0, 0},    {50, 0},    {-50, 0},       {100, 10}, {-150, -20},
               {400, 70}, {2000, 70}, {-30000, -70},  {49.5, 0}, {60, 2}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(balance_shift(c.standing), c.shift) << c.standing;
}

TEST(PlayerLevel, TheBalanceWaitsWhileTheGameIsOnItsWayBackAndClimbsInALevelGame) {
  // The player's standings after their rated moves and the level played; the shift for the
  // last of them.
  const struct {
    std::vector<double> standings;
    double level, shift;
    double estimate = std::numeric_limits<double>::infinity();
  } cases[] = {
      {{300}, 1500, 50},                    // too few moves to see a trend
      {{300, 300, 300, 300}, 1500, 50},     // a lasting edge
      {{100, 200, 300, 400}, 2000, 70},     // a growing one
      {{400, 350, 300, 260}, 1500, 0},      // shrinking by more than 50 over three moves
      {{400, 380, 370, 360}, 1500, 62},     // shrinking by less
      {{-400, -300, -200, -150}, 1500, 0},  // a deficit the player is winning back
      {{-100, -200, -300, -400}, 2000, -70},
      {{300, 100, 0, -200}, 1500, -30},     // the edge changed hands: the new one counts
      // A level game: from 1600 up the level climbs, below it nothing.
      {{0}, 1600, CLIMB_GAIN},
      {{-50}, 2500, CLIMB_GAIN},
      {{300, 200, 100, 50}, 1700, CLIMB_GAIN},  // also when the game has come back
      {{20}, 1599, 0},
      // Once a player who reads below 1800 stood 150 behind, a level game no longer lifts the
      // level; one who reads 1800 or more (or has no reading yet) keeps the climb.
      {{-150, -40, 0}, 2000, 0, 1799},
      {{-149, -40, 0}, 2000, CLIMB_GAIN, 1500},
      {{300, -300, -100, 10}, 2000, 0, 1200},
      {{-150, -40, 0}, 2000, CLIMB_GAIN, 1800},
      {{60}, 1600, 2},                      // beyond the dead zone the standing counts
  };
  for (const auto& c : cases) {
    std::vector<RatedMove> rated;
    for (double s : c.standings) rated.push_back({0, 0, s});
    EXPECT_DOUBLE_EQ(balance_shift_at(rated, rated.size() - 1, c.level, c.estimate), c.shift)
        << c.standings.back() << " at " << c.level;
  }
}

TEST(PlayerLevel, TheEdgeAnswersAtOnceAndGoesWithTheLead) {
  // Elo for a player who stands `standing` cp after their latest move (1 a cp beyond 50) and
  // whose moves read `estimate`.
  constexpr double none = std::numeric_limits<double>::infinity();
  const struct {
    double standing, estimate, shift;
  } cases[] = {{0, none, 0}, {50, 1500, 0}, {-50, 1500, 0}, {100, 1500, 50}, {400, none, 350},
               {30000, 2000, 350},
               // an engine that stands better lowers the level (half an Elo a cp) only from
               // 300 cp up, and only for a player who reads below 1800
               {-300, 1500, 0}, {-400, 1500, -50}, {-30000, 1799, -200}, {-400, 1800, 0},
               {-30000, none, 0}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(edge_shift(c.standing, c.estimate), c.shift) << c.standing;
}

TEST(PlayerLevel, TheEnginesEdgeFollowsThePlayersReading) {
  const auto edgeAfter = [](double value) {
    reset_player_level();
    reset_tracker();
    set_stated_opponent_elo(1500);
    std::ostringstream out;
    follow_player(1, 0, out);
    // Three counted moves of the given value, the last leaving the engine 500 cp ahead.
    for (double played : {0.0, 0.0, -500.0})
      performance_tracker().rated[1].push_back({0, value, played});
    const std::optional<GameEstimate> estimate = performance_tracker().estimate(1);
    follow_player(1, 2, out);
    const double edge = player_level().edge;
    reset_player_level();
    reset_tracker();
    set_stated_opponent_elo(std::nullopt);
    return std::pair{estimate ? estimate->estimate : 0.0, edge};
  };
  const auto [weakReading, weakEdge] = edgeAfter(300);
  ASSERT_LT(weakReading, CLIMB_END_ESTIMATE);
  EXPECT_DOUBLE_EQ(weakEdge, -100);
  const auto [strongReading, strongEdge] = edgeAfter(0);
  ASSERT_GE(strongReading, CLIMB_END_ESTIMATE);
  EXPECT_DOUBLE_EQ(strongEdge, 0);
}

TEST(PlayerLevel, TheBalanceGrowsWhileTheLevelKeepsUpAndStaysTheEdgeGoes) {
  reset_player_level();
  reset_tracker();
  set_stated_opponent_elo(1500);
  std::vector<RatedMove>& black = performance_tracker().rated[1];
  std::ostringstream out;
  const auto after = [&](int64_t ply, std::vector<double> standings) {
    // Best scores beyond any counted range leave the estimate out: the prior alone is the target.
    for (double s : standings) black.push_back({1000, 0, s});
    follow_player(1, ply, out);
    return std::vector<double>{player_level().balance, player_level().edge, player_level().level};
  };
  using V = std::vector<double>;
  EXPECT_EQ(after(0, {}), (V{0, 0, 1500}));
  // Black stands 100 cp better after each of two moves while the level is at its target:
  // 10 each into the balance, 50 of edge.
  EXPECT_EQ(after(2, {100, 100}), (V{20, 50, 1570}));
  // The same position searched again takes nothing twice.
  EXPECT_EQ(after(2, {}), (V{20, 50, 1570}));
  // A large edge moves the target further than one step: until the level has caught up,
  // nothing more goes into the balance.
  EXPECT_EQ(after(4, {400, 400}), (V{20, 350, 1670}));
  EXPECT_EQ(after(6, {400}), (V{20, 350, 1770}));
  EXPECT_EQ(after(8, {400}), (V{20, 350, 1870}));
  EXPECT_EQ(after(10, {400}), (V{90, 350, 1940}));
  // Once the game is level again the edge is gone and the balance stays.
  EXPECT_EQ(after(12, {0}), (V{90, 0, 1840}));
  // A new game starts afresh.
  reset_player_level();
  reset_tracker();
  EXPECT_EQ(after(0, {}), (V{0, 0, 1500}));
  reset_tracker();
  set_stated_opponent_elo(std::nullopt);
}

TEST(PlayerLevel, TheBalanceGoesNoLowerThanItsFloor) {
  reset_player_level();
  reset_tracker();
  set_stated_opponent_elo(1500);
  std::vector<RatedMove>& black = performance_tracker().rated[1];
  std::ostringstream out;
  // The engine stands 400 cp better after every move of the player: 70 a move into the
  // balance, the level keeping up, until the floor.
  for (int64_t ply = 0; ply <= 40; ply += 2) {
    black.push_back({1000, 0, -400});
    follow_player(1, ply, out);
  }
  EXPECT_DOUBLE_EQ(player_level().balance, BALANCE_MIN);
  EXPECT_DOUBLE_EQ(player_level().level, 1500 + BALANCE_MIN);
  set_stated_opponent_elo(std::nullopt);
  reset_player_level();
  reset_tracker();
}

TEST(PlayerLevel, PastTheLabelMapTheLevelPlaysFullStrength) {
  LabelMap map;
  map.points = {{1000, 800}, {2332, 2925}};
  setLabelMap(map);
  std::ostringstream out;
  const auto levelFrom = [&](int stated) {
    reset_player_level();
    reset_tracker();
    set_stated_opponent_elo(stated);
    follow_player(1, 0, out);
    return std::pair{player_level().internal, player_level().full_strength};
  };
  // The map's last row plays its level; one point past it, full strength, which the balance
  // cannot raise further: the level then plays its own move everywhere.
  EXPECT_EQ(levelFrom(2332), (std::pair{2925.0, false}));
  EXPECT_EQ(levelFrom(2333), (std::pair{double(INTERNAL_ELO_MAX), true}));
  EXPECT_EQ(adaptive_line_count(), 1) << "full strength searches the one line it plays";
  set_adaptive_strength(AdaptiveStrength::Full);
  EXPECT_EQ(adaptive_line_count(), 5) << "the chooser alone decides at AdaptiveStrength full";
  set_adaptive_strength(AdaptiveStrength::Player);
  EXPECT_EQ(levelFrom(1000), (std::pair{800.0, false}));
  EXPECT_EQ(adaptive_line_count(), 5);
  setLabelMap({});
  // Without a map a label is the internal level itself, and only the top is full strength.
  EXPECT_EQ(levelFrom(2333), (std::pair{2333.0, false}));
  EXPECT_EQ(levelFrom(3100), (std::pair{double(INTERNAL_ELO_MAX), true}));
  set_stated_opponent_elo(std::nullopt);
  reset_player_level();
  reset_tracker();
}

TEST(PlayerLevel, FullStrengthHoldsUntilTheTargetFallsWellBelowTheMapsEnd) {
  const MapEndingAt2332 map;
  std::ostringstream out;
  // No rated move: the stated rating alone is the target.
  const auto levelAfter = [&](int64_t ply, int stated) {
    set_stated_opponent_elo(stated);
    follow_player(1, ply, out);
    return std::pair{player_level().level, player_level().full_strength};
  };
  EXPECT_EQ(levelAfter(0, 2400), (std::pair{2400.0, true}));
  // A target less than FULL_STRENGTH_HOLD below the map's end keeps full strength where it is...
  EXPECT_EQ(levelAfter(2, 2333 - int(FULL_STRENGTH_HOLD)), (std::pair{2400.0, true}));
  // ...one that far below lets it go, a step at a time.
  EXPECT_EQ(levelAfter(4, 2332 - int(FULL_STRENGTH_HOLD)), (std::pair{2300.0, false}));
  // Below full strength nothing holds.
  EXPECT_EQ(levelAfter(6, 2100), (std::pair{2200.0, false}));
  EXPECT_EQ(levelAfter(8, 2500), (std::pair{2300.0, false}));
}

TEST(PlayerLevel, FullStrengthHoldsOnlyForAPlayerWhoReadsStrong) {
  const MapEndingAt2332 map;
  const double nearEnd = 2333 - FULL_STRENGTH_HOLD;  // the lowest target that still holds
  const struct {
    bool fullStrength;
    double target;
    std::optional<GameEstimate> estimate;
    bool holds;
  } cases[] = {
      {true, nearEnd, std::nullopt, true},
      {true, nearEnd, estimateOf(CLIMB_END_ESTIMATE, 50), true},
      {true, nearEnd, estimateOf(CLIMB_END_ESTIMATE - 1, 50), false},
      {true, nearEnd - 1, std::nullopt, false},
      {false, 2500, std::nullopt, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(full_strength_holds(c.fullStrength, c.target, c.estimate), c.holds)
        << c.fullStrength << ' ' << c.target << ' '
        << (c.estimate ? c.estimate->estimate : -1);
}

TEST(PlayerLevel, TheReadingTakesOffTheConcessionsOnlyWhereTheLevelPlayedBelowFullStrength) {
  const MapEndingAt2332 map;
  EXPECT_DOUBLE_EQ(reading_balance(player_level()), -READING_CONCESSIONS) << "before any level";
  std::ostringstream out;
  const auto readingAfter = [&](int64_t ply, int stated) {
    set_stated_opponent_elo(stated);
    follow_player(1, ply, out);
    return reading_balance(player_level());
  };
  EXPECT_DOUBLE_EQ(readingAfter(0, 2400), 0);  // full strength concedes nothing
  EXPECT_DOUBLE_EQ(readingAfter(0, 2400), 0);  // the same move searched again counts once
  EXPECT_DOUBLE_EQ(readingAfter(2, 1000), -READING_CONCESSIONS / 2);
  for (int64_t ply = 4; ply <= 10; ply += 2) readingAfter(ply, 1000);
  // Six levels below full strength in a row: all of the concessions.
  EXPECT_DOUBLE_EQ(readingAfter(12, 1000), -READING_CONCESSIONS);
}

TEST(PlayerLevel, TheReadingsRangeAddsTheBalancesSpreadInQuadrature) {
  // Half widths z * sigma become z * sqrt(sigma^2 + READING_SPREAD^2).
  const struct {
    double sigma, zscore, half;
  } cases[] = {{0, 1.5, 1.5 * READING_SPREAD},
               {READING_SPREAD, 2, 2 * std::sqrt(2.0) * READING_SPREAD},
               {3 * READING_SPREAD, 1, std::sqrt(10.0) * READING_SPREAD},
               {400, 0, 0}};
  for (const auto& c : cases)
    EXPECT_NEAR(c.zscore * c.sigma + reading_spread(c.sigma, c.zscore), c.half, 1e-9) << c.sigma;
}

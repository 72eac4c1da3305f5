// The level Adaptive plays at: the pure step from prior and estimate toward the target, the
// balance and the edges that the board adds for every player, full strength past the label
// map, and the level as the engine applies it around a search.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "adaptive/adaptive_mode.h"
#include "adaptive/opponent.h"
#include "adaptive/performance_tracker.h"
#include "adaptive/player_level.h"
#include "bots/elo_label.h"
#include "bots/elo_profile.h"

using namespace talvek::adaptive;
using namespace talvek::bots;

namespace {

const AdaptiveParams P;  // the built-in form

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

// A game in mid-flight at `level`, the level caught up with its target.
LevelState playingAt(double level) {
  LevelState s;
  s.started = true;
  s.level = level;
  s.ply = 0;
  return s;
}

LevelInput inputFor(double prior, std::vector<double> standings, int64_t ply,
                    std::optional<GameEstimate> estimate = std::nullopt) {
  LevelInput in;
  in.prior = prior;
  in.priorSigma = P.neutralPriorSigma;
  in.estimate = estimate;
  in.standings = std::move(standings);
  in.ply = ply;
  in.lastMeasuredLabel = 2332;
  return in;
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

TEST(PlayerLevel, TheAnchorWeighsPriorAndEstimateByTheirCertainty) {
  EXPECT_DOUBLE_EQ(targetLevel(1500, 400, std::nullopt), 1500);
  // Equal certainty: halfway.
  EXPECT_DOUBLE_EQ(targetLevel(1500, 300, estimateOf(2100, 300)), 1800);
  // An estimate twice as sure (sigma half): weight four to one.
  EXPECT_DOUBLE_EQ(targetLevel(1500, 400, estimateOf(2000, 200)), 1900);
  // A vague estimate hardly moves a stated rating; a firm one overrides the neutral start.
  EXPECT_LT(targetLevel(1400, P.statedPriorSigma, estimateOf(2400, 2000)), 1420);
  EXPECT_GT(targetLevel(P.neutralPrior, P.neutralPriorSigma, estimateOf(2400, 150)), 2280);
}

TEST(PlayerLevel, TheFirstMoveStartsAtThePriorAndEachLaterOneStepsAtMostOneStep) {
  LevelStep step = nextLevel({}, inputFor(1500, {}, 0, estimateOf(2400, 50)), P);
  EXPECT_EQ(step.terms.rule, LevelRule::Start);
  EXPECT_DOUBLE_EQ(step.state.level, 1500);
  // One wild estimate among firm ones cannot move the level by more than one step.
  for (int64_t ply = 2; ply <= 60; ply += 2) {
    const double before = step.state.level;
    step = nextLevel(step.state, inputFor(1500, {}, ply, estimateOf(ply == 40 ? 2800 : 1600, 150)), P);
    EXPECT_EQ(step.terms.rule, LevelRule::Follow);
    EXPECT_LE(std::abs(step.state.level - before), P.levelStep + 1e-9);
  }
  EXPECT_NEAR(step.state.level, targetLevel(1500, P.neutralPriorSigma, estimateOf(1600, 150)),
              P.levelStep + 1e-9);
  // The same position searched again keeps its level and takes no standing twice.
  const LevelStep again = nextLevel(step.state, inputFor(1500, {}, 60, estimateOf(3000, 10)), P);
  EXPECT_EQ(again.terms.rule, LevelRule::Repeat);
  EXPECT_DOUBLE_EQ(again.state.level, step.state.level);
}

TEST(PlayerLevel, TheBalanceAndTheEdgesFollowThePlayersStanding) {
  // Elo per rated move, 20 a 100 cp: of the player's lead beyond 50 up to 400, of the engine's
  // beyond 300 up to 700 (up to 300 the chooser gives it back). At once for the latest
  // standing, 1 a cp: of the player's lead beyond 50 up to 400, of the engine's beyond 300 up
  // to 700.
  const struct {
    double standing, balance, edge;
  } cases[] = {{0, 0, 0},       {50, 0, 0},          {-50, 0, 0},         {100, 10, 50},
               {-150, 0, 0},    {-300, 0, 0},        {-400, -20, -100},   {400, 70, 350},
               {2000, 70, 350}, {-700, -80, -400},   {-30000, -80, -400}, {49.5, 0, 0},
               {60, 2, 10}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(balanceShift(c.standing, P), c.balance) << c.standing;
    EXPECT_DOUBLE_EQ(edgeShift(c.standing, P), c.edge) << c.standing;
  }
}

TEST(PlayerLevel, TheBalanceWaitsWhileTheGameIsOnItsWayBackAndClimbsInALevelGame) {
  // The player's standings after their rated moves, the level played; the balance the last of
  // them adds.
  const struct {
    std::vector<double> standings;
    double level, change;
  } cases[] = {
      {{300}, 1500, 50},                    // too few moves to see a trend
      {{300, 300, 300, 300}, 1500, 50},     // a lasting edge
      {{100, 200, 300, 400}, 2000, 70},     // a growing one
      {{400, 350, 300, 260}, 1500, 0},      // shrinking by more than 50 over three moves
      {{400, 380, 370, 360}, 1500, 62},     // shrinking by less
      {{-400, -300, -200, -150}, 1500, 0},  // a deficit the player is winning back
      {{-100, -300, -500, -700}, 2000, -80},
      {{-100, -150, -200, -250}, 1500, 0},  // a lead the chooser gives back on its own
      {{300, 100, 0, -400}, 1500, -20},     // the edge changed hands: the new one counts
      // A game the engine has not won: from 1600 up the level climbs, below it nothing.
      {{0}, 1600, P.climbGain},
      {{-50}, 2500, P.climbGain},
      {{-100, -150, -200, -250}, 2000, P.climbGain},
      {{300, 200, 100, 50}, 1700, P.climbGain},  // also when the game has come back
      {{20}, 1599, 0},
      // Once the engine has led by 300, whatever the player's moves read, the climb is over.
      {{-300, -40, 0}, 2000, 0},
      {{-299, -40, 0}, 2000, P.climbGain},
      {{300, -300, -100, 10}, 2000, 0},
      {{60}, 1600, 2},                      // beyond the dead zone the standing counts
  };
  for (const auto& c : cases) {
    LevelState s = playingAt(c.level + edgeShift(c.standings.back(), P));
    s.taken = c.standings.size() - 1;
    for (size_t i = 0; i + 1 < c.standings.size(); ++i)
      s.engineLed = s.engineLed || c.standings[i] <= -P.engineLeadFrom;
    const LevelStep step = nextLevel(s, inputFor(c.level, c.standings, 2), P);
    EXPECT_DOUBLE_EQ(step.terms.balanceChange, c.change)
        << c.standings.back() << " at " << c.level;
    EXPECT_DOUBLE_EQ(step.state.balance, c.change);
    EXPECT_EQ(step.state.taken, c.standings.size());
  }
}

TEST(PlayerLevel, TheGameCorrectsTheLevelWhateverTheEstimateReads) {
  // A shallow full-width search reads far above its strength; a player who blunders often and
  // mildly, far below. Either way a game that runs away brings the level back toward the board
  // (the engine's lead beyond the 300 the chooser gives back on its own).
  const struct {
    double reads, standing;
    bool falls;
  } cases[] = {{2600, -600, true}, {2200, -600, true}, {800, 400, false}, {1300, 250, false}};
  for (const auto& c : cases) {
    LevelStep step = nextLevel({}, inputFor(P.neutralPrior, {}, 0), P);
    std::vector<double> standings;
    // Ten level moves while the estimate firms up, then fifteen in which the game runs away.
    for (int64_t ply = 2; ply <= 50; ply += 2) {
      standings.push_back(ply <= 20 ? 0 : c.standing);
      step = nextLevel(step.state, inputFor(P.neutralPrior, standings, ply, estimateOf(c.reads, 60)), P);
    }
    const double anchor = targetLevel(P.neutralPrior, P.neutralPriorSigma, estimateOf(c.reads, 60));
    if (c.falls)
      EXPECT_LT(step.state.level, anchor - 400) << c.reads;
    else
      EXPECT_GT(step.state.level, anchor + 400) << c.reads;
  }
}

TEST(PlayerLevel, ADecidedLeadOfTheEngineIsGivenBackAtOnce) {
  AdaptiveParams form;  // an engine's edge of 1 a cp beyond 300, up to 700
  form.engineEdgeGain = 1;
  const struct {
    double standing, edge;
  } cases[] = {{-150, 0}, {-300, 0}, {-400, -100}, {-700, -400}, {-5000, -400}, {100, 50}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(edgeShift(c.standing, form), c.edge) << c.standing;
  const auto step = [&](const LevelState& s, std::vector<double> standings) {
    LevelState from = s;
    from.taken = standings.size() - 1;
    return nextLevel(from, inputFor(2000, standings, from.ply + 2), form);
  };
  // The level falls by the whole edge in one move, and is back as soon as the lead is given
  // back; the rest of a target still moves a step at a time.
  LevelStep fell = step(playingAt(2000), {-700});
  EXPECT_DOUBLE_EQ(fell.state.level, 1600);
  EXPECT_DOUBLE_EQ(fell.state.balance, 0) << "the level was not at its target";
  EXPECT_DOUBLE_EQ(step(fell.state, {-700, -250}).state.level, 2000);
  LevelState high = playingAt(2500);
  EXPECT_DOUBLE_EQ(step(high, {-700}).state.level, 2500 - form.levelStep - 400);
  // With the balance at its floor the edge takes the target no lower.
  LevelState floor = playingAt(2000 + form.balanceMin);
  floor.balance = form.balanceMin;
  const LevelStep atFloor = step(floor, {-700});
  EXPECT_DOUBLE_EQ(atFloor.terms.target, 2000 + form.balanceMin);
  EXPECT_DOUBLE_EQ(atFloor.state.level, 2000 + form.balanceMin);
}

TEST(PlayerLevel, TheEstimateLowersTheAnchorOnlyOnceTheEngineHasLedByADecidedMargin) {
  // Prior 2000; the estimate, firm, reads 1200 or 2600.
  const auto anchorAfter = [](std::vector<double> standings, double reads) {
    LevelState s = playingAt(2000);
    return nextLevel(s, inputFor(2000, standings, 2, estimateOf(reads, 60)), P).terms.anchor;
  };
  const double low = targetLevel(2000, P.neutralPriorSigma, estimateOf(1200, 60));
  const double high = targetLevel(2000, P.neutralPriorSigma, estimateOf(2600, 60));
  EXPECT_DOUBLE_EQ(anchorAfter({-100, -299}, 1200), 2000);
  EXPECT_DOUBLE_EQ(anchorAfter({-100, -300}, 1200), low);
  EXPECT_DOUBLE_EQ(anchorAfter({-100}, 2600), high) << "raising it needs no lead";
  // The engine's lead counts for the rest of the game, the game coming back or not.
  LevelStep led = nextLevel(playingAt(2000), inputFor(2000, {-400}, 2, estimateOf(1200, 60)), P);
  led = nextLevel(led.state, inputFor(2000, {-400, 0}, 4, estimateOf(1200, 60)), P);
  EXPECT_DOUBLE_EQ(led.terms.anchor, low);
}

TEST(PlayerLevel, TheBalanceGoesNoFurtherThanItsBoundsNorUpWhereTheLevelCannotRise) {
  const struct {
    double prior, standing, balance;
  } cases[] = {{1500, -700, P.balanceMin},
               {300, 400, P.balanceMax},
               // Full strength from the start: a lasting lead of the player teaches nothing
               // that would have to be unlearned once the game turns.
               {2400, 400, 0}};
  for (const auto& c : cases) {
    LevelStep step = nextLevel({}, inputFor(c.prior, {}, 0), P);
    std::vector<double> standings;
    for (int64_t ply = 2; ply <= 80; ply += 2) {
      standings.push_back(c.standing);
      step = nextLevel(step.state, inputFor(c.prior, standings, ply), P);
    }
    EXPECT_DOUBLE_EQ(step.state.balance, c.balance) << c.prior;
  }
}

TEST(PlayerLevel, FullStrengthHoldsUntilTheTargetFallsWellBelowTheMapsEnd) {
  // No rated move: the prior alone is the target. The map's last row is 2332.
  const auto levelAfter = [](const LevelState& s, double prior, int64_t ply) {
    return nextLevel(s, inputFor(prior, {}, ply, estimateOf(1200, 1e9)), P);
  };
  LevelStep step = levelAfter({}, 2400, 0);
  EXPECT_TRUE(step.state.fullStrength);
  // A target less than full_strength_hold below the map's end keeps full strength where it
  // is, whatever the player's moves read (here 1200, with no weight)...
  step = levelAfter(step.state, 2333 - P.fullStrengthHold, 2);
  EXPECT_EQ(step.terms.rule, LevelRule::Hold);
  EXPECT_DOUBLE_EQ(step.state.level, 2400);
  // ...one that far below lets it go, a step at a time.
  step = levelAfter(step.state, 2332 - P.fullStrengthHold, 4);
  EXPECT_EQ(step.terms.rule, LevelRule::Follow);
  EXPECT_DOUBLE_EQ(step.state.level, 2300);
  EXPECT_FALSE(step.state.fullStrength);
  // Below full strength nothing holds.
  EXPECT_DOUBLE_EQ(levelAfter(step.state, 2100, 6).state.level, 2200);
}

TEST(PlayerLevel, AppliedTheBalanceGrowsWhileTheLevelKeepsUpAndStaysTheEdgeGoes) {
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
  // A large edge applies at once, beyond one step; the balance waits until the level is there.
  EXPECT_EQ(after(4, {400, 400}), (V{20, 350, 1870}));
  EXPECT_EQ(after(6, {400}), (V{90, 350, 1940}));
  // Once the game is level again the edge is gone at once and the balance stays.
  EXPECT_EQ(after(8, {0}), (V{90, 0, 1590}));
  // Each search says how the level was reached.
  EXPECT_NE(out.str().find("info string player level 1590 internal 1590 estimate none balance 90 "
                           "anchor 1500 change 0 climb 0 edge 0 target 1590 rule follow\n"),
            std::string::npos)
      << out.str();
  // A new game starts afresh.
  reset_player_level();
  reset_tracker();
  EXPECT_EQ(after(0, {}), (V{0, 0, 1500}));
  reset_tracker();
  set_stated_opponent_elo(std::nullopt);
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
    return std::pair{player_level().internal, player_level().fullStrength};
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

TEST(PlayerLevel, TheReadingTakesOffTheConcessionsOnlyWhereTheLevelPlayedBelowFullStrength) {
  const MapEndingAt2332 map;
  EXPECT_DOUBLE_EQ(readingBalance(player_level(), P), -P.readingConcessions) << "before any level";
  std::ostringstream out;
  const auto readingAfter = [&](int64_t ply, int stated) {
    set_stated_opponent_elo(stated);
    follow_player(1, ply, out);
    return readingBalance(player_level(), P);
  };
  EXPECT_DOUBLE_EQ(readingAfter(0, 2400), 0);  // full strength concedes nothing
  EXPECT_DOUBLE_EQ(readingAfter(0, 2400), 0);  // the same move searched again counts once
  EXPECT_DOUBLE_EQ(readingAfter(2, 1000), -P.readingConcessions / 2);
  for (int64_t ply = 4; ply <= 10; ply += 2) readingAfter(ply, 1000);
  // Six levels below full strength in a row: all of the concessions.
  EXPECT_DOUBLE_EQ(readingAfter(12, 1000), -P.readingConcessions);
}

TEST(PlayerLevel, TheReadingsRangeAddsTheBalancesSpreadInQuadrature) {
  // Half widths z * sigma become z * sqrt(sigma^2 + reading_spread^2).
  const double spread = P.readingSpread;
  const struct {
    double sigma, zscore, half;
  } cases[] = {{0, 1.5, 1.5 * spread},
               {spread, 2, 2 * std::sqrt(2.0) * spread},
               {3 * spread, 1, std::sqrt(10.0) * spread},
               {400, 0, 0}};
  for (const auto& c : cases)
    EXPECT_NEAR(c.zscore * c.sigma + readingSpread(c.sigma, c.zscore, P), c.half, 1e-9) << c.sigma;
}

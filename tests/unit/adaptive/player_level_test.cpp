// The level Adaptive plays at: the pure step from prior and estimate toward the target, what
// the board's moves read of every player and the edges it adds, full strength past the label
// map, and the level as the engine applies it around a search.

#include <gtest/gtest.h>

#include <algorithm>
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
  e.sigma = sigma;
  e.sampling_sigma = sigma / 4;  // only a part: the anchor weighs the whole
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
  AdaptiveParams plain;
  plain.estimateSpread = 0;
  EXPECT_DOUBLE_EQ(targetLevel(1500, 400, std::nullopt, plain), 1500);
  // Equal certainty: halfway.
  EXPECT_DOUBLE_EQ(targetLevel(1500, 300, estimateOf(2100, 300), plain), 1800);
  // An estimate twice as sure (sigma half): weight four to one.
  EXPECT_DOUBLE_EQ(targetLevel(1500, 400, estimateOf(2000, 200), plain), 1900);
  // A vague estimate hardly moves a stated rating.
  EXPECT_LT(targetLevel(1400, P.statedPriorSigma, estimateOf(2400, 2000), plain), 1420);
  // The spread widens the estimate's sigma in quadrature: 0 and 300 with a spread of 300 weigh
  // as 300 and 424, so against a prior of sigma 300 halfway and a third of the way.
  AdaptiveParams spread;
  spread.estimateSpread = 300;
  EXPECT_DOUBLE_EQ(targetLevel(1500, 300, estimateOf(2100, 0), spread), 1800);
  EXPECT_NEAR(targetLevel(1500, 300, estimateOf(2100, 300), spread), 1700, 1e-9);
}

TEST(PlayerLevel, TheFirstMoveStartsAtThePriorAndEachLaterOneStepsAtMostOneStep) {
  LevelStep step = nextLevel({}, inputFor(1500, {}, 0, estimateOf(2400, 50)), P);
  EXPECT_EQ(step.terms.rule, LevelRule::Start);
  EXPECT_DOUBLE_EQ(step.state.level, 1500 + concessions(P));
  // One wild estimate among firm ones cannot move the level by more than one step.
  for (int64_t ply = 2; ply <= 60; ply += 2) {
    const double before = step.state.level;
    step = nextLevel(step.state, inputFor(1500, {}, ply, estimateOf(ply == 40 ? 2800 : 1600, 150)), P);
    EXPECT_EQ(step.terms.rule, LevelRule::Follow);
    EXPECT_LE(std::abs(step.state.level - before), P.levelStep + 1e-9);
  }
  EXPECT_NEAR(step.state.level,
              targetLevel(1500, P.neutralPriorSigma, estimateOf(1600, 150), P) + concessions(P),
              P.levelStep + 1e-9);
  // The same position searched again keeps its level and takes no standing twice.
  const LevelStep again = nextLevel(step.state, inputFor(1500, {}, 60, estimateOf(3000, 10)), P);
  EXPECT_EQ(again.terms.rule, LevelRule::Repeat);
  EXPECT_DOUBLE_EQ(again.state.level, step.state.level);
}

TEST(PlayerLevel, TheEdgesFollowThePlayersStanding) {
  // At once for the latest standing: the player's lead beyond the dead zone up to the standing
  // cap raises the level, the engine's beyond engine_lead_from up to its cap lowers it.
  const double up = P.edgeGain, down = P.engineEdgeGain;
  const struct {
    double standing, edge;
  } cases[] = {{0, 0},
               {50, 0},
               {49.5, 0},
               {60, 10 * up},
               {400, 350 * up},
               {2000, 350 * up},
               {-50, 0},
               {-300, 0},
               {-400, -100 * down},
               {-700, -400 * down},
               {-30000, -400 * down}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(edgeShift(c.standing, P), c.edge) << c.standing;
}

TEST(PlayerLevel, AMoveReadsThePlayerFromTheLevelPlayedAndWhatTheStandingDid) {
  // At par the standing moves drift_at_par their way; each cp more reads 1 / drift_per_elo Elo
  // stronger, up to the drift cap either way.
  const double perCp = 1 / P.driftPerElo;
  const struct {
    double level, before, after, reads;
  } cases[] = {{1500, 0, P.driftAtPar, 1500},
               {1500, 100, 100 + P.driftAtPar + 10, 1500 + 10 * perCp},
               {2000, -50, -50 + P.driftAtPar - 20, 2000 - 20 * perCp},
               {1800, 0, 5000, 1800 + (P.driftCap - P.driftAtPar) * perCp},
               {1800, 200, -5000, 1800 - (P.driftCap + P.driftAtPar) * perCp}};
  for (const auto& c : cases)
    EXPECT_NEAR(witnessedStrength(c.level, c.before, c.after, P), c.reads, 1e-6)
        << c.level << " " << c.before << " " << c.after;
}

// A player of strength `rating` against the level, move by move: the standing moves as the fit
// says it does, drift_at_par plus drift_per_elo for each Elo the player is the stronger.
struct ModelGame {
  LevelStep step;
  std::vector<double> standings;
};

ModelGame playModel(double rating, double prior, std::optional<GameEstimate> estimate, int moves) {
  ModelGame game{nextLevel({}, inputFor(prior, {}, 0, estimate), P), {0}};
  for (int move = 1; move <= moves; ++move) {
    const LevelState& s = game.step.state;
    const double drift = P.driftAtPar + P.driftPerElo * (rating - s.level);
    game.standings.push_back(std::clamp(game.standings.back() + drift, -1000.0, 1000.0));
    game.step = nextLevel(s, inputFor(prior, game.standings, 2 * move, estimate), P);
  }
  return game;
}

TEST(PlayerLevel, TheGameReadsEveryPlayerWhateverTheEstimateReadsAndBringsTheStandingBack) {
  // A shallow full-width search reads far above its strength, a player who blunders often and
  // mildly far below: the board's witnesses outweigh either, the level comes to the player, and
  // a standing that ran away comes back to where the engine's edge begins, short of it by what
  // the strength still misreads (within the edge's start the chooser gives the rest back on its
  // own, which the model leaves out).
  const struct {
    double rating, reads;
  } cases[] = {{700, 2400}, {1500, 2600}, {1500, 900}, {2200, 1200}, {2200, 2200}};
  for (const auto& c : cases) {
    const ModelGame game = playModel(c.rating, P.neutralPrior, estimateOf(c.reads, 450), 100);
    const double strength = game.step.terms.anchor + game.step.state.balance;
    EXPECT_NEAR(strength, c.rating, 200) << c.rating << " read " << c.reads;
    EXPECT_LT(std::abs(game.standings.back()), P.engineLeadFrom + 150) << c.rating << " read " << c.reads;
  }
}

TEST(PlayerLevel, ADecidedLeadOfTheEngineIsGivenBackAtOnce) {
  AdaptiveParams form;  // an engine's edge of 1 a cp beyond 300, up to 700
  form.engineEdgeGain = 1;
  form.driftAtPar = 0;  // no concessions: each level is its label
  const auto step = [&](const LevelState& s, std::vector<double> standings) {
    LevelState from = s;
    from.taken = standings.size() - 1;
    return nextLevel(from, inputFor(2000, standings, from.ply + 2), form);
  };
  // The level falls by the whole edge in one move, and is back as soon as the lead is given
  // back; the rest of a target still moves a step at a time.
  LevelStep fell = step(playingAt(2000), {-700});
  EXPECT_DOUBLE_EQ(fell.state.level, 1600);
  EXPECT_DOUBLE_EQ(fell.state.balance, 0) << "the game's first rated move has nothing before it";
  EXPECT_DOUBLE_EQ(step(fell.state, {-700, -250}).state.level, 2000 + form.levelStep)
      << "the player won back 450 at a level 400 below their strength of 2000";
  LevelState high = playingAt(2500);
  EXPECT_DOUBLE_EQ(step(high, {-700}).state.level, 2500 - form.levelStep - 400);
}

TEST(PlayerLevel, TheTargetStaysBetweenTheMapsFloorAndFullStrength) {
  // Witnesses that read far beyond either end: the target goes no further than full strength,
  // so the way down starts at once, nor below 0.
  for (const double drift : {-150.0, 150.0}) {
    LevelState s = playingAt(2000);
    s.witnessSum = 1e6 * (drift > 0 ? 9000 : -9000);
    s.witnesses = 1000000;
    const LevelStep step = nextLevel(s, inputFor(2000, {0}, 2), P);
    EXPECT_DOUBLE_EQ(step.terms.target, drift > 0 ? P.fullStrengthLabel : 0) << drift;
  }
}

TEST(PlayerLevel, PastTheMapsEndTheLevelBridgesEvenlyToFullStrength) {
  // No rated move and no concessions: the prior alone is the target. The map's last row is
  // 2332, its internal level here 2900.
  AdaptiveParams form;
  form.driftAtPar = 0;
  const auto levelAfter = [&](const LevelState& s, double prior, int64_t ply) {
    return nextLevel(s, inputFor(prior, {}, ply, estimateOf(1200, 1e9)), form);
  };
  // A prior just past the last row plays a little stronger than it, not at full strength...
  LevelStep step = levelAfter({}, 2400, 0);
  EXPECT_FALSE(step.state.fullStrength);
  const double midway = (2332 + form.fullStrengthLabel) / 2;
  const struct {
    double level, internal;
  } bridge[] = {{2333, 2900}, {midway, 2950}, {form.fullStrengthLabel - 1, 3000}};
  for (const auto& b : bridge)
    EXPECT_NEAR(bridgedInternal(b.level, 2332, 2900, form), b.internal, 1) << b.level;
  // ...full strength is the top of the bridge, and a lower target leaves it a step at a time.
  step = levelAfter(step.state, 3000, 2);
  step = levelAfter(step.state, 3000, 4);
  EXPECT_DOUBLE_EQ(step.state.level, form.fullStrengthLabel);
  EXPECT_TRUE(step.state.fullStrength);
  EXPECT_EQ(bridgedInternal(step.state.level, 2332, 2900, form), INTERNAL_ELO_MAX);
  step = levelAfter(step.state, 2300, 6);
  EXPECT_DOUBLE_EQ(step.state.level, form.fullStrengthLabel - form.levelStep);
  EXPECT_FALSE(step.state.fullStrength);
  // A full-strength label below the map's end leaves no bridge: full strength starts past it.
  form.fullStrengthLabel = 2000;
  EXPECT_EQ(bridgedInternal(2333, 2332, 2900, form), INTERNAL_ELO_MAX);
  EXPECT_TRUE(levelAfter({}, 2400, 0).state.fullStrength);
}

TEST(PlayerLevel, AppliedTheLevelTakesEachRatedMoveOnceAndSaysHowItWasReached) {
  reset_player_level();
  reset_tracker();
  set_stated_opponent_elo(1500);
  std::vector<RatedMove>& black = performance_tracker().rated[1];
  std::ostringstream out;
  const auto after = [&](int64_t ply, std::vector<double> standings) {
    // Best scores beyond any counted range leave the estimate out: the prior is the anchor.
    for (double s : standings) black.push_back({5000, 0, s});
    follow_player(1, ply, out);
    return player_level();
  };
  const double even = 1500 + concessions(P);  // the level that plays even with 1500
  EXPECT_EQ(after(0, {}).level, even);
  // Two rated moves: the first has nothing before it; in the second the standing stays put, so
  // black plays even with the level and reads 1500.
  LevelState s = after(2, {100, 100});
  EXPECT_EQ(s.witnesses, 1);
  EXPECT_NEAR(s.balance, 0, 1e-9);
  EXPECT_DOUBLE_EQ(s.edge, edgeShift(100, P));
  // The same position searched again takes nothing twice.
  EXPECT_EQ(after(2, {}).witnesses, 1);
  // A large edge applies at once, beyond one step.
  s = after(4, {400});
  EXPECT_EQ(s.witnesses, 2);
  EXPECT_GT(s.balance, 0) << "black gained more than at par";
  EXPECT_GT(s.level, even + P.levelStep);
  // Each search says how the level was reached.
  const std::string label = std::to_string(std::lround(even));
  EXPECT_NE(out.str().find("info string player level " + label + " internal " + label +
                           " estimate none balance 0 anchor 1500 change 0 witnesses 0 edge 0 "
                           "target " + label + " rule start\n"),
            std::string::npos)
      << out.str();
  // A new game starts afresh.
  reset_player_level();
  reset_tracker();
  s = after(0, {});
  EXPECT_EQ(s.level, even);
  EXPECT_EQ(s.witnesses, 0);
  reset_tracker();
  set_stated_opponent_elo(std::nullopt);
}

TEST(PlayerLevel, PastTheLabelMapTheLevelBridgesToFullStrength) {
  LabelMap map;
  map.points = {{1000, 800}, {2332, 2925}};
  setLabelMap(map);
  std::ostringstream out;
  // The stated rating whose level, the concessions above it, is `label`.
  const auto levelFrom = [&](int label) {
    reset_player_level();
    reset_tracker();
    set_stated_opponent_elo(label - int(std::lround(concessions(adaptiveParams()))));
    follow_player(1, 0, out);
    return std::pair{player_level().internal, player_level().fullStrength};
  };
  // The map's last row plays its level, the bridge past it a little more; full strength, at its
  // top, which the balance cannot raise further, plays its own move everywhere.
  const int top = int(adaptiveParams().fullStrengthLabel);
  EXPECT_EQ(levelFrom(2332), (std::pair{2925.0, false}));
  EXPECT_EQ(levelFrom((2332 + top) / 2), (std::pair{2963.0, false}));
  EXPECT_EQ(levelFrom(top), (std::pair{double(INTERNAL_ELO_MAX), true}));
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

TEST(PlayerLevel, TheReadingShiftsTheEstimateToWhereTheLevelReadsThePlayer) {
  EXPECT_DOUBLE_EQ(readingShift({}, estimateOf(1500, 300)), 0) << "before any level";
  LevelState s = playingAt(1800);
  s.strength = 1700;
  EXPECT_DOUBLE_EQ(readingShift(s, estimateOf(1500, 300)), 200);
  EXPECT_DOUBLE_EQ(readingShift(s, estimateOf(1900, 300)), -200);
  EXPECT_DOUBLE_EQ(readingShift(s, std::nullopt), 0) << "nothing to shift";
  // The step sets it: a fresh game reads the anchor.
  const LevelStep step = nextLevel({}, inputFor(1600, {}, 0, estimateOf(2000, 600)), P);
  EXPECT_DOUBLE_EQ(step.state.strength, step.terms.anchor);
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

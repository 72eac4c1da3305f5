// The performance rating model: move values from two scores, the three-move window with its
// floor and cap, the shown figure and the loss guard.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "adaptive/rating_model.h"

using namespace talvek::adaptive;

namespace {

// The score whose win percentage lies `points` below the even position's 50.
double scoreLosing(double points) {
  return -std::log(100.0 / (50.0 - points) - 1.0) / 0.00368208;
}

SideRating ratedWith(std::initializer_list<double> values, double score = 0) {
  SideRating rating;
  for (double x : values) rate_move(rating, score, x);
  return rating;
}

TEST(RatingModel, WinPercentIsEvenAtZeroAndFlatBeyondAThousand) {
  EXPECT_DOUBLE_EQ(win_percent(0), 50.0);
  EXPECT_DOUBLE_EQ(win_percent(2500), win_percent(1000));
  EXPECT_NEAR(win_percent(-1000), 2.455256365856777, 1e-9);
  EXPECT_DOUBLE_EQ(win_percent(-1001), win_percent(-30000));
  EXPECT_NEAR(win_percent(150) + win_percent(-150), 100.0, 1e-9);
}

TEST(RatingModel, MoveValueFollowsTheLossAndTheEndgameDiscount) {
  const struct {
    double best, played;
    int queens, pieces;
    double discountedShare;  // move value relative to the same loss with queens on
  } cases[] = {
      {0, scoreLosing(7.5), 0, 4, 0.85},   // half the fading scale: 15 % less
      {0, scoreLosing(7.5), 0, 5, 1.0},    // five pieces are no simplified endgame
      {0, scoreLosing(7.5), 1, 2, 1.0},    // a queen on the board
      {0, scoreLosing(15), 0, 0, 1.0},     // a loss of 15 points counts fully
      {0, scoreLosing(30), 0, 3, 1.0},
      {0, scoreLosing(3), 0, 4, 0.76},     // 1 - 0.3 * (1 - 3/15)
  };
  for (const auto& c : cases) {
    const double full = move_loss(c.best, c.played, 2, 8);
    EXPECT_GT(full, 0);
    EXPECT_NEAR(move_loss(c.best, c.played, c.queens, c.pieces), c.discountedShare * full, 1e-9)
        << "loss " << c.played << " queens " << c.queens << " pieces " << c.pieces;
  }
}

TEST(RatingModel, MoveValueIsZeroWithoutLossAndGrowsWithIt) {
  // The accuracy formula gives 101 at zero loss; it is clamped to 100.
  EXPECT_DOUBLE_EQ(move_loss(35, 35, 2, 8), 0.0);
  EXPECT_DOUBLE_EQ(move_loss(35, 80, 2, 8), 0.0);  // better than "best" is no loss
  EXPECT_DOUBLE_EQ(move_loss(35, 80, 0, 0), 0.0);
  double previous = 0;
  for (double played : {20.0, -50.0, -200.0, -600.0, -2000.0}) {
    const double value = move_loss(35, played, 2, 8);
    EXPECT_GT(value, previous) << played;
    EXPECT_LE(value, 100.0);
    previous = value;
  }
}

TEST(RatingModel, EstimateFromTheWindowAverageWithFloorAndCap) {
  const struct {
    std::initializer_list<double> values;
    double estimate;
    const char* shown;
  } cases[] = {
      {{0, 0, 0}, 2900, ">2800"},
      {{10, 10, 10}, 2500, "2500"},
      {{0, 10, 20}, 2500, "2500"},
      {{62.5, 62.5, 62.5}, 400, "400"},
      {{90, 80, 100}, 400, "400"},        // below the floor
      {{1.25}, 2850, ">2800"},
      {{2.5}, 2800, "2800"},
      {{3.75}, 2750, "2800"},             // rounds up to the cap
      {{11.25}, 2450, "2500"},            // halves round up
      {{11.3}, 2448, "2400"},
      {{100, 0, 0, 0}, 2900, ">2800"},    // the fourth move pushes the first out
      {{50, 50, 50, 20}, 2900 - 40 * 40, "1300"},
  };
  for (const auto& c : cases) {
    const SideRating rating = ratedWith(c.values);
    EXPECT_NEAR(rating.estimate, c.estimate, 1e-9);
    EXPECT_EQ(shown_elo(rating), c.shown) << c.estimate;
  }
}

TEST(RatingModel, ValuesOutOfRangeChangeNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double score, x;
  } cases[] = {{0, 100.5}, {0, -0.5}, {0, nan}, {0, inf}, {nan, 10}, {inf, 10}, {-inf, 10}};
  for (const auto& c : cases) {
    SideRating rating = ratedWith({20, 40}, -10);
    rate_move(rating, c.score, c.x);
    EXPECT_EQ(rating.window_count, 2) << c.score << " " << c.x;
    EXPECT_DOUBLE_EQ(rating.estimate, 2900 - 40 * 30);
    EXPECT_EQ(rating.last_score, -10);
  }
  SideRating edge = ratedWith({100});
  EXPECT_EQ(edge.window_count, 1);  // exactly 100 is a value like any other
}

struct GuardStep {
  double score, x;
  double estimate;
  bool guard;
};

void expectSteps(const std::vector<GuardStep>& steps) {
  SideRating rating;
  for (const GuardStep& step : steps) {
    rate_move(rating, step.score, step.x);
    EXPECT_NEAR(rating.estimate, step.estimate, 1e-6) << "score " << step.score;
    EXPECT_EQ(rating.loss_guard, step.guard) << "score " << step.score;
  }
}

// Elo regained under the guard for a score rising from `from` to `to`.
double recovery(double from, double to) { return 40 * (win_percent(to) - win_percent(from)); }

TEST(RatingModel, LossGuardHoldsTheLevelUntilTheScoreRecovers) {
  expectSteps({
      {-200, 50, 900, true},                       // starts the guard; drops to G at once
      {-190, 0, 900, true},                        // G is 1900, but the level is held
      {-150, 0, 900 + recovery(-200, -150), true}, // 50 cp and over a point regained
      {-180, 0, 900 + recovery(-200, -150), true}, // worse than the previous move: no rise
      {-50, 0, 2900, false},                       // released: the plain window estimate
  });
}

TEST(RatingModel, UnderTheGuardTheEstimateFallsFreelyAndRecoversFromTheNewLow) {
  expectSteps({
      {-200, 50, 900, true},
      {-190, 100, 400, true},                      // average 75: down to the floor
      {-160, 0, 400 + recovery(-190, -160), true}, // the reference moved with the drop
  });
}

TEST(RatingModel, SmallGainsUnderTheGuardDoNotCountAsRecovery) {
  const struct {
    double reference, later;
  } cases[] = {
      {-200, -180},    // 20 cp: below the 25 cp minimum
      {-2000, -1100},  // 900 cp, but both beyond -1000: no win-percentage gain
  };
  for (const auto& c : cases) {
    SideRating rating;
    rate_move(rating, c.reference, 40);  // guard starts, estimate 1300
    rate_move(rating, c.later, 0);
    EXPECT_TRUE(rating.loss_guard);
    EXPECT_DOUBLE_EQ(rating.estimate, 1300) << c.later;
  }
}

TEST(RatingModel, ResetRestoresTheInitialState) {
  SideRating rating = ratedWith({80, 90}, -400);
  ASSERT_TRUE(rating.loss_guard);
  reset_rating(rating);
  const SideRating fresh;
  EXPECT_EQ(rating.estimate, fresh.estimate);
  EXPECT_EQ(rating.held, fresh.held);
  EXPECT_EQ(rating.raw, fresh.raw);
  EXPECT_EQ(rating.window_count, 0);
  EXPECT_EQ(rating.window_next, 0);
  EXPECT_FALSE(rating.loss_guard);
  EXPECT_FALSE(rating.guard_reference);
  EXPECT_FALSE(rating.last_score);
  EXPECT_EQ(shown_elo(rating), ">2800");
}

}  // namespace

// The whole-game estimate: the features of a side's rated moves, their mapping to Elo and a
// range, and the calibration file behind it.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "adaptive/game_estimate.h"

using namespace talvek::adaptive;

namespace {

// Round numbers, so the expected figures can be worked out by hand: population 1500 +- 200,
// decided 500, shrink_moves 10, intercept 400, weights on ln(value + 3), ln(loss + 10), the best
// share, the mistake share and the blunder share, residual 100, move_spread 400, range_z 1.28.
const TrackerCalibration CALIBRATION{1500, 200, 500, 10, 400, -20, -100, 50, -300, -600,
                                     100,  400, 1.28};

// Moves whose best score is `best` and that lost `loss` cp, each with move value `value`.
std::vector<RatedMove> repeated(int count, double loss, double value = 0, double best = 0) {
  return std::vector<RatedMove>(size_t(count), RatedMove{best, value, best - loss});
}

const char* const GOOD_FILE =
    "# fitted from the test's own numbers\n"
    "population_mean 1550.5\n"
    "population_sigma 210\n"
    "\n"
    "decided 600\n"
    "shrink_moves 0\n"
    "intercept -12.25\n"
    "weight_log_value 1\n"
    "weight_log_loss 2\n"
    "weight_best_share 3\n"
    "weight_mistake_share 4\n"
    "weight_blunder_share 5\n"
    "residual 0\n"
    "move_spread 250\n"
    "range_z 1.3\n";

}  // namespace

TEST(GameEstimate, NoneBeforeTheFirstCountedMove) {
  EXPECT_FALSE(game_estimate({}, CALIBRATION));
  // Moves played in decided positions are not counted.
  EXPECT_FALSE(game_estimate(repeated(10, 0, 5, 501), CALIBRATION));
  EXPECT_FALSE(game_estimate(repeated(10, 0, 5, -800), CALIBRATION));
}

TEST(GameEstimate, FeaturesOfTheCountedMoves) {
  // Losses 0, 0, 40, 150, 350 and 900 (counted as 500), values 0..5; one move in a decided
  // position is left out.
  std::vector<RatedMove> moves;
  const double losses[] = {0, 0, 40, 150, 350, 900};
  for (int i = 0; i < 6; ++i) moves.push_back({100, double(i), 100 - losses[i]});
  moves.push_back({700, 50, -300});
  const auto f = move_features(moves, 500);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->moves, 6);
  EXPECT_NEAR(f->log_value, std::log(15.0 / 6 + 3), 1e-12);
  EXPECT_NEAR(f->log_loss, std::log(1040.0 / 6 + 10), 1e-12);
  EXPECT_NEAR(f->best_share, 2.0 / 6, 1e-12);
  EXPECT_NEAR(f->mistake_share, 3.0 / 6, 1e-12);
  EXPECT_NEAR(f->blunder_share, 2.0 / 6, 1e-12);
  // A played move scored above the best candidate lost nothing.
  EXPECT_NEAR(move_features({{0, 0, 30}}, 500)->log_loss, std::log(10.0), 1e-12);
}

TEST(GameEstimate, FiguresOfTheFormula) {
  // Ten perfect moves: evidence 400 - 20 ln 3 - 100 ln 10 + 50, counted half (n = shrink_moves);
  // sigma^2 = 100^2 + 400^2 / 10.
  const auto ten = game_estimate(repeated(10, 0), CALIBRATION);
  ASSERT_TRUE(ten);
  const double e = 1500 + 0.5 * (450 - 20 * std::log(3.0) - 100 * std::log(10.0));
  const double sigma = std::sqrt(100.0 * 100 + 16000);
  EXPECT_NEAR(ten->estimate, e, 1e-9);
  EXPECT_NEAR(ten->sigma, sigma, 1e-9);
  EXPECT_NEAR(ten->sampling_sigma, std::sqrt(16000.0), 1e-9);
  EXPECT_NEAR(ten->low, e - 1.28 * sigma, 1e-9);
  EXPECT_NEAR(ten->high, e + 1.28 * sigma, 1e-9);
  EXPECT_EQ(ten->moves, 10);
  EXPECT_FALSE(ten->firm) << "the moves' share of sigma^2 is still the larger";
  EXPECT_TRUE(ten->informative);

  // One move: the spread would exceed the population's, which bounds it; nothing is told apart.
  const auto one = game_estimate(repeated(1, 0), CALIBRATION);
  ASSERT_TRUE(one);
  EXPECT_DOUBLE_EQ(one->sigma, 200);
  EXPECT_FALSE(one->informative);
  EXPECT_NEAR(one->estimate, 1500 + (450 - 20 * std::log(3.0) - 100 * std::log(10.0)) / 11, 1e-9);

  // Ninety moves: firm.
  EXPECT_TRUE(game_estimate(repeated(90, 0), CALIBRATION)->firm);
}

TEST(GameEstimate, WorseMovesLowerTheEstimateAndMoreMovesNarrowTheRange) {
  double previous = 1e9;
  for (double loss : {0.0, 20.0, 60.0, 120.0, 320.0, 600.0}) {
    const auto e = game_estimate(repeated(20, loss, loss / 10), CALIBRATION);
    ASSERT_TRUE(e);
    EXPECT_LT(e->estimate, previous) << loss;
    previous = e->estimate;
  }
  double width = 1e9;
  for (int count : {1, 2, 5, 10, 20, 40, 80}) {
    const auto e = game_estimate(repeated(count, 30), CALIBRATION);
    ASSERT_TRUE(e);
    EXPECT_LE(e->high - e->low, width) << count;
    width = e->high - e->low;
  }
  EXPECT_GE(width, 2 * 1.28 * 100 - 1e-9);  // never narrower than the calibration allows
}

TEST(GameEstimate, MovesInDecidedPositionsDoNotCount) {
  std::vector<RatedMove> moves = repeated(12, 30, 8);
  const auto before = game_estimate(moves, CALIBRATION);
  for (double best : {-501.0, 650.0, 3000.0}) moves.push_back({best, 0, best - 400});
  const auto after = game_estimate(moves, CALIBRATION);
  ASSERT_TRUE(before && after);
  EXPECT_EQ(after->moves, 12);
  EXPECT_DOUBLE_EQ(after->estimate, before->estimate);
  moves.push_back({-500, 8, -530});  // the border itself counts
  EXPECT_EQ(game_estimate(moves, CALIBRATION)->moves, 13);
}

TEST(GameEstimate, ReadsACalibrationFile) {
  std::istringstream in(GOOD_FILE);
  TrackerCalibration read;
  std::string error;
  ASSERT_TRUE(parse_tracker_calibration(in, read, error)) << error;
  EXPECT_DOUBLE_EQ(read.population_mean, 1550.5);
  EXPECT_DOUBLE_EQ(read.population_sigma, 210);
  EXPECT_DOUBLE_EQ(read.decided, 600);
  EXPECT_DOUBLE_EQ(read.shrink_moves, 0);
  EXPECT_DOUBLE_EQ(read.intercept, -12.25);
  const double weights[] = {read.weight_log_value, read.weight_log_loss, read.weight_best_share,
                            read.weight_mistake_share, read.weight_blunder_share};
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(weights[i], i + 1);
  EXPECT_DOUBLE_EQ(read.residual, 0);
  EXPECT_DOUBLE_EQ(read.move_spread, 250);
  EXPECT_DOUBLE_EQ(read.range_z, 1.3);
}

TEST(GameEstimate, BrokenCalibrationFilesAreRefusedWithTheirLine) {
  const struct {
    const char* replace;  // a line of GOOD_FILE
    const char* with;
    const char* error;
  } cases[] = {
      {"population_sigma 210\n", "", "line 15: missing constant population_sigma"},
      {"population_sigma 210\n", "population_sigma 210\npopulation_sigma 211\n",
       "line 4: population_sigma given twice"},
      {"population_sigma 210\n", "spread 210\n", "line 3: unknown constant 'spread'"},
      {"population_sigma 210\n", "population_sigma wide\n",
       "line 3: population_sigma 'wide' is not a number"},
      {"population_sigma 210\n", "population_sigma 210 5\n",
       "line 3: population_sigma '210 5' is not a number"},
      {"population_sigma 210\n", "population_sigma\n",
       "line 3: population_sigma '' is not a number"},
      {"population_sigma 210\n", "population_sigma nan\n",
       "line 3: population_sigma 'nan' is not a number"},
      {"population_sigma 210\n", "population_sigma 0\n",
       "line 3: population_sigma 0 must be above 0"},
      {"range_z 1.3\n", "range_z -1\n", "line 15: range_z -1 must be above 0"},
      {"residual 0\n", "residual -5\n", "line 13: residual -5 must not be negative"},
      {"shrink_moves 0\n", "shrink_moves -1\n", "line 6: shrink_moves -1 must not be negative"},
      {"intercept -12.25\n", "intercept 1e999\n", "line 7: intercept '1e999' is not a number"},
  };
  for (const auto& c : cases) {
    std::string text = GOOD_FILE;
    text.replace(text.find(c.replace), std::string(c.replace).size(), c.with);
    std::istringstream in(text);
    TrackerCalibration read = CALIBRATION;
    std::string error;
    EXPECT_FALSE(parse_tracker_calibration(in, read, error)) << c.with;
    EXPECT_EQ(error, c.error) << c.with;
    EXPECT_DOUBLE_EQ(read.population_sigma, CALIBRATION.population_sigma)
        << "a refused file changes nothing";
  }
}

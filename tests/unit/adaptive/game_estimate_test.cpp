// The whole-game estimate: the mapping of a side's rated moves to Elo and a range, and the
// calibration file behind it.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "adaptive/game_estimate.h"

using namespace talvek::adaptive;

namespace {

// Round numbers, so the expected figures can be worked out by hand.
const TrackerCalibration CALIBRATION{3000, 500, 3, 500, 200, 150, 1.645};

std::vector<RatedMove> repeated(double value, int count, double best = 0) {
  return std::vector<RatedMove>(size_t(count), RatedMove{best, value});
}

const char* const GOOD_FILE =
    "# fitted from the test's own numbers\n"
    "intercept 2950.5\n"
    "scale 420\n"
    "\n"
    "offset 2.5\n"
    "decided 600\n"
    "residual 0\n"
    "move_variance 123.25\n"
    "range_z 1.28\n";

}  // namespace

TEST(GameEstimate, NoneBeforeTheFirstCountedMove) {
  EXPECT_FALSE(game_estimate({}, CALIBRATION));
  // Moves played in decided positions are not counted.
  EXPECT_FALSE(game_estimate(repeated(5, 10, 501), CALIBRATION));
  // The border of 500 holds for both signs, so ten moves at -800 leave as little to estimate from
  // as an empty list.
  EXPECT_FALSE(game_estimate(repeated(5, 10, -800), CALIBRATION));
}

TEST(GameEstimate, FiguresOfTheFormula) {
  // One perfect move: E = 3000 - 500 ln 3; V = move_variance (no spread of its own yet);
  // sigma^2 = 200^2 + (500 / 3)^2 * 150.
  const auto one = game_estimate(repeated(0, 1), CALIBRATION);
  ASSERT_TRUE(one);
  EXPECT_NEAR(one->estimate, 3000 - 500 * std::log(3.0), 1e-9);
  EXPECT_NEAR(one->sigma, std::sqrt(200.0 * 200 + 500.0 / 3 * 500.0 / 3 * 150), 1e-9);
  EXPECT_NEAR(one->sampling_sigma, 500.0 / 3 * std::sqrt(150.0), 1e-9);
  EXPECT_EQ(one->moves, 1);
  EXPECT_FALSE(one->firm);
  // With E about 2451 and sigma about 2051, 1.645 sigma is about 3374, so the raw range runs from
  // about -923 to 5825 and both ends are clamped.
  EXPECT_DOUBLE_EQ(one->low, ESTIMATE_MIN);  // the range reaches beyond both ends
  EXPECT_DOUBLE_EQ(one->high, ESTIMATE_MAX);

  // Forty moves of value 7, no spread: V = 3 * 150 / 42; the range is symmetric around E.
  const auto forty = game_estimate(repeated(7, 40), CALIBRATION);
  ASSERT_TRUE(forty);
  const double e = 3000 - 500 * std::log(10.0);
  // The 50 is scale / (offset + mean) = 500 / (3 + 7). V / 40 is about 0.268, so sampling adds
  // only about 670 to the residual's 40000 and sigma is about 201.7.
  const double sigma = std::sqrt(200.0 * 200 + 50.0 * 50 * (450.0 / 42) / 40);
  EXPECT_NEAR(forty->estimate, e, 1e-9);
  EXPECT_NEAR(forty->sigma, sigma, 1e-9);
  EXPECT_NEAR(forty->low, e - 1.645 * sigma, 1e-9);
  EXPECT_NEAR(forty->high, e + 1.645 * sigma, 1e-9);
  EXPECT_TRUE(forty->firm);
}

TEST(GameEstimate, WorseMovesLowerTheEstimateAndMoreMovesNarrowTheRange) {
  double previous = 1e9;
  for (double value : {0.0, 2.0, 5.0, 10.0, 20.0, 40.0}) {
    const auto e = game_estimate(repeated(value, 20), CALIBRATION);
    ASSERT_TRUE(e);
    EXPECT_LT(e->estimate, previous) << value;
    previous = e->estimate;
  }
  double width = 1e9;
  for (int count : {1, 2, 5, 10, 20, 40, 80}) {
    std::vector<RatedMove> moves;
    for (int i = 0; i < count; ++i) moves.push_back({0, i % 2 ? 12.0 : 2.0});
    const auto e = game_estimate(moves, CALIBRATION);
    ASSERT_TRUE(e);
    // Equal widths pass, because two ranges that are both clamped to the limits have the same
    // width.
    EXPECT_LE(e->high - e->low, width) << count;
    width = e->high - e->low;
  }
  // The residual of 200 is part of sigma however many moves are rated, so 2 * 1.645 * 200 = 658
  // remains as the floor.
  EXPECT_GE(width, 2 * 1.645 * 200 - 1e-9);  // never narrower than the calibration allows
}

TEST(GameEstimate, MovesInDecidedPositionsDoNotCount) {
  std::vector<RatedMove> moves = repeated(8, 12);
  const auto before = game_estimate(moves, CALIBRATION);
  // The value 0 would lower the mean and so raise the estimate if one of these three moves were
  // counted.
  for (double best : {-501.0, 650.0, 3000.0}) moves.push_back({best, 0});
  moves.push_back({-500, 8});  // the border itself counts
  const auto after = game_estimate(moves, CALIBRATION);
  ASSERT_TRUE(before && after);
  EXPECT_EQ(after->moves, 13);
  EXPECT_DOUBLE_EQ(after->estimate, before->estimate);
}

TEST(GameEstimate, ReadsACalibrationFile) {
  std::istringstream in(GOOD_FILE);
  TrackerCalibration read;
  std::string error;
  ASSERT_TRUE(parse_tracker_calibration(in, read, error)) << error;
  EXPECT_DOUBLE_EQ(read.intercept, 2950.5);
  EXPECT_DOUBLE_EQ(read.scale, 420);
  EXPECT_DOUBLE_EQ(read.offset, 2.5);
  EXPECT_DOUBLE_EQ(read.decided, 600);
  EXPECT_DOUBLE_EQ(read.residual, 0);
  EXPECT_DOUBLE_EQ(read.move_variance, 123.25);
  EXPECT_DOUBLE_EQ(read.range_z, 1.28);
}

TEST(GameEstimate, BrokenCalibrationFilesAreRefusedWithTheirLine) {
  const struct {
    const char* replace;  // a line of GOOD_FILE
    const char* with;
    const char* error;
  } cases[] = {
      {"scale 420\n", "", "line 9: missing constant scale"},
      {"scale 420\n", "scale 420\nscale 421\n", "line 4: scale given twice"},
      {"scale 420\n", "slope 420\n", "line 3: unknown constant 'slope'"},
      {"scale 420\n", "scale fast\n", "line 3: scale 'fast' is not a number"},
      {"scale 420\n", "scale 420 500\n", "line 3: scale '420 500' is not a number"},
      {"scale 420\n", "scale\n", "line 3: scale '' is not a number"},
      {"scale 420\n", "scale nan\n", "line 3: scale 'nan' is not a number"},
      {"scale 420\n", "scale 0\n", "line 3: scale 0 must be above 0"},
      {"range_z 1.28\n", "range_z -1\n", "line 9: range_z -1 must be above 0"},
      {"residual 0\n", "residual -5\n", "line 7: residual -5 must not be negative"},
      {"offset 2.5\n", "offset 1e999\n", "line 5: offset '1e999' is not a number"},
  };
  for (const auto& c : cases) {
    std::string text = GOOD_FILE;
    // The text in replace must occur in GOOD_FILE, since find would otherwise return npos and the
    // call would throw.
    text.replace(text.find(c.replace), std::string(c.replace).size(), c.with);
    std::istringstream in(text);
    TrackerCalibration read = CALIBRATION;
    std::string error;
    EXPECT_FALSE(parse_tracker_calibration(in, read, error)) << c.with;
    EXPECT_EQ(error, c.error) << c.with;
    EXPECT_DOUBLE_EQ(read.scale, CALIBRATION.scale) << "a refused file changes nothing";
  }
}

// Texel tuning: the logistic model, the error, the fixed-seed split, the scale fit, the
// coordinate passes and the tool's ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "eval/evaluate.h"
#include "eval/weights.h"
#include "search/thread_count.h"
#include "test_position.h"
#include "tools/tuning.h"

using namespace talvek::core;
using namespace talvek::eval;
using namespace talvek::search;
using namespace talvek::tools;

namespace {

// Positions with clearly different evaluations, both sides to move, knights involved.
const char* const MODEL_FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/R1BQKB1R b KQkq - 0 1",
    "4k3/8/8/8/8/8/8/N3K3 w - - 0 1",
    "4k3/pp6/8/8/8/8/PPP5/1N2K3 b - - 0 1",
    "4k3/ppp5/2n5/8/8/8/PP6/4K3 w - - 0 1",
    "r3k3/8/8/8/8/8/PPPPPPPP/4K1N1 w - - 0 1",
};

// evaluateScore speaks for the side to move, while the labels are White's chances. With Black to
// move, a score of 900 therefore becomes -900.
double whiteScore(const Position& pos) {
  const int score = evaluateScore(pos);
  return pos.sideToMove == WHITE ? score : -score;
}

// Samples whose labels are exactly the model's prediction with the default weights.
std::vector<TuneSample> modelSamples(double scale) {
  std::vector<TuneSample> samples;
  for (const char* fen : MODEL_FENS) {
    const Position pos = fromFen(fen);
    // At this scale and with unchanged weights each sample's error is zero, so any error measured
    // later comes from a changed weight or another scale.
    samples.push_back({pos, win_probability(whiteScore(pos), scale)});
  }
  return samples;
}

// Weights are global, so they are reset before each test as well as after: the labels from
// modelSamples depend on them.
struct Tuning : ::testing::Test {
  void SetUp() override { reset_weights(); }
  void TearDown() override { reset_weights(); }
};

// The model is 1 / (1 + exp(-score / scale)). Once the score is more than 40 scales from zero the
// result is exactly 1 or 0: 4050 at scale 100 is 40.5 scales.
TEST(TuningModel, WinProbabilityIsLogisticAndSaturatesBeyondForty) {
  EXPECT_DOUBLE_EQ(win_probability(0, 300), 0.5);
  // Opposite scores must add up to 1, so that swapping the colours swaps the chances.
  for (double score : {1.0, 55.0, 300.0, 2000.0})
    EXPECT_NEAR(win_probability(score, 300) + win_probability(-score, 300), 1.0, 1e-15) << score;
  EXPECT_DOUBLE_EQ(win_probability(300, 300), 1 / (1 + std::exp(-1.0)));
  EXPECT_EQ(win_probability(40.5 * 100, 100), 1.0);
  EXPECT_EQ(win_probability(-40.5 * 100, 100), 0.0);
  // Exactly at the bound the logistic still applies: visible on the losing side.
  EXPECT_GT(win_probability(-40 * 100, 100), 0.0);
  EXPECT_DOUBLE_EQ(win_probability(-40 * 100, 100), 1 / (1 + std::exp(40.0)));
}

// The error is the mean of (prediction - label) squared, and an empty set gives 0 where a plain
// mean would divide by zero.
TEST_F(Tuning, ErrorIsTheMeanSquareFromWhitesView) {
  EXPECT_EQ(tuning_error({}, 300), 0.0);
  // Black to move and a queen up: White's view is clearly lost.
  const Position blackAhead = fromFen("3qk3/8/8/8/8/8/8/4K3 b - - 0 1");
  const double white = win_probability(whiteScore(blackAhead), 300);
  // This catches a missing sign change: Black's large plus, taken as White's, would give a chance
  // near 1.
  EXPECT_LT(white, 0.1);
  EXPECT_NEAR(tuning_error({{blackAhead, 0.0}}, 300), white * white, 1e-15);
  EXPECT_NEAR(tuning_error({{blackAhead, 1.0}}, 300), (1 - white) * (1 - white), 1e-15);
  // The two labels contradict each other, so neither term vanishes and the division by the number
  // of samples is tested.
  EXPECT_NEAR(tuning_error({{blackAhead, 0.0}, {blackAhead, 1.0}}, 300),
              (white * white + (1 - white) * (1 - white)) / 2, 1e-15);
}

// The validation size is the smaller of n * percent / 100 and n / 4, both rounded down. Four
// samples at 20 percent give 80 / 100 = 0, five give 1, and a hundred at 50 percent are held to
// 25.
TEST(TuningSplit, FixedSeedSplitsOffAtMostAQuarter) {
  const struct {
    int n;
    int percent;
    size_t validation;
  } cases[] = {{0, 20, 0}, {3, 20, 0}, {4, 20, 0}, {5, 20, 1}, {10, 20, 2},
               {100, 20, 20}, {100, 50, 25}, {100, 0, 0}};
  for (const auto& c : cases) {
    std::vector<TuneSample> samples;
    for (int i = 0; i < c.n; ++i) {
      Position pos;
      clear(pos);
      pos.fullmoveNumber = i;  // the sample's identity
      samples.push_back({pos, 0.5});
    }
    // split_samples takes the validation samples out of its first argument, so the second run
    // needs a copy made beforehand.
    std::vector<TuneSample> again = samples, validation, validationAgain;
    split_samples(samples, c.percent, validation);
    split_samples(again, c.percent, validationAgain);
    EXPECT_EQ(validation.size(), c.validation) << c.n;
    EXPECT_EQ(samples.size() + validation.size(), size_t(c.n));

    // Validation ids come first, then the training ids, so comparing two such lists checks both
    // the membership and the order within each set.
    std::vector<int> ids;
    for (const auto* set : {&validation, &samples})
      for (const TuneSample& s : *set) ids.push_back(s.pos.fullmoveNumber);
    std::vector<int> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < c.n; ++i) ASSERT_EQ(sorted[i], i) << "every sample lands in one set";

    std::vector<int> idsAgain;
    for (const auto* set : {&validationAgain, &again})
      for (const TuneSample& s : *set) idsAgain.push_back(s.pos.fullmoveNumber);
    EXPECT_EQ(ids, idsAgain) << "the split does not depend on anything but the seed";
    // Very small sets are left out because a shuffle can return them in their old order: three
    // samples have only six arrangements.
    if (c.n >= 10) {
      EXPECT_NE(ids, sorted) << "the samples are shuffled";
    }
  }
}

// The labels were computed with the scale being sought, so the error is practically zero there.
// The comparison is exact, so for 437 the search has to arrive at 437 itself and not merely close
// to it.
TEST_F(Tuning, ScaleFitRecoversTheScaleThatMadeTheLabels) {
  for (double scale : {250.0, 437.0, 91.0}) {
    const ScaleFit fit = fit_scale(modelSamples(scale));
    EXPECT_EQ(fit.scale, scale);
    EXPECT_LT(fit.error, 1e-20);
  }
}

// A weight may move by a percentage of its default, but by at least 8, and the registry limits cut
// the result. A default of -15 at 20 percent gives 3, raised to 8, so -23 to -7 before those
// limits; at 100 percent it gives 15, so -30 to 0.
TEST_F(Tuning, WeightRangeFollowsTheDefaultAndTheRegistry) {
  for (int i = 0; i < weight_count(); ++i) {
    const WeightRow& row = weight_row(i);
    for (int percent : {0, 20, 100}) {
      const WeightRange range = tuning_range(i, percent);
      const int reach = std::max(std::abs(row.defaultValue) * percent / 100, 8);
      EXPECT_EQ(range.low, std::max(row.defaultValue - reach, row.minimum)) << row.name;
      EXPECT_EQ(range.high, std::min(row.defaultValue + reach, row.maximum)) << row.name;
      // The default has to lie inside its own range, or tuning would start from a forbidden value.
      EXPECT_LE(range.low, row.defaultValue);
      EXPECT_GE(range.high, row.defaultValue);
    }
  }
}

TEST_F(Tuning, PassStepsAMisplacedWeightBackAndNeverLeavesTheRange) {
  // The labels must be made before the weight is moved, since they are computed with the weights
  // in force at that moment.
  const std::vector<TuneSample> samples = modelSamples(300);
  // The first weight in registry order: the pass tries it before any other could compensate.
  const int first = 0;
  const int original = weight_current(first);
  // The weight is off by exactly one step of 8, so a single step down restores it.
  set_weight(first, original + 8);
  double error = tuning_error(samples, 300);
  const double start = error;
  // If the change did not reach the evaluation there would be no error to reduce, and the checks
  // below would mean nothing.
  ASSERT_GT(start, 1e-8);
  // The last argument goes in as the error to beat and comes out as the error of the weights the
  // pass has kept.
  const int changed = tuning_pass(samples, 300, 8, 20, error);
  EXPECT_GE(changed, 1);
  EXPECT_LT(error, start);
  EXPECT_DOUBLE_EQ(error, tuning_error(samples, 300)) << "the error reported is the current one";
  EXPECT_EQ(weight_current(first), original);
  // The pass may move other weights as well, so each one is held against its range for 20 percent.
  for (int i = 0; i < weight_count(); ++i) {
    const WeightRange range = tuning_range(i, 20);
    EXPECT_GE(weight_current(i), range.low) << weight_row(i).name;
    EXPECT_LE(weight_current(i), range.high) << weight_row(i).name;
  }
}

// The complete report is compared, including the default depth of 6, the 95 parameters and the
// default output path, so a change to any of them shows up here. The tool stops before it splits
// or fits anything.
TEST_F(Tuning, NoGamesMeansNoPositionsAndStatusTwo) {
  TuneSettings settings;
  settings.games = 0;
  std::ostringstream out;
  EXPECT_EQ(run_tuning(settings, out), 2);
  const std::string rule(65, '=');
  EXPECT_EQ(out.str(), rule + "\n Talvek Texel tuning\n   self play games : 0 at depth 6\n"
                              "   parameters      : 95\n   output          : data/weights_tuned.txt\n" +
                           rule +
                           "\n  collected 0 positions (0 white wins, 0 black wins, 0 draws)\n"
                           "tune: no positions collected\n");
}

TEST_F(Tuning, WithoutAValidationSetTheResultIsRejected) {
  // This fixture handles only the weights, so the test sets the thread count itself and puts it
  // back right after the run.
  set_thread_count(1);
  TuneSettings settings;
  settings.games = 1;
  settings.depth = 1;
  settings.passes = 1;
  settings.sampleCap = 4;  // four samples leave no validation set
  settings.outputPath = ::testing::TempDir() + "tuning_unit_rejected.txt";
  // A file from an earlier run would make the check that nothing was written fail.
  std::remove(settings.outputPath.c_str());
  std::ostringstream out;
  // Status 4 means the run was completed but its result refused, unlike status 2 for no positions
  // at all.
  EXPECT_EQ(run_tuning(settings, out), 4);
  set_thread_count(0);
  const std::string report = out.str();
  EXPECT_NE(report.find("  game 1/1: "), std::string::npos);
  EXPECT_NE(report.find("\n  collected 4 positions ("), std::string::npos);
  EXPECT_NE(report.find("\n split: 4 train / 0 validation\n"), std::string::npos);
  EXPECT_NE(report.find("\n pass 1 (step 8): error "), std::string::npos);
  EXPECT_EQ(report.find(" pass 2 "), std::string::npos);
  EXPECT_NE(report.find(" REJECTED: the tuning did not improve the validation set, keeping the\n"
                        " compiled defaults (a tuning that only helps the training set is overfitting)\n"),
            std::string::npos);
  EXPECT_FALSE(std::ifstream(settings.outputPath).good());
  // The pass may have moved weights during the run; a refused result must leave none of them
  // changed.
  for (int i = 0; i < weight_count(); ++i)
    EXPECT_EQ(weight_current(i), weight_row(i).defaultValue) << weight_row(i).name;
}

}  // namespace

#pragma once
// Texel tuning: label positions from the engine's own games with the game result, fit the
// scale of a logistic model of the static evaluation, then walk every weight in small steps
// while the prediction error on a training set falls. The result is kept only when it also
// lowers the error on a held-out validation set.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/position.h"

namespace talvek::tools {

struct TuneSettings {
  int games = 60;
  int depth = 6;
  int passes = 5;
  std::string outputPath = "data/weights_tuned.txt";
  int rangePercent = 20;  // how far from its default a weight may move
  int sampleCap = 60000;
  int validationPercent = 20;
};

// A position and the result of its game for White: 1, 0.5 or 0.
struct TuneSample {
  core::Position pos;
  double label;
};

struct TuneData {
  std::vector<TuneSample> samples;
  int whiteWins = 0;
  int blackWins = 0;
  int draws = 0;
};

// The game result as printed and as a label.
struct SelfPlayOutcome {
  const char* text;  // "1-0", "0-1" or "1/2"
  double label;
};

// Plays the self-play games at the settings' depth from the fixed opening lines and collects
// every third quiet position, printing one progress line per game.
TuneData collect_samples(const TuneSettings& settings, std::ostream& out);

// Shuffles with the fixed seed and moves the first min(n * percent / 100, n / 4) samples into
// `validation`; the rest stay in `samples`.
void split_samples(std::vector<TuneSample>& samples, int validationPercent,
                   std::vector<TuneSample>& validation);

// Logistic win probability of a White-view score for scale K.
double win_probability(double score, double scale);
// Mean squared difference between prediction and label with the current weights; 0 when empty.
double tuning_error(const std::vector<TuneSample>& samples, double scale);

struct ScaleFit {
  double scale;
  double error;
};
// Coarse grid 80..800 step 20, then every integer within 20 of the best.
ScaleFit fit_scale(const std::vector<TuneSample>& training);

// Lowest and highest value a weight may take while tuning.
struct WeightRange {
  int low;
  int high;
};
WeightRange tuning_range(int index, int rangePercent);

// One coordinate pass over every weight with the given step; `error` is the current training
// error on entry and on return. Returns the number of weights changed.
int tuning_pass(const std::vector<TuneSample>& training, double scale, int step,
                int rangePercent, double& error);

// The whole tool: 0 accepted and written, 2 no positions, 3 output not writable, 4 rejected.
int run_tuning(const TuneSettings& settings, std::ostream& out);

}  // namespace talvek::tools

/*
 * Fits the evaluation weights to self-play results by coordinate descent on a squared prediction
 * error. run_tuning() drives it: reset to the defaults, collect samples, split them, fit one
 * scale, run passes with shrinking steps, then judge by the held-out part. The weights are shared
 * state of the evaluation, so tuning_error() measures whatever set_weight() last left there.
 * Errors are comparable only while the samples and the scale stay fixed, so both are settled
 * before the first weight moves.
 */
#include "tools/tuning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "eval/evaluate.h"
#include "eval/weights.h"
#include "eval/weights_file.h"

namespace talvek::tools {

using namespace core;
using namespace eval;

namespace {

constexpr uint32_t SPLIT_SEED = 20261030;
constexpr int MIN_RANGE = 8;
constexpr int MAX_SHOWN_CHANGES = 15;
// From this pass on a pass without changes ends the tuning (the steps no longer shrink).
constexpr int EARLY_STOP_PASS = 3;

int passStep(int pass) { return pass == 0 ? 8 : pass == 1 ? 4 : pass == 2 ? 2 : 1; }

// The format must match the argument types, hence the int cast where a size is printed with %d.
// Text beyond 255 characters is cut off.
std::string formatted(const char* format, auto... values) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

// Tries one value for a weight; keeps it when the training error falls strictly.
bool tryValue(const std::vector<TuneSample>& training, double scale, int index, int value,
              int previous, double& error) {
  // The evaluation reads the shared weights, so the candidate has to be installed before it can be
  // measured. `previous` must be the value in force on entry, or a rejected trial would not
  // restore it. A tie counts as a rejection, so a weight that affects no sample stays where it is.
  set_weight(index, value);
  const double candidate = tuning_error(training, scale);
  if (candidate < error) {
    error = candidate;
    return true;
  }
  set_weight(index, previous);
  return false;
}

struct WeightChange {
  int index;
  int from;
  int to;
};

std::vector<WeightChange> changesSince(const std::vector<int>& start) {
  std::vector<WeightChange> changes;
  for (int i = 0; i < weight_count(); ++i)
    if (weight_current(i) != start[i]) changes.push_back({i, start[i], weight_current(i)});
  // Ordered by the size of the change, whatever its sign: -15 comes before +10. The stable sort
  // leaves equal changes in index order.
  std::stable_sort(changes.begin(), changes.end(), [](const WeightChange& x, const WeightChange& y) {
    return std::abs(x.to - x.from) > std::abs(y.to - y.from);
  });
  return changes;
}

// Saved under a temporary name and renamed, so an interrupted run leaves no half-written file.
bool saveAtomically(const std::string& path, std::string& error) {
  const std::string temporary = path + ".tmp";
  if (!saveWeightsFile(temporary, error)) return false;
  if (std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  error = "cannot write '" + path + "'";
  return false;
}

void printHeader(const TuneSettings& settings, std::ostream& out) {
  const std::string rule(65, '=');
  out << rule << '\n'
      << " Talvek Texel tuning\n"
      << "   self play games : " << settings.games << " at depth " << settings.depth << '\n'
      << "   parameters      : " << weight_count() << '\n'
      << "   output          : " << settings.outputPath << '\n'
      << rule << std::endl;
}

}  // namespace

void split_samples(std::vector<TuneSample>& samples, int validationPercent,
                   std::vector<TuneSample>& validation) {
  std::mt19937 generator(SPLIT_SEED);
  // A Fisher-Yates shuffle from the back; with zero or one sample it does nothing. The generator's
  // sequence is fixed by the standard but the distribution's is not, so the same split is certain
  // only with the same standard library.
  for (size_t i = samples.size(); i > 1; --i) {
    std::uniform_int_distribution<size_t> pick(0, i - 1);
    std::swap(samples[i - 1], samples[pick(generator)]);
  }
  const size_t n = samples.size();
  // With 1000 samples, 20 percent gives 200, while 40 percent is capped at 250. Fewer than four
  // samples give an empty validation set.
  const size_t count = std::min(n * size_t(validationPercent) / 100, n / 4);
  validation.assign(samples.begin(), samples.begin() + count);
  samples.erase(samples.begin(), samples.begin() + count);
}

double win_probability(double score, double scale) {
  const double x = score / scale;
  // The cut-offs skip exp() where the result is 1 to double precision or below 1e-17. A score
  // equal to the scale gives x = 1 and about 0.73.
  if (x > 40) return 1;
  if (x < -40) return 0;
  return 1 / (1 + std::exp(-x));
}

double tuning_error(const std::vector<TuneSample>& samples, double scale) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (const TuneSample& sample : samples) {
    const int score = evaluateScore(sample.pos);
    // evaluateScore() is from the side to move but the label is White's, so the sign flips when
    // Black moves. With Black to move, a score of 100 and scale 300, White's prediction is about
    // 0.42.
    const double white = sample.pos.sideToMove == WHITE ? score : -score;
    const double miss = win_probability(white, scale) - sample.label;
    sum += miss * miss;
  }
  return sum / double(samples.size());
}

ScaleFit fit_scale(const std::vector<TuneSample>& training) {
  // The huge starting error lets the first scale tried replace it. On ties the earlier scale
  // stays.
  ScaleFit best{300, 1e30};
  auto consider = [&](double scale) {
    const double error = tuning_error(training, scale);
    if (error < best.error) best = {scale, error};
  };
  for (int k = 80; k <= 800; k += 20) consider(k);
  const int coarse = int(best.scale);
  // The upper bound follows the best scale found so far while the start stays fixed: a coarse best
  // of 300 starts at 280, and an improvement at 310 moves the end to 330.
  for (int k = coarse - 20; k <= int(best.scale) + 20; ++k)
    if (k > 0) consider(k);
  return best;
}

WeightRange tuning_range(int index, int rangePercent) {
  const WeightRow& row = weight_row(index);
  // A default of 100 at 20 percent may move by 20. A default of 10 would get only 2, so it is
  // lifted to 8, which still admits the first pass's step of 8. The row's own limits then clip the
  // result.
  const int r = std::max(std::abs(row.defaultValue) * rangePercent / 100, MIN_RANGE);
  return {std::max(row.defaultValue - r, row.minimum), std::min(row.defaultValue + r, row.maximum)};
}

int tuning_pass(const std::vector<TuneSample>& training, double scale, int step,
                int rangePercent, double& error) {
  int changed = 0;
  for (int i = 0; i < weight_count(); ++i) {
    const WeightRange range = tuning_range(i, rangePercent);
    const int v = weight_current(i);
    // Up is tried first, and down only if up is out of range or no better, so a weight moves at
    // most one step per pass. Later weights are measured with the moves already accepted. The
    // range is centred on the default, so repeated passes cannot carry a weight beyond it.
    for (const int candidate : {v + step, v - step}) {
      if (candidate < range.low || candidate > range.high) continue;
      if (tryValue(training, scale, i, candidate, v, error)) {
        ++changed;
        break;
      }
    }
  }
  return changed;
}

int run_tuning(const TuneSettings& settings, std::ostream& out) {
  printHeader(settings, out);
  // The games, the search ranges and the final comparison all take the defaults as their baseline,
  // whatever weights were in force before.
  reset_weights();

  TuneData data = collect_samples(settings, out);
  out << "  collected " << data.samples.size() << " positions (" << data.whiteWins
      << " white wins, " << data.blackWins << " black wins, " << data.draws << " draws)"
      << std::endl;
  if (data.samples.empty()) {
    out << "tune: no positions collected" << std::endl;
    return 2;
  }

  // An alias, not a copy: after the split data.samples holds the training part only.
  std::vector<TuneSample>& training = data.samples;
  std::vector<TuneSample> validation;
  split_samples(training, settings.validationPercent, validation);
  out << " split: " << training.size() << " train / " << validation.size() << " validation"
      << std::endl;

  // Fitted on the training part alone, so the validation set has no say in the scale.
  const ScaleFit fit = fit_scale(training);
  const double validationBefore = tuning_error(validation, fit.scale);
  out << formatted(" K = %.0f cp, train error %.6f, validation error %.6f", fit.scale, fit.error,
                   validationBefore)
      << std::endl;

  std::vector<int> start(weight_count());
  for (int i = 0; i < weight_count(); ++i) start[i] = weight_current(i);
  double error = fit.error;
  for (int pass = 0; pass < settings.passes; ++pass) {
    const int step = passStep(pass);
    const int changed = tuning_pass(training, fit.scale, step, settings.rangePercent, error);
    out << formatted(" pass %d (step %d): error %.6f, %d parameters changed", pass + 1, step,
                     error, changed)
        << std::endl;
    // From here the step is 1, so a pass without changes would only repeat the same trials. An
    // earlier idle pass does not stop the loop, since a smaller step may still help.
    if (pass >= EARLY_STOP_PASS && changed == 0) break;
  }

  const std::vector<WeightChange> changes = changesSince(start);
  const double validationAfter = tuning_error(validation, fit.scale);
  out << formatted("\n train      : %.6f -> %.6f", fit.error, error) << '\n'
      << formatted(" validation : %.6f -> %.6f", validationBefore, validationAfter) << '\n'
      << formatted(" %d of %d parameters changed", int(changes.size()), weight_count())
      << std::endl;

  // Equal errors are rejected too. That covers a run in which no weight moved, and an empty
  // validation set, whose error is 0 both before and after.
  if (!(validationAfter < validationBefore)) {
    out << " REJECTED: the tuning did not improve the validation set, keeping the\n"
        << " compiled defaults (a tuning that only helps the training set is overfitting)"
        << std::endl;
    reset_weights();
    return 4;
  }

  out << " biggest changes:\n";
  for (size_t k = 0; k < changes.size() && k < MAX_SHOWN_CHANGES; ++k) {
    const WeightChange& c = changes[k];
    out << formatted("   %-34s %6d -> %6d  (%+d)", weight_row(c.index).name, c.from, c.to,
                     c.to - c.from)
        << '\n';
  }
  std::string writeError;
  if (!saveAtomically(settings.outputPath, writeError)) {
    out << "tune: cannot write " << settings.outputPath << " (" << writeError << ")" << std::endl;
    return 3;
  }
  const std::string& path = settings.outputPath;
  out << "\n ACCEPTED, tuned weights written to " << path << '\n'
      << " use them with: setoption name WeightsFile value " << path << '\n'
      << "                setoption name ReloadWeights\n"
      << " and measure them: talvek --match <engine> 1320 50 6 1000 2800 v2800-ausgeglichen "
         "reports 8 0 "
      << path << '\n'
      << " (the style profiles in src/botdata are absolute values; a tuned\n"
      << "  baseline has to be folded into them to reach the bots)" << std::endl;
  return 0;
}

}  // namespace talvek::tools

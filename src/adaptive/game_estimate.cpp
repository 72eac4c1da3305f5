/*
 * Turns one side's rated moves into an Elo estimate with a range, and reads the constants of that
 * mapping from a text file. One table of named fields drives the parser, so unknown names,
 * duplicates, bounds and gaps are checked against the same list. The calibration in force starts
 * as the built-in constants and is replaced by the setter or the loader; game_estimate does not
 * read it but takes its constants as an argument.
 */
#include "adaptive/game_estimate.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "bots/data_dir.h"

namespace talvek::adaptive {

namespace {

// While few moves are known their spread says little: V starts from move_variance with the
// weight of this many moves.
constexpr double PRIOR_MOVES = 3.0;
// Fewer moves than this never make an estimate firm, however flat the mapping is where it lies.
constexpr int FIRM_MOVES = 10;

TrackerCalibration calibrationInForce = default_tracker_calibration();

enum class Bound { Any, NonNegative, Positive };

struct Field {
  const char* name;
  double TrackerCalibration::*member;
  Bound bound;
};

// A constant needs an entry here to be readable, and an entry also makes it mandatory in the file.
// The positive bounds on scale and offset keep the logarithm and the division in game_estimate
// defined for mean values from 0 up.
constexpr Field FIELDS[] = {
    {"intercept", &TrackerCalibration::intercept, Bound::Any},
    {"scale", &TrackerCalibration::scale, Bound::Positive},
    {"offset", &TrackerCalibration::offset, Bound::Positive},
    {"decided", &TrackerCalibration::decided, Bound::Positive},
    {"residual", &TrackerCalibration::residual, Bound::NonNegative},
    {"move_variance", &TrackerCalibration::move_variance, Bound::Positive},
    {"range_z", &TrackerCalibration::range_z, Bound::Positive},
};

std::string fieldProblem(const Field& field, const std::string& text, double& value) {
  std::istringstream in(text);
  std::string extra;
  // The read into extra has to fail: it catches trailing text, so "12 cp" is refused instead of
  // being read as 12.
  if (!(in >> value) || !std::isfinite(value) || (in >> extra))
    return std::string(field.name) + " '" + text + "' is not a number";
  if (field.bound == Bound::Positive && value <= 0)
    return std::string(field.name) + " " + text + " must be above 0";
  if (field.bound == Bound::NonNegative && value < 0)
    return std::string(field.name) + " " + text + " must not be negative";
  return {};
}

}  // namespace

const TrackerCalibration& default_tracker_calibration() {
  // As fitted into data/tracker_calibration.txt on 2026-12-17 (368 game sides).
  static const TrackerCalibration fitted{101355.7637, 17333.0971, 300,  500,
                                         464.7314,    242.1591,   1.52};
  return fitted;
}

bool parse_tracker_calibration(std::istream& in, TrackerCalibration& calibration,
                               std::string& error) {
  TrackerCalibration parsed;
  bool seen[std::size(FIELDS)] = {};
  std::string line;
  int lineNumber = 0;
  const auto fail = [&](const std::string& reason) {
    error = "line " + std::to_string(lineNumber) + ": " + reason;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNumber;
    std::istringstream words(line);
    std::string name;
    if (!(words >> name) || name[0] == '#') continue;
    std::string value;
    // Takes the rest of the line and not just one word, so that stray text after the number
    // reaches fieldProblem. A name without a value leaves this empty, which is reported as not a
    // number.
    std::getline(words >> std::ws, value);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
      value.pop_back();
    const auto field = std::find_if(std::begin(FIELDS), std::end(FIELDS),
                                    [&](const Field& f) { return name == f.name; });
    if (field == std::end(FIELDS)) return fail("unknown constant '" + name + "'");
    const size_t index = size_t(field - std::begin(FIELDS));
    if (seen[index]) return fail(name + " given twice");
    double number = 0;
    if (const std::string problem = fieldProblem(*field, value, number); !problem.empty())
      return fail(problem);
    parsed.*(field->member) = number;
    seen[index] = true;
  }
  ++lineNumber;
  for (size_t i = 0; i < std::size(FIELDS); ++i)
    if (!seen[i]) return fail(std::string("missing constant ") + FIELDS[i].name);
  // Assigned only after every check has passed, so a failed parse leaves the caller's constants
  // untouched.
  calibration = parsed;
  return true;
}

const TrackerCalibration& tracker_calibration() { return calibrationInForce; }

void set_tracker_calibration(const TrackerCalibration& calibration) {
  calibrationInForce = calibration;
}

void load_tracker_calibration(std::ostream& out) {
  // The defaults go in first, so when no file is found they are in force even if other constants
  // had been set before.
  calibrationInForce = default_tracker_calibration();
  const std::string path = bots::findDataFile(TRACKER_CALIBRATION_FILE_NAME);
  if (path.empty()) return;
  bots::loadDataFile(path, parse_tracker_calibration, calibrationInForce, out,
                     "tracker calibration", "built-in constants are used");
}

std::optional<GameEstimate> game_estimate(const std::vector<RatedMove>& moves,
                                          const TrackerCalibration& calibration) {
  double sum = 0;
  int count = 0;
  for (const RatedMove& move : moves)
    if (std::abs(move.best) <= calibration.decided) {
      sum += move.value;
      ++count;
    }
  if (count == 0) return std::nullopt;
  const double mean = sum / count;
  double squares = 0;
  for (const RatedMove& move : moves)
    if (std::abs(move.best) <= calibration.decided) squares += (move.value - mean) * (move.value - mean);
  // The prior also keeps the divisor above 0. With one counted move squares is 0 and the divisor
  // 3, so the variance is exactly move_variance.
  const double variance =
      (squares + PRIOR_MOVES * calibration.move_variance) / (count - 1 + PRIOR_MOVES);

  GameEstimate result;
  result.moves = count;
  // With the built-in constants a mean of 0 gives about 2492 and a mean of 20 about 1373, so a
  // larger mean means a lower estimate.
  const double raw = calibration.intercept - calibration.scale * std::log(mean + calibration.offset);
  result.estimate = std::clamp(raw, ESTIMATE_MIN, ESTIMATE_MAX);
  // Elo lost per unit of the mean at this point of the curve, about 54 at a mean of 20 with the
  // built-in constants. Its square carries the variance of the mean, variance / count, over to
  // Elo.
  const double slope = calibration.scale / (mean + calibration.offset);
  const double sampling = slope * slope * variance / count;
  const double residual = calibration.residual * calibration.residual;
  result.sigma = std::sqrt(residual + sampling);
  result.sampling_sigma = std::sqrt(sampling);
  result.firm = count >= FIRM_MOVES && sampling <= residual;
  const double half = calibration.range_z * result.sigma;
  // The range is laid around raw, not around the clamped estimate. A raw figure of 4000 with a
  // half width of 300 therefore gives 3400 for both ends.
  result.low = std::clamp(raw - half, ESTIMATE_MIN, ESTIMATE_MAX);
  result.high = std::clamp(raw + half, ESTIMATE_MIN, ESTIMATE_MAX);
  return result;
}

}  // namespace talvek::adaptive

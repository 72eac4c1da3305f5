/*
 * Turns the rated moves of one side into an Elo figure with a range. move_features reduces the
 * counted moves to a few averages, and game_estimate weighs these with fitted constants and
 * derives the uncertainty from the number of moves. The constants in force are shared by the
 * process and are replaced as a whole, by the setter or from a file. game_estimate does not look
 * at them itself: it uses the calibration its caller hands in.
 */
#include "adaptive/game_estimate.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "bots/data_dir.h"

namespace talvek::adaptive {

namespace {

// The features' shapes, part of what the weights were fitted to: the offsets keep a game of
// perfect moves finite, the cap keeps one lost piece from outweighing a game of moves, and the
// thresholds (MISTAKE_CP, BLUNDER_CP in the header) are a mistake's and a blunder's size as
// players speak of them.
constexpr double VALUE_OFFSET = 3.0;
constexpr double LOSS_OFFSET = 10.0;
constexpr double LOSS_CAP_CP = 500.0;
// Fewer moves than this never make an estimate firm, however few the moves' share of sigma.
constexpr int FIRM_MOVES = 10;

TrackerCalibration calibrationInForce = default_tracker_calibration();

// What sign a constant may have. The intercept and the weights may take either, since a feature
// can speak for or against a player.
enum class Bound { Any, NonNegative, Positive };

struct Field {
  const char* name;
  double TrackerCalibration::*member;
  Bound bound;
};

// A constant needs a row here to be read at all. The position of a row is also its index in the
// parser's seen array, and the first row not seen is the one reported as missing.
constexpr Field FIELDS[] = {
    {"population_mean", &TrackerCalibration::population_mean, Bound::Positive},
    {"population_sigma", &TrackerCalibration::population_sigma, Bound::Positive},
    {"decided", &TrackerCalibration::decided, Bound::Positive},
    {"shrink_moves", &TrackerCalibration::shrink_moves, Bound::NonNegative},
    {"intercept", &TrackerCalibration::intercept, Bound::Any},
    {"weight_log_value", &TrackerCalibration::weight_log_value, Bound::Any},
    {"weight_log_loss", &TrackerCalibration::weight_log_loss, Bound::Any},
    {"weight_best_share", &TrackerCalibration::weight_best_share, Bound::Any},
    {"weight_mistake_share", &TrackerCalibration::weight_mistake_share, Bound::Any},
    {"weight_blunder_share", &TrackerCalibration::weight_blunder_share, Bound::Any},
    {"residual", &TrackerCalibration::residual, Bound::NonNegative},
    {"move_spread", &TrackerCalibration::move_spread, Bound::NonNegative},
    {"range_z", &TrackerCalibration::range_z, Bound::Positive},
};

// Returns an empty string when the text is one finite number within its bound. Trailing text is
// caught by the second read: "12x" gives 12 and leaves "x". An empty text, from a name without a
// value, fails the first read.
std::string fieldProblem(const Field& field, const std::string& text, double& value) {
  std::istringstream in(text);
  std::string extra;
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
  // As fitted into data/tracker_calibration.txt (see its header).
  static const TrackerCalibration fitted{
      1531.2005, 211.3895, 1000, 10, 822.2817,
      33.0524, -198.2083, 40.6127, -410.6917, -206.7515,
      185.4981, 201.1514, 1.292};
  return fitted;
}

bool parse_tracker_calibration(std::istream& in, TrackerCalibration& calibration,
                               std::string& error) {
  // Starts from zeros rather than from the defaults, which is why every constant must be present.
  // The caller's calibration is replaced only after that check.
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
    // Takes the whole rest of the line, so an error can quote all of it; the loop below then trims
    // trailing blanks and the '\r' of Windows line ends.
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
  calibration = parsed;
  return true;
}

const TrackerCalibration& tracker_calibration() { return calibrationInForce; }

void set_tracker_calibration(const TrackerCalibration& calibration) {
  calibrationInForce = calibration;
}

void load_tracker_calibration(std::ostream& out) {
  // The defaults go in first, so a missing file needs no further step and no message.
  calibrationInForce = default_tracker_calibration();
  const std::string path = bots::findDataFile(TRACKER_CALIBRATION_FILE_NAME);
  if (path.empty()) return;
  bots::loadDataFile(path, parse_tracker_calibration, calibrationInForce, out,
                     "tracker calibration", "built-in constants are used");
}

std::optional<MoveFeatures> move_features(const std::vector<RatedMove>& moves, double decided) {
  MoveFeatures f;
  double values = 0, losses = 0;
  for (const RatedMove& move : moves) {
    // The bound itself still counts: with decided at 1000, a best score of 1000 is kept and 1001
    // is skipped.
    if (std::abs(move.best) > decided) continue;
    // A move scored above the best candidate counts as losing nothing, and a loss of 900 counts as
    // 500.
    const double loss = std::clamp(move.best - move.played, 0.0, LOSS_CAP_CP);
    ++f.moves;
    values += move.value;
    losses += loss;
    f.best_share += loss == 0;
    // The shares overlap: a loss of 350 counts as a mistake and as a blunder. Four moves losing 0,
    // 0, 100 and 300 give a best share of 0.5, a mistake share of 0.5, a blunder share of 0.25 and
    // a log_loss of ln(100 + 10), about 4.70.
    f.mistake_share += loss >= MISTAKE_CP;
    f.blunder_share += loss >= BLUNDER_CP;
  }
  if (f.moves == 0) return std::nullopt;
  const double n = f.moves;
  f.log_value = std::log(values / n + VALUE_OFFSET);
  f.log_loss = std::log(losses / n + LOSS_OFFSET);
  f.best_share /= n;
  f.mistake_share /= n;
  f.blunder_share /= n;
  return f;
}

std::optional<GameEstimate> game_estimate(const std::vector<RatedMove>& moves,
                                          const TrackerCalibration& c) {
  const std::optional<MoveFeatures> f = move_features(moves, c.decided);
  if (!f) return std::nullopt;
  const double n = f->moves;
  const double evidence = c.intercept + c.weight_log_value * f->log_value +
                          c.weight_log_loss * f->log_loss + c.weight_best_share * f->best_share +
                          c.weight_mistake_share * f->mistake_share +
                          c.weight_blunder_share * f->blunder_share;
  // With shrink_moves at 10, ten moves give the evidence half its weight and thirty give it three
  // quarters. At least one move is counted here, so the divisor is above 0 even when shrink_moves
  // is 0.
  const double raw = c.population_mean + n / (n + c.shrink_moves) * evidence;

  GameEstimate result;
  result.moves = f->moves;
  result.estimate = std::clamp(raw, ESTIMATE_MIN, ESTIMATE_MAX);
  const double residual = c.residual * c.residual;
  const double sampling = c.move_spread * c.move_spread / n;
  // With the built-in constants one move gives about 274, which is cut to the population's 211.4,
  // so the estimate is not yet informative; from four moves on sigma falls just below that limit.
  result.sigma = std::min(std::sqrt(residual + sampling), c.population_sigma);
  result.sampling_sigma = std::min(std::sqrt(sampling), result.sigma);
  result.firm = f->moves >= FIRM_MOVES && sampling <= residual;
  result.informative = result.sigma < c.population_sigma;
  const double half = c.range_z * result.sigma;
  // The range is laid around the raw figure and each end is clamped by itself. A raw 3500 with a
  // half width of 200 gives the estimate 3400 and the range 3300 to 3400.
  result.low = std::clamp(raw - half, ESTIMATE_MIN, ESTIMATE_MAX);
  result.high = std::clamp(raw + half, ESTIMATE_MIN, ESTIMATE_MAX);
  return result;
}

}  // namespace talvek::adaptive

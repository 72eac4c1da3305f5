#pragma once
// The whole-game estimate of one side: every move the tracker rated in the game, turned into
// an Elo figure on the measured scale and a range that says how sure that figure is. The
// per-move values come from the rating model unchanged; what maps their mean to Elo is fitted
// from games of players with known ratings (tools/tracker/fit_tracker.py) and stored as
// data/tracker_calibration.txt:
//
//   # <free header lines: when and from which games the constants were fitted>
//   intercept <Elo at a mean move value of 0 minus scale * ln(offset)>
//   ...                            (one "name value" line per constant, each exactly once)
//
// Estimate E = intercept - scale * ln(mean + offset), over the side's moves whose best score
// lay within +-decided centipawns (in a decided position every move looks accurate). Range:
// E -+ range_z * sigma with sigma^2 = residual^2 + (scale / (mean + offset))^2 * V / n, where
// V is the spread of the move values, shrunk toward move_variance while few moves are known.

#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace talvek::adaptive {

inline constexpr const char* TRACKER_CALIBRATION_FILE_NAME = "tracker_calibration.txt";

struct TrackerCalibration {
  double intercept = 0;
  double scale = 0;          // Elo per unit of ln(mean value + offset)
  double offset = 0;         // keeps a game of perfect moves finite
  double decided = 0;        // |best score| in cp beyond which a move is not counted
  double residual = 0;       // spread of the measured ratings around a long game's estimate
  double move_variance = 0;  // typical variance of one move's value, the prior of V
  double range_z = 0;        // half width of the range in units of sigma
};

// The constants fitted with the data set in reports/tracker; the engine uses them when no
// calibration file is found or the one found is broken.
const TrackerCalibration& default_tracker_calibration();

// Reads a calibration file. On failure returns false with error "line N: <reason>".
bool parse_tracker_calibration(std::istream& in, TrackerCalibration& calibration,
                               std::string& error);

// The calibration in force, and its replacement. load_tracker_calibration looks for the file in
// the data directory; a broken file prints one line on out and leaves the defaults in force.
const TrackerCalibration& tracker_calibration();
void set_tracker_calibration(const TrackerCalibration& calibration);
void load_tracker_calibration(std::ostream& out);

// One rated move: the best candidate's score and the played move's (mover's view, cp) and the
// move's value.
struct RatedMove {
  double best = 0;
  double value = 0;
  double played = 0;
};

struct GameEstimate {
  double estimate = 0;
  double low = 0;
  double high = 0;
  double sigma = 0;           // standard deviation behind the range
  double sampling_sigma = 0;  // the part of it that more moves of the game would shrink
  int moves = 0;     // moves counted
  // More moves would hardly narrow the range: at least 10 moves, and their share of sigma^2
  // is below the residual's.
  bool firm = false;
};

// Lowest and highest figures an estimate or a range end can take.
constexpr double ESTIMATE_MIN = 100;
constexpr double ESTIMATE_MAX = 3400;

// The estimate of a side from its rated moves; none before the first counted move.
std::optional<GameEstimate> game_estimate(const std::vector<RatedMove>& moves,
                                          const TrackerCalibration& calibration);

}  // namespace talvek::adaptive

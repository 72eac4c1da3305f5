#pragma once
// The whole-game estimate of one side: every move the tracker rated in the game, turned into
// an Elo figure on the scale of the human games it was calibrated on (lichess rapid and
// classical, 2013-2016) and a range that says how sure that figure is. The per-move values come
// from the rating model unchanged; what maps them to Elo is fitted from rated human games
// (tools/tracker/fit_tracker.py) and stored as data/tracker_calibration.txt:
//
//   # <free header lines: when and from which games the constants were fitted>
//   population_mean <mean rating of the fitted players>
//   ...                            (one "name value" line per constant, each exactly once)
//
// Over the side's n moves whose best score lay within +-decided centipawns (in a decided
// position every move looks accurate), a few features f of the moves (below) give
//   E = population_mean + n / (n + shrink_moves) * (intercept + sum of weight_f * f),
// drawn toward the population while few moves are known, and the range E -+ range_z * sigma with
//   sigma^2 = residual^2 + move_spread^2 / n, at most population_sigma.

#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace talvek::adaptive {

inline constexpr const char* TRACKER_CALIBRATION_FILE_NAME = "tracker_calibration.txt";

// A move that loses this many centipawns or more (best less played) is a mistake; this many a
// blunder. Two of the estimate's features count them; the game review names moves by them.
constexpr double MISTAKE_CP = 100;
constexpr double BLUNDER_CP = 300;

struct TrackerCalibration {
  double population_mean = 0;   // the fitted players' ratings: their mean
  double population_sigma = 0;  // ... and standard deviation; no estimate is less sure
  double decided = 0;           // |best score| in cp beyond which a move is not counted
  double shrink_moves = 0;      // moves at which the evidence counts half
  double intercept = 0;
  double weight_log_value = 0;     // Elo per unit of ln(mean move value + 3)
  double weight_log_loss = 0;      // ... of ln(mean centipawn loss + 10)
  double weight_best_share = 0;    // ... of the share of moves that lost nothing
  double weight_mistake_share = 0; // ... of the share that lost 100 cp or more
  double weight_blunder_share = 0; // ... of the share that lost 300 cp or more
  double residual = 0;     // spread of the ratings around a long game's estimate
  double move_spread = 0;  // what one move adds to the spread: its part shrinks as 1/n
  double range_z = 0;      // half width of the range in units of sigma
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

// What the estimate reads from a side's counted moves.
struct MoveFeatures {
  int moves = 0;
  double log_value = 0, log_loss = 0, best_share = 0, mistake_share = 0, blunder_share = 0;
};

// The features of the moves whose best score lay within +-decided; none without such a move.
std::optional<MoveFeatures> move_features(const std::vector<RatedMove>& moves, double decided);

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
  // The range is narrower than the population's spread: the estimate tells this player apart.
  bool informative = false;
};

// Lowest and highest figures an estimate or a range end can take.
constexpr double ESTIMATE_MIN = 100;
constexpr double ESTIMATE_MAX = 3400;

// The estimate of a side from its rated moves; none before the first counted move.
std::optional<GameEstimate> game_estimate(const std::vector<RatedMove>& moves,
                                          const TrackerCalibration& calibration);

}  // namespace talvek::adaptive

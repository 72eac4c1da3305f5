#pragma once
// The rating model behind the live performance figures: how much winning chance one move
// gave away, and a per-side Elo estimate from a short window of such losses, with a floor,
// a cap and a loss guard that keeps a lost side from earning a high figure with moves that
// no longer matter. Pure arithmetic; the tracker serialises the calls.

#include <optional>
#include <string>

namespace talvek::adaptive {

// Win percentage (0..100) of a score in centipawns from the mover's view.
double win_percent(double score);

// The value to rate for one move: 100 - accuracy of the loss in win percentage between the
// best and the played score, discounted for small losses in simplified endgames. The counts
// are of both colours on the board before the move.
double move_loss(double best, double played, int queens, int minor_and_rook_count);

struct SideRating {
  double base = 2900.0;              // estimate at zero loss
  double slope = 40.0;               // Elo per point of average loss
  double exponent = 1.0;
  double floor = 400.0;
  double cap = 2800.0;               // highest estimate shown as a number
  double guard_trigger = -150.0;     // a score at or below this starts the loss guard
  double guard_release = -50.0;      // a score at or above this ends it
  double recovery_factor = 40.0;     // Elo per win-percentage point regained under the guard
  double recovery_min_cp = 25.0;
  double recovery_min_pct = 1.0;

  double window[3] = {0, 0, 0};      // the last three move values, a ring
  int window_count = 0;
  int window_next = 0;
  double estimate = 2900.0;
  double held = 2900.0;              // level held while the guard is active
  double raw = 2900.0;               // held level plus recovery, last computed
  bool loss_guard = false;
  std::optional<double> guard_reference;  // score where the guard started or last dropped
  std::optional<double> last_score;       // score of the side's previous rated move
};

// Feeds one move's value x (0..100) and the score after it (cp, mover's view). Values that are
// not finite or out of range change nothing.
void rate_move(SideRating& rating, double score, double x);

// ">2800" above the cap, else the estimate rounded to the nearest hundred, at most the cap.
std::string shown_elo(const SideRating& rating);

void reset_rating(SideRating& rating);

}  // namespace talvek::adaptive

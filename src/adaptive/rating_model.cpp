#include "adaptive/rating_model.h"

#include <algorithm>
#include <cmath>

namespace talvek::adaptive {

namespace {

// Endgames with no queen and few pieces discount small losses: a loss of ENDGAME_LOSS_SCALE
// points or more counts fully, a loss near zero ENDGAME_DISCOUNT less.
constexpr double ENDGAME_DISCOUNT = 0.3;
constexpr double ENDGAME_LOSS_SCALE = 15.0;
constexpr int ENDGAME_MAX_PIECES = 4;

constexpr double WIN_SCORE_LIMIT = 1000.0;
constexpr double WIN_AT_LOSING_LIMIT = 2.455256365856777;  // win_percent(-1000)

double accuracy(double loss) {
  if (!std::isfinite(loss)) return 100.0;
  const double a =
      103.1668100711649 * std::exp(-0.04354415386753951 * std::min(loss, 100.0)) -
      3.166924740191411 + 1.0;
  return std::clamp(a, 0.0, 100.0);
}

double average(const SideRating& r) {
  double sum = 0;
  for (int i = 0; i < r.window_count; ++i) sum += r.window[i];
  return sum / r.window_count;
}

// The recovery a guarded side earns since the guard reference, on top of the level H.
void applyRecovery(SideRating& r, double score, double estimate, double& level) {
  const double reference = *r.guard_reference;
  const double gained = win_percent(score) - win_percent(reference);
  if (score - reference >= r.recovery_min_cp && gained >= r.recovery_min_pct) {
    level += r.recovery_factor * gained;
    r.raw = level;
  }
  // Worse than after the side's previous move: no rise at all.
  if (r.last_score && *r.last_score > score) {
    level = std::min(level, estimate);
    r.raw = level;
  }
}

}  // namespace

double win_percent(double score) {
  if (!std::isfinite(score)) return 50.0;
  if (score < -WIN_SCORE_LIMIT) return WIN_AT_LOSING_LIMIT;
  return 100.0 / (1.0 + std::exp(-0.00368208 * std::min(score, WIN_SCORE_LIMIT)));
}

double move_loss(double best, double played, int queens, int minor_and_rook_count) {
  const double loss = std::max(win_percent(best) - win_percent(played), 0.0);
  double factor = 1.0;
  if (queens == 0 && minor_and_rook_count <= ENDGAME_MAX_PIECES)
    factor = 1.0 - ENDGAME_DISCOUNT * (1.0 - std::min(loss / ENDGAME_LOSS_SCALE, 1.0));
  return factor * (100.0 - accuracy(loss));
}

void rate_move(SideRating& r, double score, double x) {
  if (!std::isfinite(x) || x < 0 || x > 100 || !std::isfinite(score)) return;
  r.window[r.window_next] = x;
  r.window_count = std::min(r.window_count, 2) + 1;
  r.window_next = (r.window_next + 1) % 3;
  const double g = std::max(r.floor, r.base - r.slope * std::pow(average(r), r.exponent));
  double e = r.estimate;

  const bool starting = score <= r.guard_trigger && !r.loss_guard;
  if (starting) {
    r.loss_guard = true;
    r.guard_reference = score;
    r.held = std::min(e, g);
  } else if (score >= r.guard_release || !r.loss_guard) {
    r.loss_guard = false;
    if (score >= r.guard_release) r.guard_reference.reset();
    r.raw = r.base;
    r.estimate = g;
    r.last_score = score;
    return;
  }

  // Under the guard the estimate falls freely but rises only to the held level plus recovery.
  double level;
  if (g < e) {
    r.estimate = r.held = r.raw = g;
    e = g;
    r.guard_reference = score;
    level = g;
  } else {
    level = r.held;
    r.raw = r.held;
  }
  if (r.guard_reference) applyRecovery(r, score, e, level);
  r.estimate = std::min(g, std::max(e, level));
  r.last_score = score;
}

std::string shown_elo(const SideRating& r) {
  if (r.estimate > r.cap) return std::string(">").append(std::to_string(int(r.cap)));
  const double rounded = std::floor((r.estimate + 50.0) / 100.0) * 100.0;
  return std::to_string(int(std::min(r.cap, rounded)));
}

void reset_rating(SideRating& r) {
  r.estimate = r.held = r.raw = r.base;
  std::fill(std::begin(r.window), std::end(r.window), 0.0);
  r.window_count = 0;
  r.window_next = 0;
  r.loss_guard = false;
  r.guard_reference.reset();
  r.last_score.reset();
}

}  // namespace talvek::adaptive

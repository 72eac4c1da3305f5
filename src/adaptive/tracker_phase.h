#pragma once
// The tracker phase every search thread runs first: within a small time budget, rate the
// queued moves of the game with short full-strength searches.

#include <optional>

#include "adaptive/performance_tracker.h"
#include "core/position.h"
#include "search/search_request.h"

namespace talvek::adaptive {

// The depth the phase's searches stop at, whatever time is left.
constexpr int TRACKER_DEPTH = 8;

// Milliseconds the phase may spend for this request on this root: a tenth of a fixed move
// time or a hundredth of the mover's clock (100 without one), at most 100.
int64_t tracker_budget_ms(const search::SearchLimits& limits, const core::Position& root);

void run_tracker_phase(const search::SearchRequest& request, const core::Position& root);

// The best candidate's score and the played move's score, both from the mover's view.
struct MoveScores {
  int best = 0;
  int played = 0;
};
// Rates one move with the searches of the phase, limited by depth alone so that every run gives
// the same scores (one thread; the caller clears the transposition table where it wants runs to
// be independent). None when the searches find no move.
std::optional<MoveScores> rate_to_depth(const PendingMove& entry, int depth);

}  // namespace talvek::adaptive

#pragma once
// The tracker phase every search thread runs first: within a small time budget, rate the
// queued moves of the game with short full-strength searches.

#include "core/position.h"
#include "search/search_request.h"

namespace talvek::adaptive {

// Milliseconds the phase may spend for this request on this root: a tenth of a fixed move
// time or a hundredth of the mover's clock (100 without one), at most 100.
int64_t tracker_budget_ms(const search::SearchLimits& limits, const core::Position& root);

void run_tracker_phase(const search::SearchRequest& request, const core::Position& root);

}  // namespace talvek::adaptive

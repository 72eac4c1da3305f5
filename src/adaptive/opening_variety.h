#pragma once
// In the first moves of a game, a verified near-equal alternative may replace the best move,
// so the engine varies its openings without a book.

#include "core/position.h"
#include "search/search_result.h"

namespace talvek::adaptive {

// Index into result.lines of the move to play; 0 keeps the best move. x is uniform in [0, 1).
int pick_opening_variant(const core::Position& pos, const search::SearchResult& result, double x);

}  // namespace talvek::adaptive

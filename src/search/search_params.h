#pragma once
// The search's tuning constants in one place: pruning margins, reductions, extensions and the
// rules of iterative deepening. Each one shapes the tree, so changing any of them changes the
// bench node count. Depths are in plies, scores in centipawns.

namespace talvek::search {

// Before the moves: a quiet node whose static evaluation clears beta by a margin per ply
// returns at once (reverse futility); one far below alpha asks the quiescence search first
// (razoring); one at or above beta tries a null move.
constexpr int REVERSE_FUTILITY_MAX_DEPTH = 7;
constexpr int REVERSE_FUTILITY_MARGIN = 75;  // per ply
constexpr int RAZORING_MAX_DEPTH = 3;
constexpr int RAZORING_MARGIN = 220;  // per ply
constexpr int NULL_MOVE_MIN_DEPTH = 3;
// The null move's search depth: depth - depth / NULL_MOVE_DEPTH_DIVISOR - NULL_MOVE_REDUCTION.
constexpr int NULL_MOVE_DEPTH_DIVISOR = 4;
constexpr int NULL_MOVE_REDUCTION = 4;

// A node this deep without a table move is searched one ply shallower.
constexpr int NO_TABLE_MOVE_REDUCTION_MIN_DEPTH = 5;

// Within the move loop, at this depth and below: quiet moves are skipped when the evaluation
// plus the futility margin stays below alpha or once the late-move limit is reached, and
// moves whose exchange loses more than a margin are skipped.
constexpr int MOVE_PRUNING_MAX_DEPTH = 8;
constexpr int FUTILITY_MARGIN_BASE = 100;
constexpr int FUTILITY_MARGIN_PER_PLY = 120;
// depth * depth + LATE_MOVE_LIMIT_BASE moves at a cut node, half of it elsewhere.
constexpr int LATE_MOVE_LIMIT_BASE = 4;
constexpr int SEE_CAPTURE_MARGIN = 90;       // per ply
constexpr int SEE_QUIET_MARGIN = 25;         // per ply squared

// Late-move reductions: log(depth) * log(move number) / LMR_DIVISOR + LMR_BASE plies, from
// the LMR_MIN_MOVE-th move on at LMR_MIN_DEPTH and deeper; a quiet history beyond the bound
// either way takes one ply off or adds one.
constexpr double LMR_BASE = 0.77;
constexpr double LMR_DIVISOR = 1.75;
constexpr int LMR_MIN_DEPTH = 3;
constexpr int LMR_MIN_MOVE = 3;
constexpr int LMR_HISTORY_BOUND = 4096;
constexpr int REDUCTION_TABLE_DEPTHS = 128;
constexpr int REDUCTION_TABLE_MOVES = 64;

// Iterative deepening: aspiration windows from this depth on, widened by doubling up to the
// cap; the early-move rule stops a timed search once the same move has led this many
// iterations, from the given depth and time on, with scores within the spread and a margin
// over the second move of at least the given value each time.
constexpr int ASPIRATION_MIN_DEPTH = 4;
constexpr int ASPIRATION_MAX_DELTA = 16000;
constexpr int EARLY_MOVE_ITERATIONS = 4;
constexpr int EARLY_MOVE_MIN_DEPTH = 8;
constexpr int EARLY_MOVE_MIN_MS = 250;
constexpr int EARLY_MOVE_SCORE_SPREAD = 20;
constexpr int EARLY_MOVE_MIN_MARGIN = 150;
// A best move this far ahead of the second one lets the time manager stop sooner.
constexpr int CLEAR_MARGIN = 100;

}  // namespace talvek::search

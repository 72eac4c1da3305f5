#pragma once
// Move ordering: the per-thread history tables, killers, counter moves and search stack, the
// ordering score, best-first picking and the updates made after a cut-off. Every table
// belongs to the calling thread, so no locks are needed.

#include <cstdint>

#include "core/movegen.h"
#include "search/search_types.h"

namespace talvek::search {

struct SearchStackEntry {
  core::Move killers[2] = {core::NULL_MOVE, core::NULL_MOVE};
  core::Move current_move = core::NULL_MOVE;  // the move being searched from this ply
  int32_t static_eval = SCORE_NONE;
  core::Move pv[MAX_PV] = {};
  int32_t pv_length = 0;
};

constexpr int PAIR_HISTORY_SIZE = 2048;
constexpr int HISTORY_LIMIT = 16384;  // gravity keeps every history entry within +-this
constexpr int MAX_HISTORY_BONUS = 1024;

struct SearchTables {
  int16_t quiet_history[2][64][64];              // side, from, to
  int16_t pair_history[PAIR_HISTORY_SIZE];       // hash of (previous move, move)
  int16_t capture_history[2][6][64][6];          // side, mover, to, victim
  core::Move counter_moves[2][64][64];           // side, from and to of the previous move
  SearchStackEntry search_stack[SEARCH_STACK_SIZE];
};

// The calling thread's tables: zero with a reset stack when the thread starts.
SearchTables& searchTables();

// The line of the node at `ply`: `move`, then the child's line (cut to MAX_PV moves).
void copyPv(SearchStackEntry* stack, int ply, core::Move move);

// The opponent's move that led to the node at `ply`, NULL_MOVE at the root.
core::Move previous_move(int ply);
int pair_index(core::Move previous, core::Move move);

// Ordering score bands, best first: table move, promotions, captures (losing ones moved
// below every quiet move), killers, counter move, then the quiet histories.
constexpr int TT_MOVE_SCORE = 1 << 30;
constexpr int PROMOTION_SCORE = 1 << 28;
constexpr int CAPTURE_SCORE = 1 << 24;
constexpr int LOSING_CAPTURE_PENALTY = (1 << 24) + (1 << 20);
constexpr int KILLER_SCORE = 1 << 20;
constexpr int COUNTER_MOVE_SCORE = 1 << 19;
constexpr int PURPOSEFUL_QUIET_SCORE = 65536;

int score_move(const core::Position& pos, core::Move move, core::Move tt_move, int ply);
// Scores the whole list once, into `scores` parallel to it.
void score_moves(const core::Position& pos, const core::MoveList& list, core::Move tt_move, int ply,
                 int* scores);
// Swaps the best-scored move among positions k.. into position k and returns it; on equal
// scores the earlier position wins.
core::Move pick_move(core::MoveList& list, int* scores, int k);

// The same order for less work: the exchange test of a capture, which can only lower its
// score, waits until the capture would be picked, so the captures a cut-off leaves unpicked
// are never tested. score_moves marks them in `untested`, parallel to the list, and this
// pick_move tests them as they come up; the moves come out exactly as above.
void score_moves(const core::Position& pos, const core::MoveList& list, core::Move tt_move, int ply,
                 int* scores, bool* untested);
core::Move pick_move(const core::Position& pos, core::MoveList& list, int* scores, bool* untested,
                     int k);

// What is_purposeful_quiet reads of the board, the same for every move of a node: a piece
// is chased when an enemy pawn attacks its square, and a pawn on a forking square attacks an
// enemy piece from there.
struct PurposeMasks {
  core::Bitboard enemyPawns;
  core::Bitboard chased;   // squares an enemy pawn attacks
  core::Bitboard forking;  // squares from which an own pawn attacks an enemy piece
};
PurposeMasks purpose_masks(const core::Position& pos);

// Quiet moves with a tactical point: castling, a piece escaping a pawn's attack, a pawn
// attacking a piece, a pawn reaching its seventh rank with no enemy pawn ahead.
bool is_purposeful_quiet(const core::Position& pos, const PurposeMasks& masks, core::Move move);
bool is_purposeful_quiet(const core::Position& pos, core::Move move);

// History gravity: h += bonus - h * |bonus| / 16384, for |bonus| <= 1024; a negative bonus
// is a malus.
void apply_history_bonus(int16_t& entry, int bonus);
// Rewards the quiet move that cut off: from-to history, pair history and counter move.
void update_quiet_stats(const core::Position& pos, core::Move move, int depth, int ply);
void update_capture_history(const core::Position& pos, core::Move move, int bonus);
// Every update after a cut-off by `move` at a node of depth `depth`: rewards it, records
// the killer, and penalises the quiets or captures searched before it (lists in search
// order; the cut-off move may be their last element and is skipped).
void update_cutoff_stats(const core::Position& pos, core::Move move, int depth, int ply,
                         const core::Move* searched_quiets, int quiet_count,
                         const core::Move* searched_captures, int capture_count);

// New game: zero the calling thread's tables, reset its stack, age the transposition table.
void clear_search_state();

}  // namespace talvek::search

/*
 * Settles tactical positions below the main search, so that a static score is not taken in the
 * middle of an exchange. quiescence tries the cheap ways out first: draws, a usable table entry,
 * then standing pat on the evaluation. Only then does it search the remaining moves recursively,
 * in the order given by score_moves and pick_move. Results go to the transposition table with
 * depth 0, except in exhaustive mode, which neither stores nor takes table cut-offs.
 */
#include "search/quiescence.h"

#include <algorithm>

#include "core/movegen.h"
#include "eval/evaluate.h"
#include "eval/see.h"
#include "search/control.h"
#include "search/ordering.h"
#include "search/repetition.h"
#include "search/tt.h"

namespace talvek::search {

using namespace core;
using namespace eval;

namespace {

// Captures and promotions, plus the quiet moves that give check without losing material.
void generateTacticsAndChecks(const Position& pos, MoveList& list) {
  MoveList all;
  generateMoves(pos, all, false);
  for (int i = 0; i < all.count; ++i) {
    const Move move = all.moves[i];
    if (moveKind(move) == PROMOTION || isCapture(pos, move)) {
      list.add(move);
      continue;
    }
    if (mayGiveCheck(pos, move) && givesCheck(pos, move) && seeAtLeast(pos, move, 0))
      list.add(move);
  }
}

}  // namespace

int quiescence(const Position& pos, int alpha, int beta, int ply, int qply) {
  SearchTables& tables = searchTables();
  SearchStackEntry& node = tables.search_stack[ply];
  // Cleared before any return, so that the parent never copies a line left by an earlier node at
  // this ply.
  node.pv_length = 0;
  if (!count_node(ply)) return 0;
  if (ply >= MAX_PLY) return evaluateScore(pos);

  const bool in_check = inCheck(pos);
  // Mate takes precedence over the draw: a side that is in check without a legal move has lost
  // even at a clock of 100.
  if (is_repetition(pos) || pos.halfmoveClock >= 100)
    return in_check && !hasLegalMove(pos) ? matedAt(ply) : SCORE_DRAW;

  const bool exhaustive = threadData().exhaustive;
  TTEntry hit;
  const bool found = tt().probe(pos.key, hit);
  const Move tt_move = found ? Move(hit.move) : NULL_MOVE;
  int stored;
  // Wider windows skip the cut-off and search on, which lets them build their line.
  if (found && beta - alpha <= 1 && !exhaustive && ttCutoff(hit, ply, alpha, beta, stored))
    return stored;

  // alpha rises during the search, but the bound type at the end depends on its value at entry.
  const int alphaOnEntry = alpha;
  int best, raw_eval;
  MoveList list;
  if (in_check) {
    // A side in check may not stand pat, so best starts at the bottom and all moves are generated.
    best = SCORE_NONE;
    raw_eval = SCORE_NONE;
    generateMoves(pos, list, false);
  } else {
    if (!hasLegalMove(pos)) return SCORE_DRAW;  // stalemate, before any standing pat
    raw_eval = found && hit.eval != SCORE_NONE ? hit.eval : evaluateScore(pos);
    // The noise goes into stand_pat only; raw_eval stays without it for the table's eval field.
    const int stand_pat = raw_eval + eval_noise();
    if (stand_pat >= beta) {
      if (!exhaustive) tt().store(pos.key, NULL_MOVE, stand_pat, raw_eval, 0, BOUND_LOWER, ply);
      return stand_pat;
    }
    best = stand_pat;
    // Quiet checks are tried only at the first quiescence ply, which keeps sequences of checks
    // from growing without end.
    if (qply == 0 && (beta - alphaOnEntry >= 2 || exhaustive))
      generateTacticsAndChecks(pos, list);
    else
      generateMoves(pos, list, true);
    alpha = std::max(alpha, stand_pat);
  }

  int scores[MAX_MOVES];
  bool untested[MAX_MOVES];
  // A quiescence node's children mostly stand pat right after their table probe: fetching
  // every child's bucket now lets those fetches overlap instead of waiting one by one.
  for (int i = 0; i < list.count; ++i) tt().prefetch(likelyKeyAfter(pos, list.moves[i]));
  score_moves(pos, list, tt_move, ply, scores, untested);
  Move best_move = NULL_MOVE;
  int searched = 0;
  const LegalMoveFilter legality(pos, in_check);
  for (int k = 0; k < list.count; ++k) {
    const Move move = pick_move(pos, list, scores, untested, k);
    // Generated moves may be illegal; they are dropped before being made and do not count as
    // searched.
    if (!legality.legal(move)) continue;
    // Checks are always tried; the table move only when it does not lose material; any
    // other losing capture is left out, before it is made.
    if (!in_check && moveKind(move) != PROMOTION &&
        (move == tt_move ? !seeAtLeast(pos, move, 0) : scores[k] < 0) &&
        !(mayGiveCheck(pos, move) && givesCheck(pos, move)))
      continue;
    Position child = pos;
    makeMove(child, move);

    push_key(child.key);
    const int v = -quiescence(child, -beta, -alpha, ply + 1, qply + 1);
    pop_key();
    // Comes after pop_key, so that the key history stays balanced when a stop unwinds the
    // recursion.
    if (stopRequested()) return 0;
    ++searched;

    if (v > best) {
      best = v;
      best_move = move;
      if (v > alpha) {
        copyPv(tables.search_stack, ply, move);
        if (v >= beta) break;
        alpha = v;
      }
    }
  }

  // No move is left out while in check except illegal ones, so a count of zero means mate.
  if (in_check && searched == 0) {
    if (!exhaustive) tt().store(pos.key, NULL_MOVE, matedAt(ply), SCORE_NONE, 0, BOUND_EXACT, ply);
    return matedAt(ply);
  }
  if (!exhaustive) {
    // With an entry window of 10 to 50, a best of 60 is a lower bound, 30 is exact and 5 is an
    // upper bound.
    const Bound bound = best >= beta ? BOUND_LOWER : best > alphaOnEntry ? BOUND_EXACT : BOUND_UPPER;
    tt().store(pos.key, best_move, best, raw_eval, 0, bound, ply);
  }
  return best;
}

}  // namespace talvek::search

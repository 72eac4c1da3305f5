#include "search/search.h"

#include <algorithm>
#include <cmath>

#include "core/attacks.h"
#include "core/movegen.h"
#include "eval/evaluate.h"
#include "eval/see.h"
#include "search/control.h"
#include "search/ordering.h"
#include "search/quiescence.h"
#include "search/repetition.h"
#include "search/search_params.h"
#include "search/search_types.h"
#include "search/strength.h"
#include "search/tt.h"

namespace talvek::search {

using namespace core;
using namespace eval;

namespace {

int reductionTable[REDUCTION_TABLE_DEPTHS][REDUCTION_TABLE_MOVES];

constexpr int MAX_REMEMBERED_CAPTURES = 64;

Bitboard minorsAndMajors(const Position& pos, int color) {
  return (pos.pieces[KNIGHT] | pos.pieces[BISHOP] | pos.pieces[ROOK] | pos.pieces[QUEEN]) &
         pos.colors[color];
}

// Mate found while a draw rule applies: checkmate still wins over the draw.
int drawOrMate(const Position& pos, int ply) {
  return inCheck(pos) && !hasLegalMove(pos) ? matedAt(ply) : SCORE_DRAW;
}

// The quiet histories of a move, as the late-move reduction weighs them.
int historyForReduction(int side, Move move, Move previous) {
  const SearchTables& tables = searchTables();
  int history = tables.quiet_history[side][moveFrom(move)][moveTo(move)];
  if (previous != NULL_MOVE) history += tables.pair_history[pair_index(previous, move)] / 2;
  return history;
}

// What the pruning rules read about the node being searched.
struct NodeFacts {
  bool pvNode, cutNode, inCheck, exhaustive;
  bool prone;       // zugzwang-prone material
  bool pawnEnding;  // no pieces but kings and pawns
  Bitboard threatened;  // own pieces attacked by an enemy pawn
  int eval;         // static evaluation with its noise; SCORE_NONE in check
};

// Null move: if passing still fails high, the position is good enough to cut.
bool nullMoveCuts(const Position& pos, int depth, int beta, int ply, bool cutNode, int& score) {
  Position child = pos;
  makeNullMove(child);
  const int previousBoundary = push_null_move_key(child.key);
  const int nullDepth = depth - depth / NULL_MOVE_DEPTH_DIVISOR - NULL_MOVE_REDUCTION;
  const int v = -search(child, nullDepth, -beta, -beta + 1, ply + 1, !cutNode, false);
  pop_null_move_key(previousBoundary);
  if (stopRequested()) {
    score = 0;
    return true;
  }
  if (v < beta) return false;
  score = isMateScore(v) ? beta : v;
  return true;
}

// Before any move: reverse futility, razoring and the null move. True with the node's score
// when one of them settles it.
bool settledBeforeMoves(const Position& pos, const NodeFacts& node, int depth, int alpha,
                        int beta, int ply, bool allowNull, int& score) {
  if (node.exhaustive || node.prone || node.pvNode || node.inCheck || beta < -MATE_BOUND ||
      beta > MATE_BOUND)
    return false;
  if (!node.threatened && depth <= REVERSE_FUTILITY_MAX_DEPTH &&
      node.eval - REVERSE_FUTILITY_MARGIN * depth >= beta) {
    score = node.eval;
    return true;
  }
  if (depth <= RAZORING_MAX_DEPTH && node.eval + RAZORING_MARGIN * depth <= alpha) {
    score = quiescence(pos, alpha, beta, ply, 0);
    if (score <= alpha) return true;
  }
  return depth >= NULL_MOVE_MIN_DEPTH && allowNull && node.eval >= beta &&
         minorsAndMajors(pos, pos.sideToMove) &&
         nullMoveCuts(pos, depth, beta, ply, node.cutNode, score);
}

// What the move loop's rules read about one move.
struct MoveFacts {
  bool capture, promotion, quiet, purposeful, givesCheck;
};

// Skipped without being searched: a quiet move whose evaluation cannot reach alpha or that
// comes after the late-move limit, or a move that loses too much in the exchange.
bool prunedInLoop(const Position& pos, Move move, const NodeFacts& node, const MoveFacts& m,
                  int d, int alpha, int best, int considered, bool cutNode) {
  if (node.pvNode || node.inCheck || node.exhaustive || node.pawnEnding || m.givesCheck ||
      d > MOVE_PRUNING_MAX_DEPTH)
    return false;
  const int futilityMargin = FUTILITY_MARGIN_BASE + FUTILITY_MARGIN_PER_PLY * d;
  const int lateMoveLimit =
      cutNode ? d * d + LATE_MOVE_LIMIT_BASE : (d * d + LATE_MOVE_LIMIT_BASE) / 2;
  if (m.quiet && !m.purposeful && best >= -MATE_BOUND + 1 && node.eval != SCORE_NONE &&
      (node.eval + futilityMargin <= alpha || considered >= lateMoveLimit))
    return true;
  return !node.prone && !m.promotion && best > -MATE_BOUND && considered >= 1 &&
         !seeAtLeast(pos, move, m.capture ? -SEE_CAPTURE_MARGIN * d : -SEE_QUIET_MARGIN * d * d);
}

// Plies taken off a late quiet move's first, zero-window search.
int lateMoveReduction(const NodeFacts& node, const MoveFacts& m, int d, int considered,
                      int newDepth, int history) {
  int r = reduction(std::min(d, REDUCTION_TABLE_DEPTHS - 1),
                    std::min(considered + 1, REDUCTION_TABLE_MOVES - 1)) +
          (node.pvNode ? 0 : 1) + (node.cutNode ? 1 : 0) - 1 - (m.purposeful ? 1 : 0) +
          (history < -LMR_HISTORY_BOUND ? 1 : history > LMR_HISTORY_BOUND ? -1 : 0);
  return std::max(std::min(r, newDepth - 1), 0);
}

}  // namespace

void init_reduction_table() {
  for (int d = 0; d < REDUCTION_TABLE_DEPTHS; ++d)
    for (int m = 0; m < REDUCTION_TABLE_MOVES; ++m)
      reductionTable[d][m] =
          d < 2 || m < 2 ? 0
                         : int(LMR_BASE + std::log(double(d)) * std::log(double(m)) / LMR_DIVISOR);
}

int reduction(int depth, int moveNumber) { return reductionTable[depth][moveNumber]; }

bool zugzwang_prone(const Position& pos) {
  if (pos.pieces[QUEEN]) return false;
  const Bitboard pieces = pos.pieces[KNIGHT] | pos.pieces[BISHOP] | pos.pieces[ROOK];
  return popCount(pieces) <= 3 && popCount(pos.pieces[PAWN]) <= 6 &&
         popCount(pieces & pos.colors[pos.sideToMove]) <= 1;
}

int search(const Position& pos, int depth, int alpha, int beta, int ply, bool cutNode,
           bool allowNull) {
  SearchStackEntry* stack = searchTables().search_stack;
  SearchStackEntry& ss = stack[ply];
  ss.pv_length = 0;
  if (!count_node(ply)) return 0;
  const bool exhaustive = threadData().exhaustive;

  if (pos.halfmoveClock >= 100 || is_repetition(pos)) return drawOrMate(pos, ply);

  const bool pvNode = beta - alpha > 1;
  alpha = std::max(alpha, matedAt(ply));
  beta = std::min(beta, MATE_SCORE - 1 - ply);
  if (alpha >= beta) return alpha;
  if (ply >= MAX_PLY) return evaluateScore(pos);
  if (depth <= 0) return quiescence(pos, alpha, beta, ply, 0);

  TTEntry entry;
  const bool hit = tt().probe(pos.key, entry);
  const Move ttMove = hit ? entry.move : NULL_MOVE;
  int score;
  if (hit && !exhaustive && !pvNode && entry.depth() >= depth &&
      ttCutoff(entry, ply, alpha, beta, score))
    return score;

  const int us = pos.sideToMove;
  NodeFacts node{pvNode, cutNode, inCheck(pos), exhaustive, zugzwang_prone(pos),
                 !minorsAndMajors(pos, WHITE) && !minorsAndMajors(pos, BLACK),
                 minorsAndMajors(pos, us) & pawnAttackSet(us ^ 1, pos.piecesOf(us ^ 1, PAWN)),
                 SCORE_NONE};
  // In check nothing reads the static evaluation, so it is not computed.
  if (!node.inCheck) {
    node.eval = (hit && entry.eval != SCORE_NONE ? entry.eval : evaluateScore(pos)) + eval_noise();
  }
  ss.static_eval = node.eval;
  if (settledBeforeMoves(pos, node, depth, alpha, beta, ply, allowNull, score)) return score;

  MoveList list;
  generateMoves(pos, list, false);
  if (list.count == 0) return node.inCheck ? matedAt(ply) : SCORE_DRAW;

  const int d = !ttMove && depth >= NO_TABLE_MOVE_REDUCTION_MIN_DEPTH && !node.inCheck &&
                        !node.prone && !exhaustive && !node.threatened
                    ? depth - 1
                    : depth;

  int scores[MAX_MOVES];
  bool untested[MAX_MOVES];
  score_moves(pos, list, ttMove, ply, scores, untested);
  const int alphaOnEntry = alpha;
  int best = SCORE_NONE;
  Move bestMove = NULL_MOVE;
  int considered = 0, legal = 0;
  const Move previousMove = previous_move(ply);
  Move quietsSearched[MAX_MOVES];
  int quietCount = 0;
  Move capturesSearched[MAX_REMEMBERED_CAPTURES];
  int captureCount = 0;

  const LegalMoveFilter legality(pos, node.inCheck);
  const PurposeMasks purpose = purpose_masks(pos);
  for (int k = 0; k < list.count; ++k) {
    const Move move = pick_move(pos, list, scores, untested, k);
    if (!legality.legal(move)) continue;
    tt().prefetch(likelyKeyAfter(pos, move));
    // Most moves pruned below give no check, which the cheap pre-test shows without making
    // them; the others are made here, the rest once they survive the pruning.
    Position child;
    const bool made = mayGiveCheck(pos, move);
    if (made) {
      child = pos;
      makeMove(child, move);
    }
    MoveFacts m;
    m.capture = isCapture(pos, move);
    m.promotion = moveKind(move) == PROMOTION;
    m.givesCheck = made && inCheck(child);
    m.quiet = !m.capture && !m.promotion;
    m.purposeful = m.quiet && is_purposeful_quiet(pos, purpose, move);
    ++legal;
    if (prunedInLoop(pos, move, node, m, d, alpha, best, considered, cutNode)) {
      ++considered;
      continue;
    }

    if (!made) {
      child = pos;
      makeMove(child, move);
    }
    ss.current_move = move;
    // Earlier searched moves get a malus after a cut-off; the cutting move itself does not.
    const int quietsBefore = quietCount, capturesBefore = captureCount;
    if (m.quiet)
      quietsSearched[quietCount++] = move;
    else if (m.capture && !m.promotion && captureCount < MAX_REMEMBERED_CAPTURES)
      capturesSearched[captureCount++] = move;
    push_key(child.key);

    const int extension = m.givesCheck && seeAtLeast(pos, move, 0) && ply < 2 * d ? 1 : 0;
    const int newDepth = d - 1 + extension;
    int v;
    if (considered == 0) {
      v = -search(child, newDepth, -beta, -alpha, ply + 1, false, true);
    } else {
      int r = 0;
      if (!exhaustive && considered >= LMR_MIN_MOVE && d >= LMR_MIN_DEPTH && !node.pawnEnding &&
          m.quiet && !node.inCheck && !m.givesCheck)
        r = lateMoveReduction(node, m, d, considered, newDepth,
                              historyForReduction(us, move, previousMove));
      v = -search(child, newDepth - r, -alpha - 1, -alpha, ply + 1, true, true);
      if (r > 0 && v > alpha)
        v = -search(child, newDepth, -alpha - 1, -alpha, ply + 1, !cutNode, true);
      if (alpha < v && v < beta) v = -search(child, newDepth, -beta, -alpha, ply + 1, false, true);
    }
    pop_key();
    ss.current_move = NULL_MOVE;
    if (stopRequested()) return 0;
    ++considered;

    if (v > best) {
      best = v;
      bestMove = move;
      if (v > alpha) {
        copyPv(stack, ply, move);
        if (v >= beta) {
          update_cutoff_stats(pos, move, d, ply, quietsSearched, quietsBefore, capturesSearched,
                              capturesBefore);
          break;
        }
        alpha = v;
      }
    }
  }

  if (legal == 0) return node.inCheck ? matedAt(ply) : SCORE_DRAW;
  const Bound bound = best >= beta ? BOUND_LOWER : best > alphaOnEntry ? BOUND_EXACT : BOUND_UPPER;
  tt().store(pos.key, bestMove, best, ss.static_eval, d, bound, ply);
  return best;
}

}  // namespace talvek::search

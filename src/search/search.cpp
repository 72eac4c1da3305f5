#include "search/search.h"

#include <algorithm>
#include <cmath>

#include "core/movegen.h"
#include "core/see.h"
#include "eval/evaluate.h"
#include "search/control.h"
#include "search/ordering.h"
#include "search/quiescence.h"
#include "search/repetition.h"
#include "search/search_types.h"
#include "search/strength.h"
#include "search/tt.h"

namespace {

int reductionTable[128][64];

constexpr int MAX_REMEMBERED_CAPTURES = 64;

Bitboard pawnAttackSet(int color, Bitboard pawns) {
  return color == WHITE ? ((pawns << 7) & ~FILE_H) | ((pawns << 9) & ~FILE_A)
                        : ((pawns >> 9) & ~FILE_H) | ((pawns >> 7) & ~FILE_A);
}

Bitboard minorsAndMajors(const Position& pos, int color) {
  return (pos.pieces[KNIGHT] | pos.pieces[BISHOP] | pos.pieces[ROOK] | pos.pieces[QUEEN]) &
         pos.colors[color];
}

// Mate found while a draw rule applies: checkmate still wins over the draw.
int drawOrMate(const Position& pos, int ply) {
  return inCheck(pos) && !hasLegalMove(pos) ? matedAt(ply) : SCORE_DRAW;
}

bool ttCutoff(const TTEntry& entry, int ply, int alpha, int beta, int& score) {
  score = score_from_tt(entry.score, ply);
  const Bound bound = entry.bound();
  return bound == BOUND_EXACT || (bound == BOUND_UPPER && score <= alpha) ||
         (bound == BOUND_LOWER && score >= beta);
}

void copyPv(SearchStackEntry* stack, int ply, Move move) {
  SearchStackEntry& entry = stack[ply];
  const SearchStackEntry& child = stack[ply + 1];
  entry.pv[0] = move;
  const int childLength = std::min(child.pv_length, MAX_PV - 1);
  for (int i = 0; i < childLength; ++i) entry.pv[i + 1] = child.pv[i];
  entry.pv_length = childLength + 1;
}

// The quiet histories of a move, as the late-move reduction weighs them.
int historyForReduction(int side, Move move, Move previous) {
  const SearchTables& tables = searchTables();
  int history = tables.quiet_history[side][moveFrom(move)][moveTo(move)];
  if (previous != NULL_MOVE) history += tables.pair_history[pair_index(previous, move)] / 2;
  return history;
}

// Null move: if passing still fails high, the position is good enough to cut.
bool nullMoveCuts(const Position& pos, int depth, int beta, int ply, bool cutNode, int& score) {
  Position child = pos;
  makeNullMove(child);
  const int previousBoundary = push_null_move_key(child.key);
  const int v = -search(child, depth - depth / 4 - 4, -beta, -beta + 1, ply + 1, !cutNode, false);
  pop_null_move_key(previousBoundary);
  if (stopRequested()) {
    score = 0;
    return true;
  }
  if (v < beta) return false;
  score = isMateScore(v) ? beta : v;
  return true;
}

}  // namespace

void init_reduction_table() {
  for (int d = 0; d < 128; ++d)
    for (int m = 0; m < 64; ++m)
      reductionTable[d][m] =
          d < 2 || m < 2 ? 0 : int(0.77 + std::log(double(d)) * std::log(double(m)) / 1.75);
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
  int ttScore;
  if (hit && !exhaustive && !pvNode && entry.depth() >= depth &&
      ttCutoff(entry, ply, alpha, beta, ttScore))
    return ttScore;

  const int us = pos.sideToMove;
  const bool inCheckNow = inCheck(pos);
  int eval = hit && entry.eval != SCORE_NONE ? entry.eval : evaluateScore(pos);
  if (inCheckNow) {
    ss.static_eval = SCORE_NONE;
  } else {
    eval += eval_noise();
    ss.static_eval = eval;
  }

  const Bitboard threatened =
      minorsAndMajors(pos, us) & pawnAttackSet(us ^ 1, pos.piecesOf(us ^ 1, PAWN));
  const bool prone = zugzwang_prone(pos);
  const bool pawnEnding = !minorsAndMajors(pos, WHITE) && !minorsAndMajors(pos, BLACK);

  if (!exhaustive && !prone && !pvNode && !inCheckNow && beta >= -MATE_BOUND &&
      beta <= MATE_BOUND) {
    if (!threatened && depth <= 7 && eval - 75 * depth >= beta) return eval;
    if (depth <= 3 && eval + 220 * depth <= alpha) {
      const int v = quiescence(pos, alpha, beta, ply, 0);
      if (v <= alpha) return v;
    }
    int nullScore;
    if (depth >= 3 && allowNull && eval >= beta && minorsAndMajors(pos, us) &&
        nullMoveCuts(pos, depth, beta, ply, cutNode, nullScore))
      return nullScore;
  }

  MoveList list;
  generateMoves(pos, list, false);
  if (list.count == 0) return inCheckNow ? matedAt(ply) : SCORE_DRAW;

  const int d = !ttMove && depth >= 5 && !inCheckNow && !prone && !exhaustive && !threatened
                    ? depth - 1
                    : depth;

  int scores[MAX_MOVES];
  score_moves(pos, list, ttMove, ply, scores);
  const int alphaOnEntry = alpha;
  int best = SCORE_NONE;
  Move bestMove = NULL_MOVE;
  int considered = 0, legal = 0;
  const int futilityMargin = 100 + 120 * d;
  const int lateMoveLimit = cutNode ? d * d + 4 : (d * d + 4) / 2;
  const Move previousMove = previous_move(ply);
  Move quietsSearched[MAX_MOVES];
  int quietCount = 0;
  Move capturesSearched[MAX_REMEMBERED_CAPTURES];
  int captureCount = 0;

  for (int k = 0; k < list.count; ++k) {
    const Move move = pick_move(list, scores, k);
    if (!isLegal(pos, move)) continue;
    Position child = pos;
    makeMove(child, move);

    const bool capture = isCapture(pos, move);
    const bool promotion = moveKind(move) == PROMOTION;
    const bool givesCheckNow = inCheck(child);
    const bool quiet = !capture && !promotion;
    const bool purposeful = quiet && is_purposeful_quiet(pos, move);
    ++legal;

    if (quiet && !purposeful && !givesCheckNow && !pvNode && !inCheckNow && !exhaustive &&
        !pawnEnding && best >= -MATE_BOUND + 1 && ss.static_eval != SCORE_NONE && d <= 8 &&
        (eval + futilityMargin <= alpha || considered >= lateMoveLimit)) {
      ++considered;
      continue;
    }
    if (!pvNode && !inCheckNow && !exhaustive && !pawnEnding && !prone && !givesCheckNow &&
        !promotion && d <= 8 && best > -MATE_BOUND && considered >= 1 &&
        !seeAtLeast(pos, move, capture ? -90 * d : -25 * d * d)) {
      ++considered;
      continue;
    }

    ss.current_move = move;
    // Earlier searched moves get a malus after a cut-off; the cutting move itself does not.
    const int quietsBefore = quietCount, capturesBefore = captureCount;
    if (quiet)
      quietsSearched[quietCount++] = move;
    else if (capture && !promotion && captureCount < MAX_REMEMBERED_CAPTURES)
      capturesSearched[captureCount++] = move;
    push_key(child.key);

    const int extension = givesCheckNow && seeAtLeast(pos, move, 0) && ply < 2 * d ? 1 : 0;
    const int newDepth = d - 1 + extension;
    int v;
    if (considered == 0) {
      v = -search(child, newDepth, -beta, -alpha, ply + 1, false, true);
    } else {
      int r = 0;
      if (!exhaustive && considered >= 3 && d >= 3 && !pawnEnding && quiet && !inCheckNow &&
          !givesCheckNow) {
        const int history = historyForReduction(us, move, previousMove);
        r = reduction(std::min(d, 127), std::min(considered + 1, 63)) + (pvNode ? 0 : 1) +
            (cutNode ? 1 : 0) - 1 - (purposeful ? 1 : 0) +
            (history < -4096 ? 1 : history > 4096 ? -1 : 0);
        r = std::max(std::min(r, newDepth - 1), 0);
      }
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

  if (legal == 0) return inCheckNow ? matedAt(ply) : SCORE_DRAW;
  const Bound bound = best >= beta ? BOUND_LOWER : best > alphaOnEntry ? BOUND_EXACT : BOUND_UPPER;
  tt().store(pos.key, bestMove, best, ss.static_eval, d, bound, ply);
  return best;
}

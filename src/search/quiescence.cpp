#include "search/quiescence.h"

#include <algorithm>

#include "core/attacks.h"
#include "core/movegen.h"
#include "core/see.h"
#include "eval/evaluate.h"
#include "search/control.h"
#include "search/ordering.h"
#include "search/repetition.h"
#include "search/tt.h"

namespace {

// Cheap pre-test for checks: the moved piece would attack the king from its target, the move
// is castling, or the piece is the only one between the king and one of our sliders.
// Every move that gives check passes it.
bool mayGiveCheck(const Position& pos, Move move, Square theirKing) {
  if (moveKind(move) == CASTLING) return true;
  const int us = pos.sideToMove;
  const Square from = moveFrom(move), to = moveTo(move);
  const Bitboard occupied = pos.occupied ^ bit(from);
  Bitboard attacks = 0;
  switch (typeOf(pos.board[from])) {
    case PAWN: attacks = pawnAttacks(us, to); break;
    case KNIGHT: attacks = knightAttacks(to); break;
    case BISHOP: attacks = bishopAttacks(to, occupied); break;
    case ROOK: attacks = rookAttacks(to, occupied); break;
    case QUEEN: attacks = queenAttacks(to, occupied); break;
    default: attacks = kingAttacks(to); break;
  }
  if (attacks & bit(theirKing)) return true;
  const Bitboard queens = pos.pieces[QUEEN];
  Bitboard snipers = ((bishopAttacks(theirKing, 0) & (pos.pieces[BISHOP] | queens)) |
                      (rookAttacks(theirKing, 0) & (pos.pieces[ROOK] | queens))) &
                     pos.colors[us];
  while (snipers) {
    if ((between(popLsb(snipers), theirKing) & pos.occupied) == bit(from)) return true;
  }
  return false;
}

// Captures and promotions, plus the quiet moves that give check without losing material.
void generateTacticsAndChecks(const Position& pos, MoveList& list) {
  MoveList all;
  generateMoves(pos, all, false);
  const Square theirKing = pos.kingSquare(pos.sideToMove ^ 1);
  for (int i = 0; i < all.count; ++i) {
    const Move move = all.moves[i];
    if (moveKind(move) == PROMOTION || isCapture(pos, move)) {
      list.add(move);
      continue;
    }
    if (theirKing != SQ_NONE && mayGiveCheck(pos, move, theirKing) && givesCheck(pos, move) &&
        seeAtLeast(pos, move, 0))
      list.add(move);
  }
}

}  // namespace

int quiescence(const Position& pos, int alpha, int beta, int ply, int qply) {
  SearchTables& tables = searchTables();
  SearchStackEntry& node = tables.search_stack[ply];
  node.pv_length = 0;
  if (!count_node(ply)) return 0;
  if (ply >= MAX_PLY) return evaluateScore(pos);

  const bool in_check = inCheck(pos);
  if (is_repetition(pos) || pos.halfmoveClock >= 100)
    return in_check && !hasLegalMove(pos) ? matedAt(ply) : SCORE_DRAW;

  const bool exhaustive = threadData().exhaustive;
  TTEntry hit;
  const bool found = tt().probe(pos.key, hit);
  const Move tt_move = found ? Move(hit.move) : NULL_MOVE;
  if (found && beta - alpha <= 1 && !exhaustive) {
    const int s = score_from_tt(hit.score, ply);
    const Bound bound = hit.bound();
    if (bound == BOUND_EXACT || (bound == BOUND_UPPER && s <= alpha) ||
        (bound == BOUND_LOWER && s >= beta))
      return s;
  }

  const int alphaOnEntry = alpha;
  int best, raw_eval;
  MoveList list;
  if (in_check) {
    best = SCORE_NONE;
    raw_eval = SCORE_NONE;
    generateMoves(pos, list, false);
  } else {
    if (!hasLegalMove(pos)) return SCORE_DRAW;  // stalemate, before any standing pat
    raw_eval = found && hit.eval != SCORE_NONE ? hit.eval : evaluateScore(pos);
    const int stand_pat = raw_eval + eval_noise();
    if (stand_pat >= beta) {
      if (!exhaustive) tt().store(pos.key, NULL_MOVE, stand_pat, raw_eval, 0, BOUND_LOWER, ply);
      return stand_pat;
    }
    best = stand_pat;
    if (qply == 0 && (beta - alphaOnEntry >= 2 || exhaustive))
      generateTacticsAndChecks(pos, list);
    else
      generateMoves(pos, list, true);
    alpha = std::max(alpha, stand_pat);
  }

  int scores[MAX_MOVES];
  score_moves(pos, list, tt_move, ply, scores);
  Move best_move = NULL_MOVE;
  int searched = 0;
  for (int k = 0; k < list.count; ++k) {
    const Move move = pick_move(list, scores, k);
    if (!isLegal(pos, move)) continue;
    Position child = pos;
    makeMove(child, move);
    if (!in_check && moveKind(move) != PROMOTION && !inCheck(child)) {
      // Checks are always tried; the table move only when it does not lose material; any
      // other losing capture is left out.
      if (move == tt_move ? !seeAtLeast(pos, move, 0) : scores[k] < 0) continue;
    }

    push_key(child.key);
    const int v = -quiescence(child, -beta, -alpha, ply + 1, qply + 1);
    pop_key();
    if (stopRequested()) return 0;
    ++searched;

    if (v > best) {
      best = v;
      best_move = move;
      if (v > alpha) {
        const SearchStackEntry& childNode = tables.search_stack[ply + 1];
        const int copied = std::min<int>(childNode.pv_length, MAX_PV - 1);
        node.pv[0] = move;
        std::copy(childNode.pv, childNode.pv + copied, node.pv + 1);
        node.pv_length = copied + 1;
        if (v >= beta) break;
        alpha = v;
      }
    }
  }

  if (in_check && searched == 0) {
    if (!exhaustive) tt().store(pos.key, NULL_MOVE, matedAt(ply), SCORE_NONE, 0, BOUND_EXACT, ply);
    return matedAt(ply);
  }
  if (!exhaustive) {
    const Bound bound = best >= beta ? BOUND_LOWER : best > alphaOnEntry ? BOUND_EXACT : BOUND_UPPER;
    tt().store(pos.key, best_move, best, raw_eval, 0, bound, ply);
  }
  return best;
}

/*
 * Ranks the moves of a node, hands them out best first and learns from cut-offs. score_moves
 * gathers the per-node data once in a ListContext and runs scoreMove on each move; each pick_move
 * call then does one step of a selection sort, so a node that cuts off early never orders the
 * rest. update_cutoff_stats writes the histories, killers and counter moves that later scoring
 * reads. Updates and scoring must both see the position before the move is made, because they look
 * up the moving piece on its from square.
 */
#include "search/ordering.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/attacks.h"
#include "eval/see.h"
#include "eval/weights.h"
#include "search/tt.h"

namespace talvek::search {

using namespace core;
using namespace eval;

namespace {

int capturedType(const Position& pos, Move move) {
  // The target square of an en passant capture is empty, so the victim has to be named directly.
  return moveKind(move) == EN_PASSANT ? PAWN : typeOf(pos.board[moveTo(move)]);
}

// Returns a reference so that scoring and updating share one index calculation.
int16_t& captureHistoryEntry(SearchTables& tables, const Position& pos, Move move) {
  return tables.capture_history[pos.sideToMove][typeOf(pos.board[moveFrom(move)])]
                               [moveTo(move)][capturedType(pos, move)];
}

// Deep cut-offs count for more: depth 5 gives 25, and the cap of 1024 is reached at depth 32.
int historyBonus(int depth) { return std::min(depth * depth, MAX_HISTORY_BONUS); }

}  // namespace

SearchTables& searchTables() {
  static thread_local SearchTables tables{};
  return tables;
}

void copyPv(SearchStackEntry* stack, int ply, Move move) {
  SearchStackEntry& entry = stack[ply];
  const SearchStackEntry& child = stack[ply + 1];
  entry.pv[0] = move;
  // Leaves room for the move in front; a child line of 3 moves gives a line of 4.
  const int childLength = std::min(child.pv_length, MAX_PV - 1);
  for (int i = 0; i < childLength; ++i) entry.pv[i + 1] = child.pv[i];
  entry.pv_length = childLength + 1;
}

Move previous_move(int ply) {
  return ply >= 1 ? searchTables().search_stack[ply - 1].current_move : NULL_MOVE;
}

int pair_index(Move previous, Move move) {
  // The shift leaves 11 bits, an index from 0 to 2047 that matches PAIR_HISTORY_SIZE; changing the
  // size means changing the shift. Two multipliers make the order of the moves matter, and
  // different pairs may share a slot.
  const uint32_t h = (uint32_t(previous) * 0x9e3779b1u) ^ (uint32_t(move) * 0x85ebca6bu);
  return int(h >> 21);
}

PurposeMasks purpose_masks(const Position& pos) {
  const int them = pos.sideToMove ^ 1;
  const Bitboard enemyPawns = pos.piecesOf(them, PAWN);
  const Bitboard enemyPieces = pos.colors[them] & ~pos.pieces[PAWN] & ~pos.pieces[KING];
  // Pawn attacks are reversed for the last mask: a black knight on e5 yields d4 and f4, the
  // squares where a black pawn on e5 would attack and from which a white pawn attacks e5.
  return {enemyPawns, pawnAttackSet(them, enemyPawns), pawnAttackSet(them, enemyPieces)};
}

bool is_purposeful_quiet(const Position& pos, const PurposeMasks& masks, Move move) {
  if (moveKind(move) == CASTLING) return true;
  const Square from = moveFrom(move), to = moveTo(move);
  const int type = typeOf(pos.board[from]);
  // A piece qualifies only if it leaves an attacked square for one no enemy pawn attacks; moving
  // between two attacked squares does not count.
  if (type == KNIGHT || type == BISHOP || type == ROOK || type == QUEEN)
    return (masks.chased & bit(from)) && !(masks.chased & bit(to));
  if (type != PAWN) return false;
  if (masks.forking & bit(to)) return true;
  const int us = pos.sideToMove;
  // Ranks count from 0, so the seventh rank is 6 for White and 1 for Black.
  const int seventhRank = us == WHITE ? 6 : 1;
  return rankOf(to) == seventhRank && !(pawnMasks().passedSpan[us][to] & masks.enemyPawns);
}

bool is_purposeful_quiet(const Position& pos, Move move) {
  return is_purposeful_quiet(pos, purpose_masks(pos), move);
}

namespace {

// What scoring reads that is the same for every move of the list, looked up once.
struct ListContext {
  SearchTables& tables;
  PurposeMasks purpose;
  Move ttMove, killer, secondKiller, counter, previous;
  bool deferExchange;  // leave a capture's exchange test to pick_move
};

ListContext listContext(const Position& pos, Move tt_move, int ply, bool deferExchange) {
  SearchTables& tables = searchTables();
  const SearchStackEntry& node = tables.search_stack[ply];
  const Move previous = previous_move(ply);
  // Without a previous move there are no squares to index the counter table with.
  const Move counter = previous == NULL_MOVE
                           ? NULL_MOVE
                           : tables.counter_moves[pos.sideToMove][moveFrom(previous)][moveTo(previous)];
  return {tables, purpose_masks(pos), tt_move, node.killers[0], node.killers[1], counter,
          previous, deferExchange};
}

// The exchange test only ever lowers a capture's score; deferred, it sets `untested` instead.
int scoreMove(const Position& pos, const ListContext& context, Move move, bool& untested) {
  untested = false;
  // The order of the tests sets the priority: a table move that is also a capture keeps the top
  // score, and a capturing promotion stays with the promotions.
  if (move == context.ttMove && context.ttMove != NULL_MOVE) return TT_MOVE_SCORE;
  if (moveKind(move) == PROMOTION) return PROMOTION_SCORE + exchangeValue(movePromo(move) + 1);

  SearchTables& tables = context.tables;
  const int us = pos.sideToMove;
  const Square from = moveFrom(move), to = moveTo(move);
  if (isCapture(pos, move)) {
    // The factor of 16 makes the victim dominate, with the attacker's value as a smaller
    // deduction. History entries stay within 16384, so their share is at most 2048 either way.
    int score = CAPTURE_SCORE + 16 * exchangeValue(capturedType(pos, move)) -
                exchangeValue(typeOf(pos.board[from])) +
                captureHistoryEntry(tables, pos, move) / 8;
    // The penalty exceeds CAPTURE_SCORE by 1 << 20, so a losing capture ends up well below zero.
    // quiescence relies on that sign to leave such captures out.
    if (context.deferExchange)
      untested = true;
    else if (!seeAtLeast(pos, move, 0))
      score -= LOSING_CAPTURE_PENALTY;
    return score;
  }

  if (move == context.killer) return KILLER_SCORE;
  if (move == context.secondKiller) return KILLER_SCORE - 1;
  const Move previous = context.previous;
  if (previous != NULL_MOVE && move == context.counter) return COUNTER_MOVE_SCORE;
  // The sum stays below the counter move's 524288: at most 16384 + 8192 + 65536 = 90112.
  int score = tables.quiet_history[us][from][to];
  if (previous != NULL_MOVE) score += tables.pair_history[pair_index(previous, move)] / 2;
  if (is_purposeful_quiet(pos, context.purpose, move)) score += PURPOSEFUL_QUIET_SCORE;
  return score;
}

}  // namespace

int score_move(const Position& pos, Move move, Move tt_move, int ply) {
  // Nothing is deferred here, so the flag is required by the call but carries no information.
  bool untested;
  return scoreMove(pos, listContext(pos, tt_move, ply, false), move, untested);
}

void score_moves(const Position& pos, const MoveList& list, Move tt_move, int ply, int* scores) {
  const ListContext context = listContext(pos, tt_move, ply, false);
  bool untested;
  for (int i = 0; i < list.count; ++i) scores[i] = scoreMove(pos, context, list.moves[i], untested);
}

void score_moves(const Position& pos, const MoveList& list, Move tt_move, int ply, int* scores,
                 bool* untested) {
  const ListContext context = listContext(pos, tt_move, ply, true);
  for (int i = 0; i < list.count; ++i)
    scores[i] = scoreMove(pos, context, list.moves[i], untested[i]);
}

namespace {

// The highest score among positions k.., then the first position that has it: two plain
// passes the compiler can turn into vector code, where one pass would branch on every move.
int bestPosition(const MoveList& list, const int* scores, int k) {
  // Needs k below list.count. The second pass always ends, because top was taken from one of the
  // scores it walks over.
  int top = scores[k];
  for (int i = k + 1; i < list.count; ++i) top = std::max(top, scores[i]);
  int best = k;
  while (scores[best] != top) ++best;
  return best;
}

}  // namespace

Move pick_move(MoveList& list, int* scores, int k) {
  const int best = bestPosition(list, scores, k);
  // Moves and scores are swapped together, so scores[k] belongs to the returned move.
  std::swap(list.moves[k], list.moves[best]);
  std::swap(scores[k], scores[best]);
  return list.moves[k];
}

Move pick_move(const Position& pos, MoveList& list, int* scores, bool* untested, int k) {
  int best = bestPosition(list, scores, k);
  // A capture that fails its exchange test drops to its final score and the pick is made
  // again; one that passes already has its final score, and every other untested score
  // can only fall, so it is the pick full scoring makes.
  while (untested[best]) {
    // Clearing the flag first means each capture is tested at most once, which bounds the loop.
    untested[best] = false;
    if (seeAtLeast(pos, list.moves[best], 0)) break;
    scores[best] -= LOSING_CAPTURE_PENALTY;
    best = bestPosition(list, scores, k);
  }
  std::swap(list.moves[k], list.moves[best]);
  std::swap(scores[k], scores[best]);
  // The flag must travel with its move, or a later pick would test the wrong capture.
  std::swap(untested[k], untested[best]);
  return list.moves[k];
}

void apply_history_bonus(int16_t& entry, int bonus) {
  // The pull back grows with the entry: 8192 with a bonus of 1024 becomes 8192 + 1024 - 512 =
  // 8704, while 16384 stays where it is. That keeps the result within int16_t.
  entry = int16_t(entry + bonus - entry * std::abs(bonus) / HISTORY_LIMIT);
}

void update_quiet_stats(const Position& pos, Move move, int depth, int ply) {
  SearchTables& tables = searchTables();
  const int us = pos.sideToMove;
  const int bonus = historyBonus(depth);
  apply_history_bonus(tables.quiet_history[us][moveFrom(move)][moveTo(move)], bonus);
  const Move previous = previous_move(ply);
  if (previous == NULL_MOVE) return;
  apply_history_bonus(tables.pair_history[pair_index(previous, move)], bonus);
  tables.counter_moves[us][moveFrom(previous)][moveTo(previous)] = move;
}

void update_capture_history(const Position& pos, Move move, int bonus) {
  // Callers may pass any bonus; the clamp keeps it in the range for which the gravity formula
  // stays bounded.
  apply_history_bonus(captureHistoryEntry(searchTables(), pos, move),
                      std::clamp(bonus, -MAX_HISTORY_BONUS, MAX_HISTORY_BONUS));
}

void update_cutoff_stats(const Position& pos, Move move, int depth, int ply,
                         const Move* searched_quiets, int quiet_count,
                         const Move* searched_captures, int capture_count) {
  // Promotions are scored by piece alone, so there is no history to teach, and the moves searched
  // before them are not penalised either.
  if (moveKind(move) == PROMOTION) return;
  const int bonus = historyBonus(depth);
  // A capture that cuts off penalises only other captures; a quiet one penalises only other
  // quiets.
  if (isCapture(pos, move)) {
    update_capture_history(pos, move, bonus);
    for (int i = 0; i < capture_count; ++i)
      if (searched_captures[i] != move) update_capture_history(pos, searched_captures[i], -bonus);
    return;
  }

  SearchTables& tables = searchTables();
  update_quiet_stats(pos, move, depth, ply);
  Move* killers = tables.search_stack[ply].killers;
  // The check keeps the two slots different: killers A, B followed by C become C, A, while a
  // repeated A changes nothing.
  if (killers[0] != move) {
    killers[1] = killers[0];
    killers[0] = move;
  }
  const int us = pos.sideToMove;
  const Move previous = previous_move(ply);
  for (int i = 0; i < quiet_count; ++i) {
    const Move quiet = searched_quiets[i];
    if (quiet == move) continue;
    apply_history_bonus(tables.quiet_history[us][moveFrom(quiet)][moveTo(quiet)], -bonus);
    if (previous != NULL_MOVE)
      apply_history_bonus(tables.pair_history[pair_index(previous, quiet)], -bonus);
  }
}

void clear_search_state() {
  searchTables() = SearchTables{};
  tt().new_search();
}

}  // namespace talvek::search

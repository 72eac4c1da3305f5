/*
 * Runs one thread's search from the root: it collects the allowed root moves, then searches depth
 * 1, 2, 3 and so on until an iteration is stopped or keepIterating declines another. RootContext
 * carries the move order, the scores and the early-move history between iterations, so each depth
 * starts from the order the last one left. An iteration writes to the result only once it is
 * complete, so a stopped one leaves the previous answer standing. Node totals, limits and the stop
 * flag live in the shared control.
 */
#include "search/iterative_deepening.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/movegen.h"
#include "core/output.h"
#include "eval/evaluate.h"
#include "search/control.h"
#include "search/ordering.h"
#include "search/repetition.h"
#include "search/search.h"
#include "search/search_params.h"
#include "search/strength.h"
#include "search/time_manager.h"
#include "search/tt.h"
#include "search/uci_score.h"

namespace talvek::search {

using namespace core;
using namespace eval;

// Thread-local, so a switch such as `worker` takes effect only when set on the very thread that
// will run the search.
RootThreadState& rootState() {
  static thread_local RootThreadState state;
  return state;
}

namespace {

// What the early-move rule remembers across the iterations of one search.
struct StabilityRecord {
  Move move = NULL_MOVE;
  int count = 0;
  int scores[EARLY_MOVE_ITERATIONS] = {};
  int margins[EARLY_MOVE_ITERATIONS] = {};
};

struct RootContext {
  const Position& pos;
  std::ostream& out;
  std::vector<Move> moves;  // current order
  std::vector<int> scores;  // parallel: score of the last completed pass
  bool searchMovesGiven;
  StabilityRecord stability;
  IterationTimer timer;
};

bool isMainThread() { return !rootState().worker; }

// The line holds at most MAX_PV moves: the root move and up to MAX_PV - 1 from the child.
std::vector<Move> childLine(Move move, int ply1Length, const Move* ply1Pv) {
  std::vector<Move> line{move};
  for (int i = 0; i < std::min(ply1Length, MAX_PV - 1); ++i) line.push_back(ply1Pv[i]);
  return line;
}

// Searches one root move with the given window and child flags; the stack's ply 0 holds it.
int searchRootMove(const Position& pos, Move move, int depth, int alpha, int beta, bool cutNode) {
  Position child = pos;
  makeMove(child, move);
  // The key history must mirror the path being searched, so this push is undone by pop_key below
  // even when the search was stopped.
  push_key(child.key);
  searchTables().search_stack[0].current_move = move;
  // The child scores from the other side's view, so the window is negated and swapped: 20..80 here
  // becomes -80..-20 there, and the result is negated back.
  const int v = -search(child, depth - 1, -beta, -alpha, 1, cutNode, true);
  pop_key();
  searchTables().search_stack[0].current_move = NULL_MOVE;
  return v;
}

void storeRoot(const Position& pos, Move best, int score, int depth) {
  tt().store(pos.key, best, score, searchTables().search_stack[0].static_eval, depth, BOUND_EXACT, 0);
}

// One single-PV iteration with aspiration windows; false when the stop flag ended it.
bool aspirationIteration(RootContext& root, int depth, bool fullWindow, int previousScore,
                         SearchResult& result) {
  RootThreadState& state = rootState();
  int delta = state.aspiration_delta;
  int alpha = SCORE_NONE, beta = -SCORE_NONE;
  if (depth >= ASPIRATION_MIN_DEPTH && !fullWindow) {
    // With a previous score of 50 and a delta of 30 the window is 20..80; the clamps keep it
    // within the full range.
    alpha = std::max(previousScore - delta, SCORE_NONE);
    beta = std::min(previousScore + delta, -SCORE_NONE);
  }
  while (true) {
    std::fill(root.scores.begin(), root.scores.end(), SCORE_NONE);
    int best = SCORE_NONE;
    Move bestMove = root.moves[0];
    std::vector<Move> pv;
    int a = alpha;
    for (size_t i = 0; i < root.moves.size(); ++i) {
      const Move move = root.moves[i];
      int v;
      if (fullWindow) {
        v = searchRootMove(root.pos, move, depth, SCORE_NONE, -SCORE_NONE, false);
      } else if (i == 0) {
        v = searchRootMove(root.pos, move, depth, a, beta, false);
      } else {
        // Later moves only have to prove they are no better than `a`, which a null window does
        // cheaply. A score strictly inside the window is searched again for its exact value; one
        // at or above beta needs no second look, since the whole pass is repeated anyway.
        v = searchRootMove(root.pos, move, depth, a, a + 1, true);
        if (a < v && v < beta && !stopRequested())
          v = searchRootMove(root.pos, move, depth, a, beta, false);
      }
      // A stopped search returns no usable score. By now root.scores is partly reset, which is why
      // iterative_deepening skips the strength choice after a stop.
      if (stopRequested()) return false;
      root.scores[i] = v;
      if (v > best) {
        best = v;
        bestMove = move;
        // Copied at once, because every root move's child uses the same ply 1 entry.
        pv = childLine(move, searchTables().search_stack[1].pv_length, searchTables().search_stack[1].pv);
      }
      a = std::max(a, v);
      if (!fullWindow && a >= beta) break;
    }
    // Fail low: the best score is only an upper bound, so alpha drops below it and the pass
    // repeats. From a window of 20..80 with delta 30, a best of 10 gives alpha -20 and a next
    // delta of 60. An alpha already at SCORE_NONE cannot fail, which lets the loop end.
    if (alpha > SCORE_NONE && best <= alpha) {
      alpha = std::max(best - delta, SCORE_NONE);
      delta = std::min(2 * delta, ASPIRATION_MAX_DELTA);
      ++state.aspiration_researches;
      continue;
    }
    if (beta < -SCORE_NONE && best >= beta) {
      beta = std::min(best + delta, -SCORE_NONE);
      delta = std::min(2 * delta, ASPIRATION_MAX_DELTA);
      ++state.aspiration_researches;
      // The move that broke through goes first in the retry, where it gets the whole window; the
      // others keep their order, so A B C D with C best becomes C A B D. The scores need no
      // matching shift because the next pass refills them.
      const auto at = std::find(root.moves.begin(), root.moves.end(), bestMove);
      std::rotate(root.moves.begin(), at, at + 1);
      continue;
    }
    result.best_move = bestMove;
    result.pv = pv;
    result.score = best;
    storeRoot(root.pos, bestMove, best, depth);
    // Highest root score first for the next iteration; the pairs move together.
    std::vector<size_t> order(root.moves.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A scouted move can score exactly as much as the best one. Stability keeps it behind the move
    // that reached the score first, so the best move stays in front.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t x, size_t y) { return root.scores[x] > root.scores[y]; });
    std::vector<Move> moves;
    std::vector<int> scores;
    for (size_t i : order) {
      moves.push_back(root.moves[i]);
      scores.push_back(root.scores[i]);
    }
    root.moves = moves;
    root.scores = scores;
    return true;
  }
}

// One iteration with several principal variations: best of the rest, line after line.
bool multiPvIteration(RootContext& root, int depth, int multiPv, SearchResult& result) {
  // Asking for five lines with three root moves gives three.
  const size_t lineCount = std::min<size_t>(size_t(multiPv), root.moves.size());
  std::vector<RootMove> lines;
  for (size_t j = 0; j < lineCount; ++j) {
    int best = SCORE_NONE;
    size_t bestIndex = j;
    std::vector<Move> bestPv;
    for (size_t i = j; i < root.moves.size(); ++i) {
      const Move move = root.moves[i];
      int v;
      if (i == j) {
        v = searchRootMove(root.pos, move, depth, SCORE_NONE, -SCORE_NONE, false);
      } else {
        v = searchRootMove(root.pos, move, depth, best, best + 1, true);
        if (v > best && !stopRequested())
          v = searchRootMove(root.pos, move, depth, best, -SCORE_NONE, false);
      }
      if (stopRequested()) return false;
      if (i == j || v > best) {
        best = v;
        bestIndex = i;
        bestPv = childLine(move, searchTables().search_stack[1].pv_length, searchTables().search_stack[1].pv);
      }
    }
    // Moves line j's winner to index j, out of reach of the later lines: with j = 1 and the winner
    // at 3, A B C D becomes A D B C.
    std::rotate(root.moves.begin() + long(j), root.moves.begin() + long(bestIndex),
                root.moves.begin() + long(bestIndex) + 1);
    lines.push_back({root.moves[j], best, bestPv});
  }
  // Move noise chooses among the exact scores: the lines'. The other moves only scored at
  // most the last line.
  for (size_t i = 0; i < root.moves.size(); ++i)
    root.scores[i] = i < lines.size() ? lines[i].score : SCORE_NONE;
  // A later line can outscore an earlier one, so they are sorted. This must follow the copy into
  // root.scores, which relies on line i still belonging to root.moves[i].
  std::stable_sort(lines.begin(), lines.end(),
                   [](const RootMove& x, const RootMove& y) { return x.score > y.score; });
  result.previous_lines = std::move(result.lines);
  result.lines = std::move(lines);
  result.best_move = result.lines[0].move;
  result.score = result.lines[0].score;
  result.pv = result.lines[0].pv;
  storeRoot(root.pos, result.best_move, result.score, depth);
  return true;
}

void printPv(std::ostream& out, const Position& root, const std::vector<Move>& pv) {
  out << " pv";
  for (Move move : pv) out << ' ' << moveToUci(root, move);
}

void printIteration(std::ostream& out, const Position& root, const SearchResult& result,
                    int multiPv) {
  const uint64_t nodes = searchControl().nodes.load();
  const int64_t ms = elapsed_ms();
  std::lock_guard lock(outputMutex());
  if (multiPv < 2) {
    // 50000 nodes in 20 ms give 2500000 per second; at 0 ms the division is avoided by counting as
    // if 1 ms had passed.
    const uint64_t nps = ms > 0 ? nodes * 1000 / uint64_t(ms) : nodes * 1000;
    out << "info depth " << result.depth << " seldepth " << result.seldepth << " score "
        << uciScore(result.score) << " nodes " << nodes << " nps " << nps << " hashfull "
        << tt().hashfull() << " time " << ms;
    printPv(out, root, result.pv);
    out << std::endl;
    return;
  }
  for (size_t i = 0; i < result.lines.size(); ++i) {
    const RootMove& line = result.lines[i];
    out << "info depth " << result.depth << " seldepth " << result.seldepth << " multipv "
        << i + 1 << " score " << uciScore(line.score) << " nodes " << nodes << " time " << ms;
    printPv(out, root, line.pv);
    out << '\n';
  }
  out.flush();
}

// Adds this thread's partial batch to the shared counter. Zeroing it keeps count_node from adding
// the same nodes again.
void flushNodeBatch() {
  SearchThreadData& data = threadData();
  searchControl().nodes.fetch_add(uint64_t(data.node_batch));
  data.node_batch = 0;
}

bool noHandicaps() {
  const StrengthLimits& limits = strengthLimits();
  return limits.evalNoise == 0 && limits.moveNoise == 0 && limits.blunder == 0;
}

bool early_move_check(RootContext& root, Move bestMove, int score, int margin, int depth) {
  const SearchControl& control = searchControl();
  if (!isMainThread() || control.infinite) return false;
  if (root.moves.size() == 1 && !root.searchMovesGiven) {
    std::lock_guard lock(outputMutex());
    root.out << "info string early move: only legal move" << std::endl;
    return true;
  }
  StabilityRecord& record = root.stability;
  if (bestMove != record.move) {
    record.move = bestMove;
    record.count = 0;
  }
  // The arrays are rings: once EARLY_MOVE_ITERATIONS entries are in, the next overwrites the
  // oldest. After a change of best move old entries remain, but the count test below keeps them
  // from being read until all are replaced.
  record.scores[record.count % EARLY_MOVE_ITERATIONS] = score;
  record.margins[record.count % EARLY_MOVE_ITERATIONS] = margin;
  ++record.count;

  // Tested after the recording, so iterations completed while pondering already count once
  // "ponderhit" starts the clock.
  const bool timeLimited =
      !pondering() && (control.soft_limit_ms >= 1 || control.hard_limit_ms >= 1);
  if (!timeLimited || !noHandicaps() || depth < EARLY_MOVE_MIN_DEPTH ||
      elapsed_ms() < EARLY_MOVE_MIN_MS || record.count < EARLY_MOVE_ITERATIONS)
    return false;
  const auto [low, high] = std::minmax_element(std::begin(record.scores), std::end(record.scores));
  if (*high - *low > EARLY_MOVE_SCORE_SPREAD) return false;
  for (int m : record.margins)
    if (m < EARLY_MOVE_MIN_MARGIN) return false;
  std::lock_guard lock(outputMutex());
  root.out << "info string early move: stable clear candidate" << std::endl;
  return true;
}

// Whether another iteration should follow the one just completed.
bool keepIterating(RootContext& root, const SearchResult& result, int multiPv, int depth) {
  const SearchControl& control = searchControl();
  if (isMateScore(result.score) && !control.infinite) return false;
  int margin;
  // The other moves' scores may be mere upper bounds from null windows, so the margin is a
  // cautious one: a best of 50 against 10 and -20 gives 40. With a single root move secondBest
  // stays at SCORE_NONE and the margin is huge.
  if (multiPv < 2) {
    int secondBest = SCORE_NONE;
    for (size_t i = 0; i < root.moves.size(); ++i)
      if (root.moves[i] != result.best_move) secondBest = std::max(secondBest, root.scores[i]);
    margin = result.score - secondBest;
  } else {
    margin = result.lines.size() > 1 ? result.lines[0].score - result.lines[1].score : 32000;
  }
  if (early_move_check(root, result.best_move, result.score, margin, depth)) return false;
  if (control.node_limit != 0 && control.nodes.load() >= control.node_limit) return false;
  const int64_t elapsed = elapsed_ms();
  // Both limits from one look at the ponder phase, which "ponderhit" may change meanwhile.
  const bool clockOff = pondering();
  const int64_t soft = clockOff ? 0 : control.soft_limit_ms;
  const int64_t hard = clockOff ? 0 : control.hard_limit_ms;
  // Helpers skip the time manager and its timer, but the mate, node limit and hard limit tests
  // around it apply to them too.
  if (isMainThread() &&
      should_stop_iterating(root.timer, soft, hard, result.best_move, result.score, depth,
                            elapsed, margin >= CLEAR_MARGIN))
    return false;
  return !(hard >= 1 && elapsed >= hard);
}

}  // namespace

void iterative_deepening(SearchResult& result, const Position& pos,
                         const std::vector<uint64_t>& gameKeys, int maxDepth, std::ostream& out,
                         int multiPv, const std::vector<Move>* searchMoves) {
  result = SearchResult{};
  seed_key_history(gameKeys, pos.key);
  SearchThreadData& data = threadData();
  data.seldepth = 0;
  data.node_batch = 0;
  RootThreadState& state = rootState();
  state.aspiration_researches = 0;

  RootContext root{pos, out, {}, {}, searchMoves != nullptr, {}, {}};
  MoveList legal;
  legalMoves(pos, legal);
  for (int i = 0; i < legal.count; ++i)
    if (!searchMoves ||
        std::find(searchMoves->begin(), searchMoves->end(), legal.moves[i]) != searchMoves->end())
      root.moves.push_back(legal.moves[i]);
  // No move to search: the freshly reset result is returned, without waiting for a stop even in an
  // infinite search.
  if (root.moves.empty()) return;
  root.scores.assign(root.moves.size(), SCORE_NONE);
  // The fallback answer if even the first iteration is stopped.
  result.best_move = root.moves[0];
  searchTables().search_stack[0].static_eval = evaluateScore(pos);
  // Move noise compares root scores with each other, so every move needs an exact score instead of
  // a null-window bound.
  const bool fullWindow = state.full_window_root || strengthLimits().moveNoise > 0;

  int previousScore = 0;
  for (int depth = 1; depth <= maxDepth; ++depth) {
    const bool completed = multiPv < 2
                               ? aspirationIteration(root, depth, fullWindow, previousScore, result)
                               : multiPvIteration(root, depth, multiPv, result);
    if (!completed) break;
    // From here count_node obeys the hard time limit. Only the main thread sets this, so a faster
    // helper cannot start the clock before the main thread has a searched move.
    if (isMainThread()) searchControl().first_iteration_done.store(true, std::memory_order_relaxed);
    previousScore = result.score;
    result.depth = depth;
    result.seldepth = data.seldepth;
    // Must come before the printing and the node limit test, which both read the shared counter.
    flushNodeBatch();
    if (isMainThread()) printIteration(out, pos, result, multiPv);
    if (!keepIterating(root, result, multiPv, depth)) break;
  }

  // An infinite search may run out of depths, but its result is held back until the stop flag is
  // set; the strength choice below is then skipped.
  if (isMainThread() && searchControl().infinite)
    while (!stopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(WAIT_POLL_MS));
  if (root.moves.size() >= 2 && !stopRequested())
    result.best_move = strength_choice(root.moves, root.scores, result.score, result.best_move);
  // If the strength choice picked another move, the old line no longer starts with it and is cut
  // to that single move.
  if (result.pv.empty() || result.pv[0] != result.best_move) result.pv = {result.best_move};
  // A stopped iteration left the loop before its flush, so its remaining nodes are added here.
  flushNodeBatch();
  result.nodes = searchControl().nodes.load();
  result.time_ms = uint64_t(std::max<int64_t>(elapsed_ms(), 0));
  result.stopped = stopRequested();
}

}  // namespace talvek::search

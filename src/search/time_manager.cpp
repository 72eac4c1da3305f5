#include "search/time_manager.h"

#include <algorithm>
#include <cstdlib>

namespace talvek::search {

using namespace core;

TimeBudget time_budget(const SearchLimits& limits, const Position& pos) {
  if (limits.infinite) return {};
  const int64_t overhead = std::clamp<int64_t>(limits.moveOverhead, 0, 5000);

  if (limits.movetime >= 1) {
    const int64_t t = std::max<int64_t>(std::min(limits.movetime, CLOCK_CAP) - overhead, 1);
    return {std::max<int64_t>(3 * t / 5, 1), t};
  }

  const bool white = pos.sideToMove == WHITE;
  int64_t clock = white ? limits.wtime : limits.btime;
  int64_t increment = white ? limits.winc : limits.binc;
  if (clock < 0) {
    if (limits.defaultThinkTime <= 0) return {};
    const int64_t t = std::max<int64_t>(limits.defaultThinkTime - overhead, 1);
    return {std::max<int64_t>(2 * t / 5, 1), t};
  }
  if (clock <= overhead) return {1, 1};

  clock = std::min(clock, CLOCK_CAP);
  increment = std::min(increment, CLOCK_CAP);
  const int64_t moves = limits.movestogo <= 0 ? 30 : std::min<int64_t>(limits.movestogo, 60);
  const int64_t available = std::max<int64_t>(clock - overhead * moves, 1);
  const int64_t base = available / moves;
  const int64_t budget = std::max<int64_t>(increment >= 0 ? base + 3 * increment / 4 : base, 1);

  // The caps come from the clock alone: an increment is never spent before it is credited.
  const int64_t remaining = clock - overhead;
  int64_t capSoft = moves == 1 ? 3 * remaining / 4 : remaining / 3;
  int64_t capHard = moves == 1 ? 9 * remaining / 10 : remaining / 2;
  capSoft = std::max<int64_t>(capSoft, 1);
  // With a small increment the clock is kept near a reserve instead of being spent down to a
  // few overheads: close to the reserve a move spends about its increment, so a stall of the
  // machine (a loaded host, a slow pipe) still finds time on the clock.
  const int64_t reserve = CLOCK_RESERVE_OVERHEADS * overhead;
  if (increment > 0 && increment < reserve)
    capHard = std::min(capHard, std::max(increment, remaining - reserve + increment) / 2);

  const bool earlyGame = pos.fullmoveNumber < 5;
  int64_t soft = std::min(budget, capSoft);
  if (earlyGame) soft = std::min<int64_t>(soft, 1500);
  int64_t hard = std::min(4 * soft, capHard);
  if (earlyGame) hard = std::min<int64_t>(hard, 3000);
  hard = std::max<int64_t>(hard, 1);
  return {std::min(soft, hard), hard};
}

bool should_stop_iterating(IterationTimer& timer, int64_t soft, int64_t hard, Move best_move,
                           int score, int depth, int64_t elapsed_ms, bool clear_margin) {
  const int64_t iterationTime = std::max<int64_t>(elapsed_ms - timer.prev_elapsed, 1);
  timer.prev_elapsed = elapsed_ms;
  const bool changed = best_move != timer.prev_move;
  const bool hadPrevious = timer.prev_move != NULL_MOVE;
  const int64_t drop = hadPrevious ? int64_t(timer.prev_score) - score : 0;
  timer.stable_count = hadPrevious && !changed && std::llabs(drop) <= 20 ? timer.stable_count + 1 : 0;
  timer.prev_move = best_move;
  timer.prev_score = score;

  if (hard < 1 || depth < 2) return false;
  // Per mille of the soft limit: a new best move or a falling score earns time.
  int64_t scale = changed && hadPrevious ? 1700 : 1000;
  scale += std::min<int64_t>(std::max<int64_t>(drop, 0) * 12, 1000);
  if (std::llabs(drop) > 34) scale += 300;
  if (timer.stable_count >= 3) scale = 3 * scale / 4;
  if (timer.stable_count > 5) scale = 2 * scale / 3;
  if (timer.stable_count > 1 && clear_margin) scale = 2 * scale / 3;

  int64_t target = soft * scale / 1000;
  target = std::min(target, hard);
  target = std::max(target, std::min<int64_t>(hard, 100));
  if (elapsed_ms >= target) return true;
  if (elapsed_ms < target / 2) return false;
  return (hard - elapsed_ms) / 2 < iterationTime;
}

}  // namespace talvek::search

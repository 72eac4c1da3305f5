#include "search/threads.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "core/clock.h"
#include "search/control.h"
#include "search/iterative_deepening.h"
#include "search/strength.h"
#include "search/thread_count.h"
#include "search/time_manager.h"
#include "search/tt.h"

namespace talvek::search {

using namespace core;

void stop_search() { searchControl().stop.store(true); }

void run_search(SearchResult& result, const Position& pos, const SearchRequest& request,
                const std::vector<uint64_t>& gameKeys, std::ostream& out) {
  result = SearchResult{};
  SearchControl& control = searchControl();
  // Clear the flag first and read the caller's stop after: a stop that lands meanwhile is then
  // either read here or stored after the clearing, never lost (an infinite search would hang).
  control.stop.store(false);
  if (request.callerStop && request.callerStop->load()) control.stop.store(true);
  control.nodes.store(0);
  control.first_iteration_done.store(false);
  const StrengthLimits& strength = strengthLimits();
  control.node_limit = request.limits.nodes != 0 ? request.limits.nodes : strength.nodeLimit;
  control.start_time = nowNanoseconds();
  control.infinite = request.limits.infinite;
  control.ponder_phase = request.ponderPhase;
  const TimeBudget budget = time_budget(request.limits, pos);
  control.soft_limit_ms = budget.soft;
  control.hard_limit_ms = budget.hard;

  int maxDepth = strength.maxDepth <= 0 ? 64 : strength.maxDepth;
  // The high half of the key spreads the deeper share evenly over positions.
  if (strength.deeperPermille > 0 && int((pos.key >> 32) % 1000) < strength.deeperPermille)
    maxDepth = strength.deeperDepth;
  maxDepth = std::min(maxDepth, request.limits.depth);
  if (control.infinite) maxDepth = 64;
  tt().new_search();

  const std::vector<Move>* searchMoves = request.hasSearchMoves ? &request.searchMoves : nullptr;
  const int threadCount = effective_thread_count();
  std::vector<std::thread> workers;
  for (int k = 1; k < threadCount; ++k) {
    try {
      workers.emplace_back([&, k] {
        rootState().worker = true;
        threadData().rng.seed(SEARCH_RNG_SEED + 7919u * uint32_t(k));
        SearchResult discarded;  // helpers print nothing; they contribute through the table
        iterative_deepening(discarded, pos, gameKeys, maxDepth, out, 1, searchMoves);
      });
    } catch (const std::system_error&) {
      std::cout << "thread constructor failed" << std::endl;
      std::exit(1);
    }
  }
  rootState().worker = false;
  SearchResult main;
  iterative_deepening(main, pos, gameKeys, maxDepth, out,
                      std::clamp(request.limits.multiPV, 1, MAX_MULTI_PV), searchMoves);
  result = std::move(main);
  control.stop.store(true);
  for (std::thread& worker : workers) worker.join();
  result.nodes = control.nodes.load();
  result.time_ms = uint64_t((nowNanoseconds() - control.start_time) / 1000000);
  result.opening_variety = request.limits.openingVariety;
}

}  // namespace talvek::search

#pragma once
// A quiet, repeatable search for the self-tests: one thread, no strength handicaps, and the
// settings put back when the checks are done.

#include <sstream>

#include "search/control.h"
#include "search/iterative_deepening.h"
#include "search/ordering.h"
#include "search/repetition.h"
#include "search/strength.h"
#include "search/thread_count.h"
#include "search/threads.h"
#include "search/tt.h"

namespace talvek::selftest {

class SelfTestSearch {
 public:
  SelfTestSearch()
      : threads_(search::configured_thread_count()), strength_(search::strengthLimits()) {
    search::set_thread_count(1);
    search::setStrengthLimits(search::StrengthLimits{});
    search::clear_search_state();
    search::tt().clear();
  }
  ~SelfTestSearch() {
    search::threadData().exhaustive = false;
    search::rootState() = search::RootThreadState{};
    search::set_thread_count(threads_);
    search::setStrengthLimits(strength_);
    search::clear_search_state();
    search::tt().clear();
  }
  SelfTestSearch(const SelfTestSearch&) = delete;
  SelfTestSearch& operator=(const SelfTestSearch&) = delete;

  static search::SearchResult to(const core::Position& pos, int depth, int multiPv = 1) {
    search::SearchRequest request;
    request.limits.depth = depth;
    request.limits.multiPV = multiPv;
    search::SearchResult result;
    std::ostringstream discarded;
    search::run_search(result, pos, request, {}, discarded);
    return result;
  }

  // A direct call of the tree search or quiescence needs a quiet control and a seeded line.
  static void prepareDirect(const core::Position& pos) {
    search::SearchControl& control = search::searchControl();
    control.stop = false;
    control.node_limit = 0;
    control.hard_limit_ms = 0;
    control.infinite = false;
    search::seed_key_history({}, pos.key);
  }

 private:
  int threads_;
  search::StrengthLimits strength_;
};

}  // namespace talvek::selftest

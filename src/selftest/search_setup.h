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

class SelfTestSearch {
 public:
  SelfTestSearch() : threads_(configured_thread_count()), strength_(strengthLimits()) {
    set_thread_count(1);
    setStrengthLimits(StrengthLimits{});
    clear_search_state();
    tt().clear();
  }
  ~SelfTestSearch() {
    threadData().exhaustive = false;
    rootState() = RootThreadState{};
    set_thread_count(threads_);
    setStrengthLimits(strength_);
    clear_search_state();
    tt().clear();
  }
  SelfTestSearch(const SelfTestSearch&) = delete;
  SelfTestSearch& operator=(const SelfTestSearch&) = delete;

  static SearchResult to(const Position& pos, int depth, int multiPv = 1) {
    SearchRequest request;
    request.limits.depth = depth;
    request.limits.multiPV = multiPv;
    SearchResult result;
    std::ostringstream discarded;
    run_search(result, pos, request, {}, discarded);
    return result;
  }

  // A direct call of the tree search or quiescence needs a quiet control and a seeded line.
  static void prepareDirect(const Position& pos) {
    SearchControl& control = searchControl();
    control.stop = false;
    control.node_limit = 0;
    control.hard_limit_ms = 0;
    control.infinite = false;
    seed_key_history({}, pos.key);
  }

 private:
  int threads_;
  StrengthLimits strength_;
};

#pragma once
// The record every search thread shares (stop flag, node counter, limits) and the per-thread
// data of node accounting and random draws. The configured thread count is kept by
// thread_count.h.

#include <atomic>
#include <cstdint>
#include <random>

#include "search/search_request.h"

namespace talvek::search {

struct SearchControl {
  std::atomic<bool> stop{false};     // set to end the search; every node polls it
  std::atomic<uint64_t> nodes{0};    // nodes of the current search, all threads
  uint64_t node_limit = 0;           // 0 = none
  int64_t start_time = 0;            // monotonic nanoseconds when the search began
  int64_t hard_limit_ms = 0;         // below 1 = none
  int64_t soft_limit_ms = 0;         // below 1 = none
  bool infinite = false;
  const std::atomic<PonderPhase>* ponder_phase = nullptr;  // set for a ponder search
  // The clock is obeyed only once the first iteration is complete, so that a search that
  // starts late (a loaded machine, a long tracker phase) still reports a searched move.
  std::atomic<bool> first_iteration_done{false};
};

SearchControl& searchControl();

constexpr uint32_t SEARCH_RNG_SEED = 20260101;

// Per search thread, set up when the thread first uses it.
struct SearchThreadData {
  bool exhaustive = false;  // no table cut-offs, pruning or reductions (for self-tests)
  int seldepth = 0;         // highest ply reached in the current search
  int node_batch = 0;       // nodes not yet added to the shared counter
  std::mt19937 rng{SEARCH_RNG_SEED};  // the handicaps' random draws
};

SearchThreadData& threadData();

// How often a finished search that waits for a stop (or a ponderhit) looks again.
constexpr int WAIT_POLL_MS = 5;

// Nodes reach the shared counter in batches, so the atomic and the clock are touched rarely.
constexpr int NODE_BATCH = 256;

inline bool stopRequested() { return searchControl().stop.load(std::memory_order_relaxed); }

// True while a ponder search waits for "ponderhit": no time limit applies then.
inline bool pondering() {
  const std::atomic<PonderPhase>* phase = searchControl().ponder_phase;
  return phase && phase->load(std::memory_order_relaxed) == PonderPhase::Pondering;
}
// The hard limit in force (ms, below 1 = none).
inline int64_t hardLimitMs() { return pondering() ? 0 : searchControl().hard_limit_ms; }

// Whole milliseconds since the search start.
int64_t elapsed_ms();

// The strength handicap's disturbance of a static evaluation: uniform in -n..n for an eval
// noise n >= 1, otherwise 0 without drawing.
int eval_noise();

// Node accounting and stop polling at the top of every node: false when the search must
// return at once (stop flag set, or set now by the node or hard time limit).
bool count_node(int ply);

}  // namespace talvek::search

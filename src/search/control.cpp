/*
 * Holds the record all search threads share and each thread's private data, and enforces the
 * limits from count_node: a thread counts nodes privately, adds them to the shared total in
 * batches, and tests the node and time limits only then.
 */
#include "search/control.h"

#include "core/clock.h"
#include "search/strength.h"

namespace talvek::search {

using namespace core;

SearchControl& searchControl() {
  static SearchControl control;
  return control;
}

SearchThreadData& threadData() {
  static thread_local SearchThreadData data;
  return data;
}

int eval_noise() {
  const int noise = strengthLimits().evalNoise;
  if (noise < 1) return 0;
  return std::uniform_int_distribution<int>(-noise, noise)(threadData().rng);
}

int64_t elapsed_ms() { return (nowNanoseconds() - searchControl().start_time) / 1000000; }

bool count_node(int ply) {
  SearchControl& control = searchControl();
  if (control.stop.load(std::memory_order_relaxed)) return false;
  SearchThreadData& data = threadData();
  if (++data.node_batch >= NODE_BATCH) {
    // fetch_add returns the total before the addition, so the batch is added once more; one thread
    // counting full batches from zero notices a node limit of 1000 at 1024.
    const uint64_t total =
        control.nodes.fetch_add(uint64_t(data.node_batch), std::memory_order_relaxed) +
        uint64_t(data.node_batch);
    data.node_batch = 0;
    if (!control.stop.load(std::memory_order_relaxed)) {
      if (control.node_limit != 0 && total >= control.node_limit)
        control.stop.store(true, std::memory_order_relaxed);
      else if (const int64_t hard = hardLimitMs();
               hard >= 1 && control.first_iteration_done.load(std::memory_order_relaxed) &&
               elapsed_ms() >= hard)
        control.stop.store(true, std::memory_order_relaxed);
    }
  }
  if (control.stop.load(std::memory_order_relaxed)) return false;
  if (ply > data.seldepth) data.seldepth = ply;
  return true;
}

}  // namespace talvek::search

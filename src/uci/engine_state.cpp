#include "uci/engine_state.h"

#include "search/threads.h"

namespace talvek::uci {

using namespace search;

EngineState& engineState() {
  static EngineState state;
  return state;
}

void raiseStopSignal() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  engineState().stopRequested.store(true, std::memory_order_seq_cst);
  stop_search();
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

void waitForSearch() {
  std::thread& thread = engineState().searchThread;
  if (!thread.joinable()) return;
  // An endless search ends only on a stop signal, which this thread could never read while
  // it waits: a command that has to wait ends such a search instead of hanging.
  if (engineState().endlessSearch) raiseStopSignal();
  thread.join();
}

}  // namespace talvek::uci

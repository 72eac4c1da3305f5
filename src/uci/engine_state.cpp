#include "uci/engine_state.h"

#include "search/threads.h"

namespace talvek::uci {

using namespace search;

EngineState& engineState() {
  static EngineState state;
  return state;
}

namespace {

// Moves a ponder search out of its waiting phase; a search past it stays as it is.
void endPondering(PonderPhase outcome) {
  PonderPhase waiting = PonderPhase::Pondering;
  engineState().ponderPhase.compare_exchange_strong(waiting, outcome);
}

}  // namespace

void raiseStopSignal() {
  // Missed before the stop lands, so that the search ends as a miss.
  endPondering(PonderPhase::Missed);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  engineState().stopRequested.store(true, std::memory_order_seq_cst);
  stop_search();
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

void ponderHit() { endPondering(PonderPhase::Hit); }

void waitForSearch() {
  EngineState& state = engineState();
  std::thread& thread = state.searchThread;
  if (!thread.joinable()) return;
  // Such a search ends only on a stop signal (or a ponderhit), which this thread could never
  // read while it waits: a command that has to wait ends it instead of hanging.
  if (state.endlessSearch || state.ponderPhase.load() == PonderPhase::Pondering) raiseStopSignal();
  thread.join();
}

}  // namespace talvek::uci

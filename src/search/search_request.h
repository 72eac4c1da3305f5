#pragma once
// One search as the "go" command (or a tool) asks for it.

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/move.h"
#include "search/search_limits.h"

namespace talvek::search {

// Where a ponder search stands. It thinks on the opponent's time, without a clock, while
// Pondering; "ponderhit" (the expected move was played) makes it Hit, and from then on the
// clock of its limits applies, counted from the "go"; a stop first makes it Missed.
enum class PonderPhase : uint8_t { Off, Pondering, Hit, Missed };

struct SearchRequest {
  SearchLimits limits;
  const std::atomic<bool>* callerStop = nullptr;  // the caller's stop flag, if it has one
  bool hasSearchMoves = false;                    // "searchmoves" given (the list may be empty)
  std::vector<core::Move> searchMoves;
  bool ponder = false;  // "go ponder": the position's last move is the reply expected
  const std::atomic<PonderPhase>* ponderPhase = nullptr;  // a ponder search's phase, if any
  bool prepare = false;  // only fills the performance tracker's cache; no move is reported
  // No limit ends this search, not even after a ponderhit (infinite, or "mate" without a
  // time, depth or node limit): only a stop does.
  bool endless = false;
  // When the "go" arrived (nowNanoseconds), 0 when unknown: the clock runs from then, as the
  // GUI's does, so time lost before the search starts on a busy machine is charged too.
  int64_t arrivalNs = 0;
};

}  // namespace talvek::search

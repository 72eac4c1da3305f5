#pragma once
// The dialogue state of the UCI loop: the current position and the keys of the game so far.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/move.h"
#include "core/position.h"
#include "search/search_request.h"

namespace talvek::uci {

struct EngineState {
  EngineState() {
    core::clear(position);
    core::clear(gameStart);
  }
  core::Position position;
  std::vector<uint64_t> gameKeys;  // start position's key, then one per move applied
  // The game of the last "position": its start and the moves applied to it.
  bool hasGame = false;
  core::Position gameStart;
  std::vector<core::Move> gameMoves;
  bool debug = false;
  bool prepared = false;  // "performance prepare": the next search only prepares the tracker
  std::atomic<bool> stopRequested{false};
  std::thread searchThread;  // the running (or finished, not yet joined) search
  bool endlessSearch = false;  // no limit ends that search: only a stop does
  std::atomic<search::PonderPhase> ponderPhase{search::PonderPhase::Off};  // of that search
};

EngineState& engineState();

// Sets the stop flag with full barriers, so a running search sees it promptly. A ponder
// search still waiting for "ponderhit" is missed: its move was not played.
void raiseStopSignal();
// "ponderhit": the ponder search goes on as the search of the game, under its clock.
void ponderHit();
// Joins the search thread if one exists. Only a search that could never end by itself is
// stopped first: an endless one (infinite, mate alone) or one still pondering.
void waitForSearch();

}  // namespace talvek::uci

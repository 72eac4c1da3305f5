#include "uci/go_command.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "adaptive/adaptive_mode.h"
#include "core/clock.h"
#include "core/output.h"
#include "uci/engine_state.h"
#include "uci/options.h"
#include "uci/search_thread.h"

namespace talvek::uci {

using namespace adaptive;
using namespace core;
using namespace search;

namespace {

// Every word parseGo handles must stand here, since a searchmoves list ends only at one of these;
// a word left out would be tried as a move.
const char* const KEYWORDS[] = {"wtime", "btime",    "winc", "binc",     "movestogo", "depth",
                                "nodes", "movetime", "mate", "infinite", "ponder",    "searchmoves"};

bool isKeyword(const std::string& word) {
  return std::find(std::begin(KEYWORDS), std::end(KEYWORDS), word) != std::end(KEYWORDS);
}

// A number that cannot be read leaves 0; one beyond the field's range saturates.
template <typename T>
T readNumber(std::istream& words) {
  std::string word;
  if (!(words >> word)) return 0;
  const bool negative = !word.empty() && word[0] == '-';
  try {
    if constexpr (std::is_unsigned_v<T>) {
      // stoull would wrap "-5" to a huge number, so a minus sign gives 0 before any parsing.
      return negative ? 0 : T(std::stoull(word));
    } else {
      const long long value = std::stoll(word);
      // Parsing as long long first lets an int32_t field turn 99999999999 into 2147483647 instead
      // of a cut-off value.
      return T(std::clamp<long long>(value, std::numeric_limits<T>::min(),
                                     std::numeric_limits<T>::max()));
    }
  } catch (const std::out_of_range&) {
    return negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  } catch (const std::invalid_argument&) {
    return 0;
  }
}

int optionInt(const char* name, int fallback) {
  const UciOption* option = findOption(name);
  if (!option) return fallback;
  try {
    return std::stoi(option->value);
  } catch (...) {
    return 0;
  }
}

}  // namespace

SearchRequest parseGo(std::istream& words, const Position& pos, bool adaptive,
                      bool limitStrength, int multiPvOption, int moveOverhead) {
  SearchRequest request;
  SearchLimits& limits = request.limits;
  bool limitPresent = false;
  bool depthNodesOrMovetime = false;  // a limit that ends the search without any clock
  std::string word;
  bool pending = false;  // a keyword that ended a searchmoves list is handled next
  while (pending || words >> word) {
    pending = false;
    if (word == "depth" || word == "nodes" || word == "movetime") depthNodesOrMovetime = true;
    if (depthNodesOrMovetime || word == "mate") limitPresent = true;
    if (word == "searchmoves") {
      request.hasSearchMoves = true;
      while (words >> word) {
        if (isKeyword(word)) {
          pending = true;
          break;
        }
        const Move move = findLegalMove(pos, word);
        if (move == NULL_MOVE)
          uciOut() << "info string ignored illegal searchmove " << word << '\n';
        else if (std::find(request.searchMoves.begin(), request.searchMoves.end(), move) ==
                 request.searchMoves.end())
          request.searchMoves.push_back(move);
      }
    } else if (word == "wtime") {
      limits.wtime = std::max<int64_t>(readNumber<int64_t>(words), 0);
    } else if (word == "btime") {
      limits.btime = std::max<int64_t>(readNumber<int64_t>(words), 0);
    } else if (word == "winc") {
      limits.winc = readNumber<int64_t>(words);
    } else if (word == "binc") {
      limits.binc = readNumber<int64_t>(words);
    } else if (word == "movetime") {
      limits.movetime = std::max<int64_t>(readNumber<int64_t>(words), 1);
    } else if (word == "depth") {
      limits.depth = readNumber<int32_t>(words);
    } else if (word == "movestogo") {
      limits.movestogo = readNumber<int32_t>(words);
    } else if (word == "nodes") {
      limits.nodes = std::max<uint64_t>(readNumber<uint64_t>(words), 1);
    } else if (word == "mate") {
      readNumber<int32_t>(words);
    } else if (word == "infinite") {
      limits.infinite = true;
    } else if (word == "ponder") {
      // The limits are those of the search after "ponderhit"; until then no clock runs.
      request.ponder = true;
    }
  }

  // Only the clock of the side to move is a limit: a lone clock for the other side would
  // otherwise leave the search without any time limit.
  const int64_t ownClock = pos.sideToMove == WHITE ? limits.wtime : limits.btime;
  if (ownClock >= 0) limitPresent = true;
  limits.multiPV = adaptive ? MAX_MULTI_PV : std::clamp(multiPvOption, 1, MAX_MULTI_PV);
  if (!limitPresent && !limits.infinite) limits.defaultThinkTime = adaptive ? 10000 : 5000;
  limits.depth = std::max(1, limits.depth);
  limits.moveOverhead = moveOverhead;
  // "mate" counts as a limit above yet bounds nothing: only a stop ends such a search.
  request.endless = limits.infinite ||
                    (!depthNodesOrMovetime && ownClock < 0 && limits.defaultThinkTime == 0);

  // Vary the first moves only when a time budget applies and the search is unconstrained: a
  // ponder search is the best guess at a position the game may not reach.
  const bool timed = limits.movetime > 0 || limits.defaultThinkTime > 0 || ownClock >= 0;
  if (timed && !limits.infinite && !request.ponder && !request.hasSearchMoves) {
    const bool opening = pos.fullmoveNumber <= 4;
    if (adaptive) {
      limits.openingVariety = opening;
    } else if (limits.multiPV == 1 && opening && !limitStrength) {
      limits.openingVariety = true;
      limits.multiPV = 3;
    }
  }
  return request;
}

void goCommand(std::istream& words) {
  const int64_t arrival = nowNanoseconds();
  EngineState& state = engineState();
  waitForSearch();
  const bool prepare = std::exchange(state.prepared, false);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  state.stopRequested.store(false);
  std::atomic_thread_fence(std::memory_order_seq_cst);

  const UciOption* limitStrength = findOption("UCI_LimitStrength");
  SearchRequest request =
      parseGo(words, state.position, adaptiveMode(), limitStrength && limitStrength->value == "true",
              optionInt("MultiPV", 1), moveOverhead());
  request.callerStop = &state.stopRequested;
  request.arrivalNs = arrival;
  state.endlessSearch = request.endless;
  state.ponderPhase.store(request.ponder ? PonderPhase::Pondering : PonderPhase::Off);
  if (request.ponder) request.ponderPhase = &state.ponderPhase;
  request.prepare = prepare;

  std::atomic<bool> started{false};
  try {
    state.searchThread = std::thread(search_thread, std::move(request), state.position,
                                     state.gameKeys, &started);
  } catch (const std::system_error&) {
    uciOut() << "thread constructor failed" << std::endl;
    std::exit(1);
  }
  while (!started.load(std::memory_order_acquire)) std::this_thread::yield();
}

}  // namespace talvek::uci

#include "uci/search_thread.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <sstream>
#include <thread>

#include "adaptive/adaptive_mode.h"
#include "adaptive/full_strength.h"
#include "adaptive/opening_variety.h"
#include "adaptive/performance_tracker.h"
#include "adaptive/player_level.h"
#include "adaptive/tracker_phase.h"
#include "core/clock.h"
#include "core/output.h"
#include "core/random.h"
#include "search/control.h"
#include "search/threads.h"
#include "search/uci_score.h"
#include "uci/options.h"

namespace talvek::uci {

using namespace adaptive;
using namespace core;
using namespace search;

namespace {

constexpr int PREPARE_LINES = 3;
constexpr int PREPARE_DEPTH = 12;

void printFinalLine(std::ostream& out, const Position& pos, const SearchResult& result,
                    const RootMove& reported) {
  out << "info depth " << result.depth << " score " << uciScore(reported.score) << " nodes "
      << result.nodes << " time " << result.time_ms << " pv";
  for (Move move : reported.pv) out << ' ' << moveToUci(pos, move);
  out << '\n';
}

// The time since the "go" arrived, the tracker phase included, comes off every limit of the
// real search.
void chargeElapsed(SearchLimits& limits, int sideToMove, int64_t elapsedMs) {
  // Stops at 1 because 0 would read as no movetime: 1000 ms with 30 ms used leaves 970, and 20 ms
  // leaves 1.
  if (limits.movetime >= 1) limits.movetime = std::max<int64_t>(1, limits.movetime - elapsedMs);
  if (limits.defaultThinkTime > 0)
    limits.defaultThinkTime =
        int32_t(std::max<int64_t>(1, int64_t(limits.defaultThinkTime) - elapsedMs));
  // Only the mover's clock has run. A negative value means no clock was given and stays so, while
  // 0 still counts as a clock.
  int64_t& clock = sideToMove == WHITE ? limits.wtime : limits.btime;
  if (clock >= 0) clock = std::max<int64_t>(0, clock - elapsedMs);
}

std::ostream& discardedOutput() {
  static std::ostream discard(nullptr);
  return discard;
}

// A full-strength search of the game position whose only product is the tracker's cache.
void prepareSearch(SearchRequest request, const Position& pos,
                   const std::vector<uint64_t>& gameKeys) {
  std::ostream& discard = discardedOutput();
  request.limits.multiPV = PREPARE_LINES;
  request.limits.depth = std::min(request.limits.depth, PREPARE_DEPTH);
  request.limits.openingVariety = false;
  SearchResult result;
  {
    FullStrengthScope fullStrength;
    run_search(result, pos, request, gameKeys, discard);
    store_root_analysis(pos, result);
  }
  std::lock_guard lock(outputMutex());
  uciOut() << "info string performance prepared depth " << result.depth << std::endl;
}

// The move the player's level plays by its own search: one line with the level's noise and
// blunders, as the bot of its label searches. The chooser's five candidates, searched to the
// same limits, play far above that bot: their search draws no move noise among them. The
// search's time comes off the clock of the candidates' search. NULL_MOVE where the level
// plays full strength (its one search does both) or where only a stop ends the search.
Move levelOwnMove(SearchRequest& request, const Position& pos,
                  const std::vector<uint64_t>& gameKeys) {
  if (player_level().fullStrength || request.endless) return NULL_MOVE;
  const int64_t start = nowNanoseconds();
  SearchRequest own = request;
  // Under the clock even while pondering: the candidates' search waits for it.
  own.ponderPhase = nullptr;
  own.limits.multiPV = 1;
  own.limits.openingVariety = false;
  SearchResult result;
  run_search(result, pos, own, gameKeys, discardedOutput());
  chargeElapsed(request.limits, pos.sideToMove, (nowNanoseconds() - start) / 1000000);
  std::lock_guard lock(outputMutex());
  uciOut() << "info string level move " << moveToUci(pos, result.best_move) << " depth "
           << result.depth << " nodes " << result.nodes << std::endl;
  return result.best_move;
}

// The move to report and whether the final line is printed for it.
struct Report {
  RootMove move;
  bool finalLine = false;
};

Report chooseReport(const SearchResult& result, Move levelMove, const Position& pos,
                    const SearchRequest& request, const std::vector<uint64_t>& gameKeys,
                    std::ostream& out) {
  const RootMove searched{result.best_move, result.score, result.pv};
  if (result.best_move == NULL_MOVE) return {searched};
  if (adaptiveMode()) {
    if (result.lines.empty()) {
      // A stop during the level's own search leaves the candidates unsearched; the level's
      // move, from its last finished iteration, is then the one found.
      if (levelMove != NULL_MOVE) return {{levelMove, 0, {levelMove}}};
      out << "info string adaptive incomplete: using legal full-strength fallback\n";
      return {searched};
    }
    return {adaptive_decide(pos, result, levelMove, request, gameKeys, out), true};
  }
  if (!result.opening_variety) return {searched};
  const int k = pick_opening_variant(pos, result, draw_unit());
  if (k == 0) return {searched, true};
  const RootMove& alternative = result.lines[size_t(k)];
  out << "info string opening near-equal loss " << result.lines[0].score - alternative.score
      << " cp selected " << moveToUci(pos, alternative.move) << '\n';
  return {alternative, true};
}

// A ponder search keeps its move until the GUI says whether the expected move was played:
// false when it was not, and the search was of a position the game does not reach.
bool positionReached(const SearchRequest& request) {
  if (!request.ponderPhase) return true;
  while (request.ponderPhase->load() == PonderPhase::Pondering)
    std::this_thread::sleep_for(std::chrono::milliseconds(WAIT_POLL_MS));
  return request.ponderPhase->load() == PonderPhase::Hit;
}

// The opponent's reply the reported line expects, when it names a legal one.
Move expectedReply(const Position& pos, const RootMove& reported) {
  if (reported.move == NULL_MOVE || reported.pv.size() < 2 || reported.pv[0] != reported.move)
    return NULL_MOVE;
  Position after = pos;
  makeMove(after, reported.move);
  return findLegalMove(after, moveToUci(after, reported.pv[1]));
}

// "bestmove", with the reply to ponder on when the GUI may ponder.
void printBestMove(std::ostream& out, const Position& pos, const RootMove& reported) {
  out << "bestmove " << moveToUci(pos, reported.move);
  const UciOption* ponder = findOption("Ponder");
  if (ponder && ponder->value == "true")
    if (const Move reply = expectedReply(pos, reported); reply != NULL_MOVE)
      out << " ponder " << moveToUci(pos, reply);
  out << std::endl;
}

}  // namespace

void search_thread(SearchRequest request, Position pos, std::vector<uint64_t> gameKeys,
                   std::atomic<bool>* started) {
  started->store(true, std::memory_order_release);
  const int64_t start = request.arrivalNs > 0 ? request.arrivalNs : nowNanoseconds();
  run_tracker_phase(request, pos);
  chargeElapsed(request.limits, pos.sideToMove, (nowNanoseconds() - start) / 1000000);
  if (request.prepare) return prepareSearch(std::move(request), pos, gameKeys);
  std::optional<AdaptiveSnapshot> beforePonder;
  if (request.ponder && adaptiveMode()) beforePonder = save_adaptive_snapshot();
  Move levelMove = NULL_MOVE;
  if (adaptiveMode() && adaptive_strength() == AdaptiveStrength::Player) {
    std::ostringstream level;
    follow_player(pos.sideToMove ^ 1, game_ply(pos), level);
    request.limits.multiPV = adaptive_line_count();
    {
      std::lock_guard lock(outputMutex());
      uciOut() << level.str() << std::flush;
    }
    levelMove = levelOwnMove(request, pos, gameKeys);
  }

  SearchResult result;
  run_search(result, pos, request, gameKeys, uciOut());
  if (!positionReached(request)) {
    // The GUI drops this move; nothing of the search may stay in the game's record.
    if (beforePonder) restore_adaptive_snapshot(*beforePonder);
    std::lock_guard lock(outputMutex());
    printBestMove(uciOut(), pos, {result.best_move, result.score, result.pv});
    return;
  }
  store_root_analysis(pos, result);
  // A single-line search leaves its one candidate in the best line.
  if (adaptiveMode() && request.limits.multiPV == 1) result.lines = root_moves(result);

  std::lock_guard lock(outputMutex());
  std::ostream& out = uciOut();
  const Report report = chooseReport(result, levelMove, pos, request, gameKeys, out);
  if (report.finalLine) printFinalLine(out, pos, result, report.move);
  printBestMove(out, pos, report.move);
}

}  // namespace talvek::uci

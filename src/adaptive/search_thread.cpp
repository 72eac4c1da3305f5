/*
 * Runs one search to its end and then announces the move. The search writes its own output first;
 * the choice of move and the closing lines follow under the output lock, held to the end so they
 * stay together. The bestmove line comes even when no move was found.
 */
#include "adaptive/search_thread.h"

#include "adaptive/opening_variety.h"
#include "core/clock.h"
#include "core/random.h"
#include "search/threads.h"
#include "uci/output.h"

namespace {

void printFinalLine(std::ostream& out, const SearchResult& result, int score,
                    const std::vector<Move>& pv) {
  out << "info depth " << result.depth << " score cp " << score << " nodes " << result.nodes
      << " time " << result.time_ms << " pv";
  for (Move move : pv) out << ' ' << moveToUci(move);
  out << '\n';
}

}  // namespace

void search_thread(SearchRequest request, Position pos, std::vector<uint64_t> gameKeys,
                   std::atomic<bool>* started) {
  // The flag is not touched after this store, so it need not outlive the search.
  started->store(true, std::memory_order_release);
  SearchResult result;
  run_search(result, pos, request, gameKeys, uciOut());

  std::lock_guard lock(outputMutex());
  std::ostream& out = uciOut();
  Move reported = result.best_move;
  if (reported != NULL_MOVE && result.opening_variety) {
    const int k = pick_opening_variant(pos, result, draw_unit());
    int score = result.score;
    std::vector<Move> pv = result.pv;
    // 0 keeps the best move. With lines scored 30 and 22, taking the second reports a loss of 8
    // cp.
    if (k > 0) {
      const RootMove& alternative = result.lines[size_t(k)];
      out << "info string opening near-equal loss " << result.lines[0].score - alternative.score
          << " cp selected " << moveToUci(alternative.move) << '\n';
      reported = alternative.move;
      score = alternative.score;
      pv = alternative.pv;
    }
    // Printed after the choice, so the last score and pv belong to the move announced.
    printFinalLine(out, result, score, pv);
  }
  out << "bestmove " << moveToUci(reported) << std::endl;
}

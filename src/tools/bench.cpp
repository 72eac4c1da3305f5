/*
 * Adds up the nodes of one fixed-depth search per built-in position. The strength limits are
 * process-wide, so runBench() swaps in default ones and restores the caller's at the end, and
 * timedBench() wraps that run with a clock.
 */
#include "tools/bench.h"

#include <sstream>

#include "search/strength.h"
#include "search/threads.h"
#include "search/tt.h"

namespace talvek::tools {

using namespace core;
using namespace search;

namespace {

const char* const BENCH_FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
};

}  // namespace

uint64_t runBench(int depth) {
  const StrengthLimits saved = strengthLimits();
  setStrengthLimits(StrengthLimits{});
  uint64_t total = 0;
  for (const char* fen : BENCH_FENS) {
    Position pos;
    std::string error;
    // An entry that does not parse adds nothing to the total and the loop goes on.
    if (!parseFen(pos, fen, error)) continue;
    SearchRequest request;
    request.limits.depth = depth;
    std::ostringstream discarded;
    SearchResult result;
    run_search(result, pos, request, {}, discarded);
    total += result.nodes;
  }
  setStrengthLimits(saved);
  return total;
}

core::TimedCount timedBench(int depth) {
  tt().make_resident();
  return core::timeCount([&] { return runBench(depth); });
}

}  // namespace talvek::tools

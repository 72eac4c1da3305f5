// Cost of the search's two per-node primitives on one thread: one seeAtLeast call (over the
// moves of real positions, threshold 0 as move ordering asks) and one transposition-table
// probe followed by a store (random keys over the 32 MiB start-up table, and a key set
// small enough to stay in cache). Times are the thread's CPU time, so that other work on a
// busy machine inflates them less than wall time would.
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/movegen.h"
#include "core/xorshift.h"
#include "eval/see.h"
#include "search/tt.h"
#include "uci/startup.h"

using talvek::core::generateMoves;
using talvek::core::isCapture;
using talvek::core::Move;
using talvek::core::MoveList;
using talvek::core::parseFen;
using talvek::core::Position;
using talvek::core::XorShift64Star;
using talvek::eval::seeAtLeast;
using talvek::search::BOUND_EXACT;
using talvek::search::TranspositionTable;
using talvek::search::tt;
using talvek::search::TTEntry;
using talvek::uci::initGlobalTables;

namespace {

const char* FALLBACK_FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
};

int64_t threadCpuNanoseconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct PositionMove {
  const Position* pos;
  Move move;
};

std::vector<Position> loadPositions(const char* path) {
  std::vector<Position> positions;
  std::string line, error;
  if (path) {
    std::ifstream in(path);
    while (std::getline(in, line)) {
      Position pos;
      if (parseFen(pos, line, error)) positions.push_back(pos);
    }
  }
  if (positions.empty()) {
    for (const char* fen : FALLBACK_FENS) {
      Position pos;
      if (parseFen(pos, fen, error)) positions.push_back(pos);
    }
  }
  return positions;
}

void measureSee(const char* label, const std::vector<PositionMove>& work, int rounds) {
  int64_t accepted = 0;
  const int64_t start = threadCpuNanoseconds();
  for (int r = 0; r < rounds; ++r)
    for (const PositionMove& w : work) accepted += seeAtLeast(*w.pos, w.move, 0);
  const double ns = double(threadCpuNanoseconds() - start);
  const double calls = double(rounds) * double(work.size());
  std::printf("seeAtLeast %-9s %8zu moves  %7.1f ns/call  (%.0f%% at least 0)\n", label,
              work.size(), ns / calls, 100.0 * double(accepted) / calls);
}

// indexBits keeps that part of each key's low word, so 0xFFFFFFFF spreads the keys over the
// whole table and a small mask confines them to a few buckets.
void measureTable(const char* label, uint32_t indexBits, int64_t operations) {
  TranspositionTable& table = tt();
  table.clear();
  table.new_search();
  XorShift64Star rng{0x9E3779B97F4A7C15ULL};
  int64_t hits = 0;
  uint64_t key = 0;
  TTEntry entry;
  const int64_t start = threadCpuNanoseconds();
  for (int64_t i = 0; i < operations; ++i) {
    // Every fourth pair revisits the previous key, as a search revisits transpositions.
    if (i % 4 != 3) key = rng.next() & (0xFFFFFFFF00000000ULL | indexBits);
    if (table.probe(key, entry)) ++hits;
    table.store(key, Move(i & 0xFFF), int(i & 255), 0, int(i & 15), BOUND_EXACT, 0);
  }
  const double ns = double(threadCpuNanoseconds() - start);
  std::printf("tt probe+store %-12s %10lld pairs  %6.1f ns/pair  (%.0f%% hits, %zu MiB)\n", label,
              static_cast<long long>(operations), ns / double(operations),
              100.0 * double(hits) / double(operations), table.size_bytes() >> 20);
}

}  // namespace

int main(int argc, char** argv) {
  initGlobalTables();
  const std::vector<Position> positions = loadPositions(argc > 1 ? argv[1] : nullptr);
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
  std::vector<PositionMove> captures, all;
  for (const Position& pos : positions) {
    MoveList list;
    generateMoves(pos, list, false);
    for (int i = 0; i < list.count; ++i) {
      all.push_back({&pos, list.moves[i]});
      if (isCapture(pos, list.moves[i])) captures.push_back({&pos, list.moves[i]});
    }
  }
  std::printf("positions: %zu, rounds: %d\n", positions.size(), rounds);
  measureSee("captures", captures, rounds);
  measureSee("all moves", all, rounds);
  const int64_t operations = int64_t(rounds) * 100000;
  measureTable("spread", 0xFFFFFFFF, operations);
  measureTable("cache-hot", 0x3FF, operations);
  return 0;
}

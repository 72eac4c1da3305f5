// Self-tests of the transposition table under collisions and threads, and of whole searches.
#include <atomic>
#include <thread>
#include <vector>

#include "core/movegen.h"
#include "selftest/groups.h"
#include "selftest/search_setup.h"

namespace talvek::selftest {

using namespace core;
using namespace search;

namespace {

constexpr uint32_t SHARED_LOW_WORD = 4660;  // every key below falls into one bucket
constexpr int WRITER_COUNT = 4;
constexpr int KEYS_PER_WRITER = 5000;

// Only the upper half tells the keys apart. The widening cast comes before the shift, as shifting
// a 32-bit value by 32 is undefined.
uint64_t collidingKey(uint32_t high) { return uint64_t(high) << 32 | SHARED_LOW_WORD; }

// Each writer stores and at once probes its own keys; every hit must be the whole entry it
// wrote, never a mix of two writers.
bool coherentUnderWriters() {
  // Threads own disjoint key ranges: writer 0 uses 1 to 5000 and writer 3 uses 15001 to 20000. All
  // stored fields follow from the key or are constant, so a reader can tell from the key alone
  // what a whole entry must contain.
  TranspositionTable table;
  table.resize_kib(64);
  std::atomic<bool> coherent{true};
  std::vector<std::thread> writers;
  for (int t = 0; t < WRITER_COUNT; ++t)
    writers.emplace_back([&table, &coherent, t] {
      for (uint32_t i = 0; i < KEYS_PER_WRITER; ++i) {
        const uint32_t k = i + KEYS_PER_WRITER * t + 1;
        const int value = int(k % 1000);
        table.store(collidingKey(k), Move(k % 65536), value, -value, 8, BOUND_EXACT, 0);
        TTEntry entry;
        // A miss is accepted, since another writer may have displaced the entry in the meantime.
        // Only a hit with foreign contents counts as an error.
        if (table.probe(collidingKey(k), entry) &&
            (entry.move != Move(k % 65536) || entry.score != value || entry.eval != -value ||
             entry.depth() != 8 || entry.bound() != BOUND_EXACT))
          coherent = false;
      }
    });
  // All writers must finish before the flag is read and before the table they refer to is
  // destroyed.
  for (std::thread& writer : writers) writer.join();
  return coherent;
}

// The tests below store the high word as the move too, so a hit under the right key with another
// entry's data is also rejected.
bool holdsWithMove(const TranspositionTable& table, uint32_t high) {
  TTEntry entry;
  return table.probe(collidingKey(high), entry) && entry.move == Move(high);
}

}  // namespace

void selftestTranspositionTable(SelfTestReport& report) {
  report.check(coherentUnderWriters(),
               "shared TT snapshots remain coherent under four colliding writers");

  // The checks that follow are one sequence on this table. Each depends on what the earlier ones
  // left in the bucket, so their order matters.
  TranspositionTable table;
  table.resize_kib(64);
  const uint32_t full[] = {1, 2, 3, 4};  // depths 2, 4, 6, 8
  for (int i = 0; i < 4; ++i)
    table.store(collidingKey(full[i]), Move(full[i]), 0, 0, 2 * (i + 1), BOUND_EXACT, 0);
  bool allFour = true;
  for (uint32_t high : full) allFour = allFour && holdsWithMove(table, high);
  report.check(allFour, "TT retains four colliding full keys in one bucket");

  // The bucket is full with entries of the current generation at depths 2 to 8, so two depth-0
  // entries must be turned away.
  table.store(collidingKey(5), Move(5), 0, 0, 0, BOUND_EXACT, 0);
  table.store(collidingKey(6), Move(6), 0, 0, 0, BOUND_EXACT, 0);
  bool kept = !holdsWithMove(table, 5) && !holdsWithMove(table, 6);
  for (uint32_t high : full) kept = kept && holdsWithMove(table, high);
  report.check(kept, "leaf entries preserve deeper current-generation results");

  // After the generation changes, the same kind of depth-0 entry does get in. It takes the place
  // of key 1, the shallowest at depth 2, and the other three stay.
  table.new_search();
  table.store(collidingKey(7), Move(7), 0, 0, 0, BOUND_EXACT, 0);
  const bool replaced = holdsWithMove(table, 7) && !holdsWithMove(table, 1) &&
                        holdsWithMove(table, 2) && holdsWithMove(table, 3) && holdsWithMove(table, 4);
  report.check(replaced, "aged bucket replaces its least valuable entry");

  // A mate 7 plies from the root, stored at ply 4, is 3 plies from the node itself, so the table
  // holds MATE_SCORE - 3. Read back at ply 2 it becomes MATE_SCORE - 5. probe returns the
  // node-relative score and the caller converts it.
  table.store(collidingKey(8), Move(8), MATE_SCORE - 7, 0, 4, BOUND_EXACT, 4);
  TTEntry entry;
  const bool adjusted = table.probe(collidingKey(8), entry) && entry.score == MATE_SCORE - 3 &&
                        score_from_tt(entry.score, 2) == MATE_SCORE - 5;
  report.check(adjusted, "TT mate distance adjusts between root plies");
}

void selftestSearch(SelfTestReport& report) {
  SelfTestSearch quiet;
  Position pos;
  if (selftestPosition(report, "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", pos)) {
    const SearchResult mate = SelfTestSearch::to(pos, 4);
    // Mate scores shrink by one per ply from the root, so a mate on the first move is worth
    // MATE_SCORE - 1.
    report.check(moveToUci(mate.best_move) == "a1a8" && mate.score == MATE_SCORE - 1,
                 describe("search finds mate in 1 (Ra8#), score ", mate.score));
  }
  if (selftestPosition(report, "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", pos)) {
    const SearchResult capture = SelfTestSearch::to(pos, 4);
    const std::string move = moveToUci(capture.best_move);
    report.check(move == "e4d5", describe("search captures the hanging queen (", move, ")"));
    TTEntry entry;
    // Relies on the search just above having left its root position in the shared table, so no
    // clearing may come between them.
    const bool stored = tt().probe(pos.key, entry);
    report.check(stored && tt().entry_count() > 0,
                 describe("transposition table is active (", tt().size_bytes() / 1024, " KiB, ",
                          tt().entry_count(), " entries of ", sizeof(TTEntry), " bytes)"));
  }
}

}  // namespace talvek::selftest

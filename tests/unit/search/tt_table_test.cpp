// The shared transposition table: sizing, replacement, guards, mate scores, concurrency.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/output.h"
#include "search/tt.h"

using namespace talvek::core;
using namespace talvek::search;

namespace {

// The smallest table has 1024 entries and so an index mask of 1023, and 4660 & 1023 is 564. Keys
// that differ only in the high word therefore compete for the same slots.
constexpr uint32_t SHARED_LOW = 4660;  // every key below falls into the same bucket

// The cast comes before the shift because shifting a 32-bit value by 32 is undefined. The shift
// binds tighter than the |, so the low word lands in the lower half unchanged.
uint64_t makeKey(uint32_t high, uint32_t low) { return uint64_t(high) << 32 | low; }

// Each caller gets its own table, so generations and entries from one test cannot reach another.
// 16 KiB at 16 bytes an entry gives the 1024.
std::unique_ptr<TranspositionTable> smallTable() {
  auto table = std::make_unique<TranspositionTable>();
  table->resize_kib(16);  // the minimum: 1024 entries
  return table;
}

// Fills one bucket with four keys sharing the low word, depths 2, 4, 6, 8, exact.
void fillBucket(TranspositionTable& table) {
  // Move, score and depth all derive from i, so a probe can tell which store it reads: key 3
  // carries move 103, score 30 and depth 6. Four entries fill the bucket, so a fifth key must
  // either evict one or be dropped.
  for (uint32_t i = 1; i <= 4; ++i)
    table.store(makeKey(i, SHARED_LOW), Move(100 + i), 10 * int(i), 0, 2 * int(i), BOUND_EXACT, 0);
}

bool found(const TranspositionTable& table, uint64_t key) {
  TTEntry entry;
  return table.probe(key, entry);
}

// Sizes round down to a power of two: 3 MiB would be 196608 entries and becomes 131072, and 100
// KiB would be 6400 and becomes 4096. The floor depends on the unit, 65536 entries for MiB
// requests and 1024 for KiB requests, and zero or negative amounts land on it too.
TEST(TranspositionTable, SizesArePowersOfTwoWithAFloor) {
  const struct {
    bool kib;
    int64_t amount;
    size_t entries;
  } cases[] = {
      {false, 32, 2097152}, {false, 1, 65536}, {false, 0, 65536}, {false, -5, 65536},
      {false, 3, 131072},   {true, 1, 1024},   {true, 16, 1024},  {true, 100, 4096},
      {true, 1024, 65536},
  };
  // One table goes through all the cases, so growing and shrinking are both covered.
  auto table = std::make_unique<TranspositionTable>();
  for (const auto& c : cases) {
    // Both resize calls return the index mask, which equals the entry count minus one only because
    // the count is a power of two.
    const size_t mask = c.kib ? table->resize_kib(c.amount) : table->resize_mib(c.amount);
    EXPECT_EQ(table->entry_count(), c.entries) << (c.kib ? "KiB " : "MiB ") << c.amount;
    EXPECT_EQ(mask, c.entries - 1);
    EXPECT_EQ(table->size_bytes(), c.entries * 16);
    EXPECT_EQ(table->generation(), 0);
  }
}

// This test uses the process-wide table, so the size check holds only while no earlier test in the
// same process leaves it at another size. The store and the new generation come first so that
// clear() has something to undo.
TEST(TranspositionTable, StartupTableIs32MiBAndEmptyAfterClear) {
  EXPECT_EQ(tt().size_bytes(), 33554432u);
  tt().store(makeKey(7, 8), Move(5), 1, 1, 3, BOUND_EXACT, 0);
  tt().new_search();
  tt().clear();
  EXPECT_EQ(tt().generation(), 0);
  EXPECT_EQ(tt().hashfull(), 0);
  EXPECT_FALSE(found(tt(), makeKey(7, 8)));
}

TEST(TranspositionTable, ResizeAlwaysEmpties) {
  auto table = smallTable();
  table->store(makeKey(1, 2), Move(9), 50, 5, 4, BOUND_LOWER, 0);
  table->new_search();
  ASSERT_TRUE(found(*table, makeKey(1, 2)));
  // The size is unchanged here, so a shortcut that skips the work for an equal size would fail the
  // test.
  table->resize_kib(16);
  EXPECT_FALSE(found(*table, makeKey(1, 2)));
  EXPECT_EQ(table->generation(), 0);
}

TEST(TranspositionTable, MakingTheTableResidentKeepsEveryEntry) {
  auto table = std::make_unique<TranspositionTable>();
  table->resize_kib(64);  // 4096 entries over 16 pages
  // With 16-byte entries a 4096-byte page holds 256 of them, so low words 255 and 256 sit on
  // either side of a page boundary, while 0 and 4095 are the two ends of the table.
  const uint64_t keys[] = {makeKey(3, 0), makeKey(4, 255), makeKey(5, 256), makeKey(6, 4095)};
  for (uint64_t key : keys) table->store(key, Move(7), 21, 13, 5, BOUND_EXACT, 0);
  // The call comes after the stores because touching pages by overwriting them would lose data
  // only then. The repeat checks that a second call changes nothing either.
  table->make_resident();
  table->make_resident();
  for (uint64_t key : keys) {
    TTEntry e;
    ASSERT_TRUE(table->probe(key, e)) << key;
    EXPECT_EQ(e.move, 7);
    EXPECT_EQ(e.score, 21);
    EXPECT_EQ(e.eval, 13);
  }
  // This key has the low word of the first stored key but another high word, so it must miss
  // although its slot is in use.
  EXPECT_FALSE(found(*table, makeKey(9, 0)));
}

TEST(TranspositionTable, ProbeReturnsTheWholeEntry) {
  auto table = smallTable();
  table->new_search();
  const uint64_t key = 0x0123456789abcdefULL;
  // Ply 3 leaves the score at -77, since only mate scores are shifted by the ply.
  table->store(key, Move(0x1234), -77, 35, 9, BOUND_UPPER, 3);
  TTEntry e;
  ASSERT_TRUE(table->probe(key, e));
  EXPECT_EQ(e.key(), key);
  EXPECT_EQ(e.move, 0x1234);
  EXPECT_EQ(e.score, -77);
  EXPECT_EQ(e.eval, 35);
  EXPECT_EQ(e.depth(), 9);
  EXPECT_EQ(e.bound(), BOUND_UPPER);
  EXPECT_EQ(e.generation, 1);
  // Same index bits, other high word: never a false hit.
  EXPECT_FALSE(found(*table, key ^ (uint64_t(1) << 40)));
}

TEST(TranspositionTable, CollidingKeysShareOneBucket) {
  auto table = smallTable();
  fillBucket(*table);
  for (uint32_t i = 1; i <= 4; ++i) {
    TTEntry e;
    ASSERT_TRUE(table->probe(makeKey(i, SHARED_LOW), e)) << i;
    EXPECT_EQ(e.move, 100 + i);
    EXPECT_EQ(e.depth(), 2 * int(i));
  }
}

// A depth 0 store for a new key is dropped when the full bucket holds deeper entries of the
// current search, and an exact bound does not change that. The next test makes the same store
// succeed by ageing the bucket first.
TEST(TranspositionTable, LeafStoresKeepDeeperCurrentResults) {
  auto table = smallTable();
  fillBucket(*table);
  table->store(makeKey(5, SHARED_LOW), Move(1), 0, 0, 0, BOUND_LOWER, 0);
  table->store(makeKey(6, SHARED_LOW), Move(2), 0, 0, 0, BOUND_EXACT, 0);
  EXPECT_FALSE(found(*table, makeKey(5, SHARED_LOW)));
  EXPECT_FALSE(found(*table, makeKey(6, SHARED_LOW)));
  for (uint32_t i = 1; i <= 4; ++i) EXPECT_TRUE(found(*table, makeKey(i, SHARED_LOW))) << i;
}

TEST(TranspositionTable, AgedBucketReplacesItsLeastValuableEntry) {
  auto table = smallTable();
  fillBucket(*table);
  // An entry's value is its depth minus 8 for each search started since it was written. One new
  // search turns depths 2, 4, 6, 8 into -6, -4, -2, 0, so key 1 goes.
  table->new_search();
  table->store(makeKey(5, SHARED_LOW), Move(1), 0, 0, 0, BOUND_LOWER, 0);
  EXPECT_TRUE(found(*table, makeKey(5, SHARED_LOW)));
  EXPECT_FALSE(found(*table, makeKey(1, SHARED_LOW)));  // depth 2 - 8 was the lowest value
  for (uint32_t i = 2; i <= 4; ++i) EXPECT_TRUE(found(*table, makeKey(i, SHARED_LOW))) << i;
}

// The values in the last case are 20 - 24 = -4, 30 - 24 = 6, 5 and 6, so the first entry is
// evicted although two others are far shallower.
TEST(TranspositionTable, VictimIsTheLowestValueEarliestOnTies) {
  const struct {
    int depths[4];
    int oldGenerations;  // searches started after the first two entries were written
    int evicted;         // index 0..3 of the entry the fifth store replaces
  } cases[] = {
      {{5, 5, 5, 5}, 0, 0},  // all equal: the first slot
      {{6, 3, 9, 3}, 0, 1},  // the shallowest, the earlier of two equal ones
      {{20, 30, 5, 6}, 3, 0},  // 20 - 24 and 30 - 24 are below 5 and 6 once aged
  };
  for (const auto& c : cases) {
    auto table = smallTable();
    for (uint32_t i = 0; i < 2; ++i)
      table->store(makeKey(i + 1, SHARED_LOW), Move(1), 0, 0, c.depths[i], BOUND_EXACT, 0);
    // Starting the searches between the two pairs of stores ages only the first pair.
    for (int g = 0; g < c.oldGenerations; ++g) table->new_search();
    for (uint32_t i = 2; i < 4; ++i)
      table->store(makeKey(i + 1, SHARED_LOW), Move(1), 0, 0, c.depths[i], BOUND_EXACT, 0);
    // Depth 1 is enough to get into a bucket of deeper current entries. Depth 0 would be dropped
    // there and nothing would be evicted.
    table->store(makeKey(9, SHARED_LOW), Move(1), 0, 0, 1, BOUND_EXACT, 0);
    EXPECT_TRUE(found(*table, makeKey(9, SHARED_LOW)));
    for (uint32_t i = 0; i < 4; ++i)
      EXPECT_EQ(found(*table, makeKey(i + 1, SHARED_LOW)), int(i) != c.evicted)
          << "case evicting " << c.evicted << ", entry " << i;
  }
}

// Within one search, a new bound that is not exact replaces the old result only if its depth plus
// 2 exceeds the old depth: 7 + 2 beats 8, 6 + 2 does not. Exact results skip that comparison,
// except that depth 0 does not displace a searched entry.
TEST(TranspositionTable, SameKeyGuardKeepsDeeperResultsOfThisSearch) {
  const struct {
    int oldDepth;
    Bound newBound;
    int newDepth;
    bool agedFirst;  // a search started after the old entry was written
    bool replaced;
  } cases[] = {
      {8, BOUND_LOWER, 5, false, false},  // 8 > 5 + 2
      {8, BOUND_UPPER, 6, false, false},  // 8 = 6 + 2 with a real bound
      {8, BOUND_LOWER, 7, false, true},
      {8, BOUND_EXACT, 1, false, true},   // exact results always go in
      {8, BOUND_LOWER, 2, true, true},    // the old entry is from an earlier search
      {0, BOUND_UPPER, 0, false, true},
      {3, BOUND_EXACT, 0, false, false},  // a leaf result never replaces a searched one
  };
  for (const auto& c : cases) {
    auto table = smallTable();
    const uint64_t key = makeKey(77, 1234);
    table->store(key, Move(11), 100, 0, c.oldDepth, BOUND_EXACT, 0);
    if (c.agedFirst) table->new_search();
    table->store(key, Move(22), 200, 0, c.newDepth, c.newBound, 0);
    TTEntry e;
    ASSERT_TRUE(table->probe(key, e));
    // The two stores differ in score, so 100 or 200 shows which one survived. The probe hits in
    // either case because both use the same key.
    EXPECT_EQ(e.score, c.replaced ? 200 : 100)
        << c.oldDepth << " then " << c.newDepth << " bound " << int(c.newBound);
    EXPECT_EQ(e.depth(), c.replaced ? c.newDepth : c.oldDepth);
  }
}

TEST(TranspositionTable, MoveIsKeptOnlyForTheSamePosition) {
  auto table = smallTable();
  table->store(makeKey(1, SHARED_LOW), Move(0x2222), 0, 0, 4, BOUND_EXACT, 0);
  // Storing without a move for the same key updates score and depth but keeps the known move, so
  // move ordering does not lose it.
  table->store(makeKey(1, SHARED_LOW), NULL_MOVE, 5, 0, 5, BOUND_EXACT, 0);
  TTEntry e;
  ASSERT_TRUE(table->probe(makeKey(1, SHARED_LOW), e));
  EXPECT_EQ(e.move, 0x2222);
  EXPECT_EQ(e.score, 5);

  fillBucket(*table);  // refreshes key 1 and adds three neighbours
  // After two searches the depths 2, 4, 6, 8 are worth -14, -12, -10, -8, so key 8 takes the slot
  // of key 1. The move found there belongs to another position and must not be carried over.
  table->new_search();
  table->new_search();
  table->store(makeKey(8, SHARED_LOW), NULL_MOVE, 0, 0, 9, BOUND_EXACT, 0);
  ASSERT_TRUE(table->probe(makeKey(8, SHARED_LOW), e));
  EXPECT_EQ(e.move, NULL_MOVE);
}

// Depth is limited to 0..63 and the evaluation to -32767..32767. The lower limit is symmetric, so
// -40000 becomes -32767 and not -32768.
TEST(TranspositionTable, DepthAndValuesAreClamped) {
  auto table = smallTable();
  table->store(makeKey(1, 1), Move(1), 100, 40000, 90, BOUND_LOWER, 0);
  table->store(makeKey(2, 2), Move(1), 100, -40000, -3, BOUND_LOWER, 0);
  TTEntry e;
  ASSERT_TRUE(table->probe(makeKey(1, 1), e));
  EXPECT_EQ(e.depth(), 63);
  EXPECT_EQ(e.eval, 32767);
  EXPECT_EQ(e.bound(), BOUND_LOWER);
  ASSERT_TRUE(table->probe(makeKey(2, 2), e));
  EXPECT_EQ(e.depth(), 0);
  EXPECT_EQ(e.eval, -32767);
}

// Scores beyond 30000 in either direction move away from zero by the ply when stored and back by
// the reader's ply: 30993 at ply 4 is stored as 30997 and reads as 30995 at ply 2. At the clamp,
// 32760 + 20 is cut to 32767, so reading at ply 20 gives 32747, not the original.
TEST(TranspositionTable, MateScoresAreStoredRelativeToTheNode) {
  const struct {
    int score;
    int storePly;
    int stored;
    int readPly;
    int read;
  } cases[] = {
      {30993, 4, 30997, 2, 30995},
      {-30990, 6, -30996, 1, -30995},
      {30000, 9, 30000, 0, 30000},  // the bound itself is no mate score
      {-30000, 9, -30000, 3, -30000},
      {30001, 1, 30002, 1, 30001},
      {SCORE_NONE, 40, SCORE_NONE, 12, SCORE_NONE},
      {32760, 20, 32767, 20, 32747},    // clamped after the ply is added
      {-32760, 20, -32767, 20, -32747},
      {0, 100, 0, 3, 0},
  };
  for (const auto& c : cases) {
    auto table = smallTable();
    const uint64_t key = makeKey(3, 3);
    table->store(key, Move(1), c.score, 0, 5, BOUND_EXACT, c.storePly);
    TTEntry e;
    ASSERT_TRUE(table->probe(key, e));
    // probe() hands out the stored form, so a caller has to pass the score through score_from_tt
    // with its own ply before using it.
    EXPECT_EQ(e.score, c.stored) << c.score << " at ply " << c.storePly;
    EXPECT_EQ(score_from_tt(e.score, c.readPly), c.read) << c.score;
  }
}

TEST(TranspositionTable, HashfullCountsCurrentEntriesAmongTheFirstThousand) {
  auto table = smallTable();
  EXPECT_EQ(table->hashfull(), 0);
  table->new_search();
  // Indices 0, 4, ..., 396 (100 entries) lie in the sample; indices 1000 and up do not.
  for (uint32_t i = 0; i < 100; ++i) table->store(makeKey(1, i * 4), Move(1), 0, 0, 3, BOUND_EXACT, 0);
  // These indices stay below 1024, so they do not wrap round into the sample.
  for (uint32_t i = 1000; i < 1020; ++i) table->store(makeKey(1, i), Move(1), 0, 0, 3, BOUND_EXACT, 0);
  EXPECT_EQ(table->hashfull(), 100);
  table->new_search();
  // Only this store carries the new generation. The 100 entries from the previous search are no
  // longer counted, which leaves 1.
  table->store(makeKey(2, 8), Move(1), 0, 0, 3, BOUND_EXACT, 0);
  EXPECT_EQ(table->hashfull(), 1);  // earlier generations do not count
}

// The game's table keeps its entries through a side table's scope, and the side table starts
// empty each time.
TEST(TranspositionTable, SideTableScopeLeavesTheGameTableAlone) {
  const uint64_t gameKey = makeKey(7, 8), sideKey = makeKey(9, 10);
  tt().clear();
  tt().store(gameKey, Move(5), 30, 0, 6, BOUND_EXACT, 0);
  // The address is taken before any scope exists, so it can be compared with what tt() returns
  // inside and after one.
  TranspositionTable* const game = &tt();
  for (int pass = 0; pass < 2; ++pass) {
    // The scope's lifetime is one pass of the loop. Its destructor switches tt() back, and the
    // second pass then shows that the key stored in the first is gone.
    SideTableScope side;
    EXPECT_NE(&tt(), game);
    EXPECT_EQ(tt().size_bytes(), size_t(SIDE_TABLE_MIB) << 20);
    EXPECT_FALSE(found(tt(), gameKey));
    EXPECT_FALSE(found(tt(), sideKey)) << "pass " << pass;
    tt().store(sideKey, Move(6), 40, 0, 6, BOUND_EXACT, 0);
  }
  EXPECT_EQ(&tt(), game);
  EXPECT_TRUE(found(tt(), gameKey));
  EXPECT_FALSE(found(tt(), sideKey));
  tt().clear();
}

// Four threads hammer one bucket; every hit must be exactly what was written for that key.
TEST(TranspositionTable, ConcurrentCollidingWritersNeverTearEntries) {
  auto table = smallTable();
  // Each thread writes only its own element, and the counts are read after the joins, so they need
  // no lock.
  std::vector<int> torn(4, 0), hits(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&table, &torn, &hits, t] {
      for (uint32_t i = 0; i < 5000; ++i) {
        // The ranges are disjoint, 1..5000 for thread 0 up to 15001..20000 for thread 3, so no two
        // threads write the same key. Every field but depth and bound derives from k, so data
        // mixed from two stores shows up as a mismatch.
        const uint32_t k = i + 5000 * uint32_t(t) + 1;
        const uint64_t key = makeKey(k, SHARED_LOW);
        table->store(key, Move(k % 65536), int(k % 1000), -int(k % 1000), 8, BOUND_EXACT, 0);
        TTEntry e;
        // A miss is legitimate here, as another thread may have evicted the entry between the
        // store and the probe.
        if (!table->probe(key, e)) continue;
        ++hits[t];
        if (e.move != k % 65536 || e.score != int(k % 1000) || e.eval != -int(k % 1000) ||
            e.depth() != 8 || e.bound() != BOUND_EXACT)
          ++torn[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(torn[t], 0) << "thread " << t;
    // Without this check the test would also pass if every probe missed.
    EXPECT_GT(hits[t], 0) << "thread " << t;
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The VmSize line gives kilobytes. stol skips the blanks after the seven-character label and stops
// at the unit. The result is 0 if the line is not found.
long virtualMemoryBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7)) * 1024;
  return 0;
}

// Under an address-space limit a large request shrinks to what fits, says so, and the
// smaller table works.
bool fallsBackUnderAMemoryLimit() {
  std::ostringstream messages;
  setUciOut(&messages);
  auto table = std::make_unique<TranspositionTable>();
  // The limit is set relative to current use: 48 MiB of headroom lets a smaller table fit but not
  // the 1 GiB requested below.
  const rlimit limit{rlim_t(virtualMemoryBytes() + (48 << 20)), RLIM_INFINITY};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return false;
  table->resize_mib(1024);
  table->store(makeKey(5, 6), Move(3), 42, 0, 4, BOUND_EXACT, 0);
  TTEntry e;
  // All conditions must hold together, and the message has to be the very first output, since
  // find() must return 0.
  return table->entry_count() >= TranspositionTable::MIN_ENTRIES &&
         table->size_bytes() < (size_t(1) << 30) && table->probe(makeKey(5, 6), e) &&
         e.score == 42 && messages.str().find("info string hash: not enough memory") == 0;
}

// Runs in a child process so the limit does not leak into other tests.
TEST(TranspositionTableDeathTest, AllocationFailureFallsBackToASmallerTable) {
  // The child's exit code carries the result back to the parent: 0 if the fallback worked, 1
  // otherwise.
  EXPECT_EXIT(std::exit(fallsBackUnderAMemoryLimit() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace

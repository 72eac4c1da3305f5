#pragma once
// The transposition table: one process-wide cache of search results shared by every search
// thread. Buckets of four 16-byte slots, one cache line each, without locks: a slot holds the
// entry's data in one 64-bit word and the key xor that word in the other, both read and written
// as relaxed atomics. A slot written by two threads at once, half of each, no longer checks out
// against any key and reads as a miss, so no reader ever takes a torn entry for a hit.

#include <cstddef>
#include <cstdint>

#include "core/move.h"
#include "search/search_types.h"

namespace talvek::search {

// One entry as a probe hands it out.
struct TTEntry {
  uint32_t key_low;
  uint32_t key_high;  // the full key is kept: a hit never rests on the index bits alone
  uint16_t move;
  int16_t score;      // mate scores relative to the node that stored them
  int16_t eval;       // static evaluation or SCORE_NONE
  uint8_t depth_bound;  // bits 0-1 bound, bits 2-7 depth
  uint8_t generation;

  uint64_t key() const { return uint64_t(key_high) << 32 | key_low; }
  Bound bound() const { return Bound(depth_bound & 3); }
  int depth() const { return depth_bound >> 2; }
};
static_assert(sizeof(TTEntry) == 16, "entries are reported as 16 bytes");

class TranspositionTable {
 public:
  static constexpr int BUCKET_SIZE = 4;
  static constexpr size_t MIN_ENTRIES = 1024;

  TranspositionTable() = default;
  ~TranspositionTable();
  TranspositionTable(const TranspositionTable&) = delete;
  TranspositionTable& operator=(const TranspositionTable&) = delete;

  // Both resizes discard the contents (also at an unchanged size) and return the index mask.
  // When the memory cannot be had, the table halves the size until an allocation succeeds
  // (at least MIN_ENTRIES) and prints one "info string" line under the output lock, so the
  // caller must not hold that lock. Only if not even the minimum is available does it stay
  // empty: then every probe misses and stores are dropped, and the engine plays on.
  size_t resize_mib(int64_t mib);
  size_t resize_kib(int64_t kib);
  // Zeroes every entry and the generation. Resize and clear run only while no search does.
  void clear();
  // Writes one word of every page without changing it, so the first search does not pay for
  // mapping the table in (tens of milliseconds for 32 MB here, the kernel zeroing each page).
  void make_resident();
  // Ages the table: once per search and at a new game.
  void new_search() { ++generation_; }

  // On a hit copies the whole entry to `out`; on a miss `out` holds nothing meaningful.
  bool probe(uint64_t key, TTEntry& out) const;
  // Starts loading the key's bucket into the cache ahead of its probe.
  void prefetch(uint64_t key) const {
    if (entries_) __builtin_prefetch(entries_ + (key & mask_ & ~size_t(BUCKET_SIZE - 1)));
  }
  void store(uint64_t key, core::Move move, int score, int eval, int depth, Bound bound, int ply);
  // Per-mille of the first 1000 entries written in the current generation.
  int hashfull() const;

  size_t entry_count() const { return entry_count_; }
  size_t size_bytes() const { return entry_count_ * sizeof(Slot); }
  uint8_t generation() const { return generation_; }

 private:
  struct Slot {
    uint64_t check;  // the key xor data
    uint64_t data;   // the entry's fields packed (see tt.cpp)
  };
  static_assert(sizeof(Slot) == 16, "a bucket of four slots must fill one 64-byte line");
  size_t resize_entries(uint64_t wanted);
  void release();
  int slot_value(const TTEntry& slot) const;

  void* storage_ = nullptr;  // as mapped; entries_ is its first 2 MiB boundary
  size_t storageBytes_ = 0;
  Slot* entries_ = nullptr;
  size_t entry_count_ = 0;
  size_t mask_ = 0;
  uint8_t generation_ = 0;
};

// The table searches use: the game's, or the side table while a SideTableScope lives.
TranspositionTable& tt();

// While it lives, searches use a side table (SIDE_TABLE_MIB, allocated at first use and
// cleared on entry) and the game's table keeps what it holds: a search under another
// evaluation (the performance tracker's full-strength searches for a weakened level) neither
// reads the game table's scores nor wipes the level's. Only while no search runs.
constexpr int64_t SIDE_TABLE_MIB = 16;
class SideTableScope {
 public:
  SideTableScope();
  ~SideTableScope();
  SideTableScope(const SideTableScope&) = delete;
  SideTableScope& operator=(const SideTableScope&) = delete;
};

// Mate scores are stored relative to the storing node and turned back relative to the root
// on reading, so a mate found below one node is read correctly at any ply.
int score_to_tt(int score, int ply);
int score_from_tt(int stored, int ply);

// Whether a stored result settles a node searched with (alpha, beta) at `ply`; `score` gets
// the stored score either way.
bool ttCutoff(const TTEntry& entry, int ply, int alpha, int beta, int& score);

}  // namespace talvek::search

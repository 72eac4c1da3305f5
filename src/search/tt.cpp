/*
 * Keeps search results in a power-of-two array mapped straight from the kernel, where a key's low
 * bits pick a group of four slots. A store packs the result into one word, chooses which of the
 * four to replace, and writes that word and its xor with the key; a probe undoes the xor and
 * accepts a slot only if the whole key comes back. Mate scores are shifted on the way in, and
 * ttCutoff shifts them back, so a probed entry still holds the stored form. tt() picks between two
 * tables by a flag that SideTableScope sets and clears. A table holds nothing until a resize has
 * run.
 */
#include "search/tt.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "core/output.h"

namespace talvek::search {

using namespace core;

namespace {

// 2^30 MiB is 2^50 bytes, or 2^46 slots of 16 bytes, well inside 64 bits.
constexpr int64_t MAX_REQUEST_MIB = int64_t(1) << 30;  // keeps the entry arithmetic in range
constexpr size_t HUGE_PAGE = size_t(2) << 20;

// Keeps only the highest set bit: 1536 has 53 leading zeros, so the result is 1 << 10 = 1024. n
// must not be 0, which would make the shift count negative.
uint64_t floorPowerOfTwo(uint64_t n) { return uint64_t(1) << (63 - std::countl_zero(n)); }

// Slot words are shared between search threads without a lock: every access is atomic.
uint64_t load(const uint64_t& word) {
  return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(word)).load(std::memory_order_relaxed);
}
void save(uint64_t& word, uint64_t value) {
  std::atomic_ref<uint64_t>(word).store(value, std::memory_order_relaxed);
}

// The data word: move, score, eval, depth and bound, generation, 16 + 16 + 16 + 8 + 8 bits.
uint64_t pack(const TTEntry& e) {
  // Score and eval pass through uint16_t first; widening a negative int16_t directly would set
  // every higher bit and overwrite the fields above it.
  return uint64_t(e.move) | uint64_t(uint16_t(e.score)) << 16 | uint64_t(uint16_t(e.eval)) << 32 |
         uint64_t(e.depth_bound) << 48 | uint64_t(e.generation) << 56;
}

TTEntry unpack(uint64_t key, uint64_t data) {
  TTEntry e;
  e.key_low = uint32_t(key);
  e.key_high = uint32_t(key >> 32);
  e.move = uint16_t(data);
  e.score = int16_t(uint16_t(data >> 16));
  e.eval = int16_t(uint16_t(data >> 32));
  e.depth_bound = uint8_t(data >> 48);
  e.generation = uint8_t(data >> 56);
  return e;
}

void reportShortage(uint64_t wantedBytes, size_t gotBytes) {
  std::lock_guard lock(outputMutex());
  std::ostream& out = uciOut();
  out << "info string hash: not enough memory for " << wantedBytes / 1024 << " KiB, ";
  if (gotBytes != 0)
    out << "using " << gotBytes / 1024 << " KiB\n";
  else
    out << "searching without a hash table\n";
  out.flush();
}

}  // namespace

TranspositionTable::~TranspositionTable() { release(); }

void TranspositionTable::release() {
  // munmap needs the base and length that mmap was given, not the aligned entries_ pointer.
  if (storage_) munmap(storage_, storageBytes_);
  storage_ = nullptr;
  storageBytes_ = 0;
}

size_t TranspositionTable::resize_mib(int64_t mib) {
  mib = std::clamp<int64_t>(mib, 1, MAX_REQUEST_MIB);
  // 100 MiB makes 6553600 slots, which resize_entries rounds down to 4194304, a table of 64 MiB.
  return resize_entries(uint64_t(mib) * (1 << 20) / sizeof(Slot));
}

size_t TranspositionTable::resize_kib(int64_t kib) {
  kib = std::clamp<int64_t>(kib, 1, MAX_REQUEST_MIB << 10);
  // Requests under 16 KiB come to fewer than MIN_ENTRIES slots and are raised to that minimum.
  return resize_entries(uint64_t(kib) * (1 << 10) / sizeof(Slot));
}

size_t TranspositionTable::resize_entries(uint64_t wanted) {
  wanted = floorPowerOfTwo(std::max<uint64_t>(wanted, MIN_ENTRIES));
  // The old contents are discarded anyway; freeing them first leaves the most room.
  release();
  entries_ = nullptr;
  entry_count_ = 0;
  mask_ = 0;
  generation_ = 0;
  for (uint64_t n = wanted; n >= MIN_ENTRIES; n /= 2) {
    // Fresh anonymous pages read as zero without being touched. The table starts on a 2 MiB
    // boundary and asks for huge pages: random probes then miss the address cache far less.
    const size_t bytes = n * sizeof(Slot);
    // The extra 2 MiB pays for the alignment: rounding the start up skips less than that, so all n
    // slots still fit.
    void* mapped = mmap(nullptr, bytes + HUGE_PAGE, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) continue;
    storage_ = mapped;
    storageBytes_ = bytes + HUGE_PAGE;
    const auto address = reinterpret_cast<uintptr_t>(mapped);
    entries_ = reinterpret_cast<Slot*>((address + HUGE_PAGE - 1) & ~uintptr_t(HUGE_PAGE - 1));
#ifdef MADV_HUGEPAGE
    madvise(entries_, bytes, MADV_HUGEPAGE);
#endif
    entry_count_ = n;
    mask_ = n - 1;
    break;
  }
  // wanted is already rounded here, so rounding a request down is not reported as a shortage.
  if (entry_count_ != wanted) reportShortage(wanted * sizeof(Slot), size_bytes());
  return mask_;
}

void TranspositionTable::clear() {
  if (entries_) std::memset(static_cast<void*>(entries_), 0, size_bytes());
  generation_ = 0;
}

// Or-ing in zero is a write, which forces a private page; a mere read could be served from the
// kernel's shared zero page. One slot in 256 is enough to reach every 4 KiB.
void TranspositionTable::make_resident() {
  constexpr size_t SLOTS_PER_PAGE = 4096 / sizeof(Slot);
  for (size_t i = 0; i < entry_count_; i += SLOTS_PER_PAGE)
    std::atomic_ref<uint64_t>(entries_[i].check).fetch_or(0, std::memory_order_relaxed);
}

// Worth of a slot when one must be replaced: each search of age costs eight plies, so depth 20
// from two searches ago counts 4 and loses to a fresh depth 5. The uint8_t cast keeps ages right
// when the generation wraps: 1 - 255 gives 2. Empty slots rank below the lowest real value, -2040.
int TranspositionTable::slot_value(const TTEntry& slot) const {
  if (slot.bound() == BOUND_NONE) return -10000;
  return slot.depth() - 8 * uint8_t(generation_ - slot.generation);
}

bool TranspositionTable::probe(uint64_t key, TTEntry& out) const {
  if (!entries_) return false;
  // Clearing the two low bits gives the bucket's first slot, index 13 becoming 12. The entry count
  // is a multiple of four, so the bucket never runs past the end.
  const Slot* const bucket = entries_ + (key & mask_ & ~size_t(BUCKET_SIZE - 1));
  for (int i = 0; i < BUCKET_SIZE; ++i) {
    const uint64_t data = load(bucket[i].data);
    if ((load(bucket[i].check) ^ data) != key) continue;
    out = unpack(key, data);
    // An all-zero slot also passes the xor test for key 0; the missing bound turns that into a
    // miss.
    if (out.bound() != BOUND_NONE) return true;
  }
  return false;
}

void TranspositionTable::store(uint64_t key, Move move, int score, int eval, int depth,
                               Bound bound, int ply) {
  if (!entries_) return;
  Slot* const bucket = entries_ + (key & mask_ & ~size_t(BUCKET_SIZE - 1));
  // The depth has only six bits in depth_bound, so it must be limited before the shift below.
  depth = std::clamp(depth, 0, MAX_TT_DEPTH);
  // One read of each slot; every decision below works on these copies.
  TTEntry held[BUCKET_SIZE];
  for (int i = 0; i < BUCKET_SIZE; ++i) {
    const uint64_t data = load(bucket[i].data);
    held[i] = unpack(load(bucket[i].check) ^ data, data);
  }

  // A slot already holding this position is preferred, so the bucket does not collect copies of
  // it. Otherwise the slot of least worth goes, the lowest index winning a tie.
  int chosen = -1;
  for (int i = 0; i < BUCKET_SIZE && chosen < 0; ++i)
    if (held[i].key() == key && held[i].bound() != BOUND_NONE) chosen = i;
  if (chosen < 0) {
    chosen = 0;
    for (int i = 1; i < BUCKET_SIZE; ++i)
      if (slot_value(held[i]) < slot_value(held[chosen])) chosen = i;
  }
  const TTEntry& slot = held[chosen];

  const bool sameKey = slot.key() == key;
  const bool currentGeneration = slot.generation == generation_;
  // A quiescence result never evicts a searched entry of this position or of this search.
  if (depth == 0 && slot.depth() >= 1 && slot.bound() != BOUND_NONE &&
      (sameKey || currentGeneration))
    return;
  // Inexact results do not overwrite a clearly deeper result of this search.
  if (sameKey && bound != BOUND_EXACT && currentGeneration &&
      (slot.depth() > depth + 2 || (slot.depth() == depth + 2 && slot.bound() != BOUND_NONE)))
    return;

  TTEntry entry;
  // A result without a move keeps the move already known for the same position, which is still
  // useful for ordering.
  entry.move = sameKey && move == NULL_MOVE ? slot.move : move;
  entry.score = int16_t(std::clamp(score_to_tt(score, ply), -32767, 32767));
  entry.eval = int16_t(std::clamp(eval, -32767, 32767));
  // Depth 5 with bound bits 1 packs to 5 * 4 + 1 = 21.
  entry.depth_bound = uint8_t((bound & 3) | depth << 2);
  entry.generation = generation_;
  const uint64_t data = pack(entry);
  save(bucket[chosen].data, data);
  save(bucket[chosen].check, key ^ data);
}

int TranspositionTable::hashfull() const {
  const size_t sample = std::min<size_t>(entry_count_, 1000);
  if (sample == 0) return 0;
  int used = 0;
  for (size_t i = 0; i < sample; ++i) {
    // Only bound and generation matter here, so the key is not recovered and 0 is passed instead.
    const TTEntry entry = unpack(0, load(entries_[i].data));
    if (entry.bound() != BOUND_NONE && entry.generation == generation_) ++used;
  }
  return int(used * 1000 / sample);
}

namespace {

TranspositionTable& gameTable() {
  static TranspositionTable table;
  return table;
}

TranspositionTable& sideTable() {
  static TranspositionTable table;
  return table;
}

// Set and read while no search runs; a search's threads start after it is set.
constinit std::atomic<bool> sideInForce{false};

}  // namespace

TranspositionTable& tt() {
  return sideInForce.load(std::memory_order_relaxed) ? sideTable() : gameTable();
}

SideTableScope::SideTableScope() {
  // A fresh mapping is already zero, so only later entries need the clear. If the first allocation
  // failed, the count is still 0 and the next scope tries again.
  TranspositionTable& side = sideTable();
  if (side.entry_count() == 0)
    side.resize_mib(SIDE_TABLE_MIB);
  else
    side.clear();
  sideInForce.store(true, std::memory_order_relaxed);
}

SideTableScope::~SideTableScope() { sideInForce.store(false, std::memory_order_relaxed); }

// A mate 9 plies from the root scores MATE_SCORE - 9; stored at ply 4 it becomes MATE_SCORE - 5,
// the distance from that node. Read back at ply 6 it gives MATE_SCORE - 11. SCORE_NONE is tested
// first so that the marker is never shifted.
int score_to_tt(int score, int ply) {
  if (score == SCORE_NONE) return score;
  if (score > MATE_BOUND) return score + ply;
  if (score < -MATE_BOUND) return score - ply;
  return score;
}

int score_from_tt(int stored, int ply) {
  if (stored == SCORE_NONE) return stored;
  if (stored > MATE_BOUND) return stored - ply;
  if (stored < -MATE_BOUND) return stored + ply;
  return stored;
}

// An upper bound settles the node only at or below alpha, a lower bound only at or above beta:
// with beta 30, a lower bound of 40 cuts and one of 20 does not. The entry's depth is not looked
// at, so the caller has to judge whether it is deep enough.
bool ttCutoff(const TTEntry& entry, int ply, int alpha, int beta, int& score) {
  score = score_from_tt(entry.score, ply);
  const Bound bound = entry.bound();
  return bound == BOUND_EXACT || (bound == BOUND_UPPER && score <= alpha) ||
         (bound == BOUND_LOWER && score >= beta);
}

}  // namespace talvek::search

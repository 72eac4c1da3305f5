#include "search/tt.h"

#include <algorithm>
#include <cstdlib>
#include <bit>
#include <cstring>

#include "uci/output.h"

namespace {

constexpr int64_t MAX_REQUEST_MIB = int64_t(1) << 30;  // keeps the entry arithmetic in range

uint64_t floorPowerOfTwo(uint64_t n) { return uint64_t(1) << (63 - std::countl_zero(n)); }

void reportShortage(uint64_t wantedEntries, size_t gotEntries) {
  std::lock_guard lock(outputMutex());
  std::ostream& out = uciOut();
  out << "info string hash: not enough memory for " << wantedEntries * sizeof(TTEntry) / 1024
      << " KiB, ";
  if (gotEntries != 0)
    out << "using " << gotEntries * sizeof(TTEntry) / 1024 << " KiB\n";
  else
    out << "searching without a hash table\n";
  out.flush();
}

}  // namespace

TranspositionTable::~TranspositionTable() { std::free(storage_); }

size_t TranspositionTable::resize_mib(int64_t mib) {
  mib = std::clamp<int64_t>(mib, 1, MAX_REQUEST_MIB);
  return resize_entries(uint64_t(mib) * (1 << 20) / sizeof(TTEntry));
}

size_t TranspositionTable::resize_kib(int64_t kib) {
  kib = std::clamp<int64_t>(kib, 1, MAX_REQUEST_MIB << 10);
  return resize_entries(uint64_t(kib) * (1 << 10) / sizeof(TTEntry));
}

size_t TranspositionTable::resize_entries(uint64_t wanted) {
  wanted = floorPowerOfTwo(std::max<uint64_t>(wanted, MIN_ENTRIES));
  // The old contents are discarded anyway; freeing them first leaves the most room.
  std::free(storage_);
  storage_ = nullptr;
  entries_ = nullptr;
  entry_count_ = 0;
  mask_ = 0;
  generation_ = 0;
  for (uint64_t n = wanted; n >= MIN_ENTRIES; n /= 2) {
    // calloc hands out zeroed pages without touching them; the slack allows 64-byte alignment.
    storage_ = std::calloc(n * sizeof(TTEntry) + 64, 1);
    if (!storage_) continue;
    const auto address = reinterpret_cast<uintptr_t>(storage_);
    entries_ = reinterpret_cast<TTEntry*>((address + 63) & ~uintptr_t(63));
    entry_count_ = n;
    mask_ = n - 1;
    break;
  }
  if (entry_count_ != wanted) reportShortage(wanted, entry_count_);
  return mask_;
}

void TranspositionTable::clear() {
  if (entries_) std::memset(static_cast<void*>(entries_), 0, size_bytes());
  generation_ = 0;
}

int TranspositionTable::slot_value(const TTEntry& slot) const {
  if (slot.bound() == BOUND_NONE) return -10000;
  return slot.depth() - 8 * uint8_t(generation_ - slot.generation);
}

bool TranspositionTable::probe(uint64_t key, TTEntry& out) const {
  if (!entries_) return false;
  const uint32_t low = uint32_t(key), high = uint32_t(key >> 32);
  const size_t first = low & mask_ & ~size_t(BUCKET_SIZE - 1);
  std::lock_guard lock(lock_for(first));
  for (const TTEntry* slot = entries_ + first; slot != entries_ + first + BUCKET_SIZE; ++slot) {
    if (slot->key_low == low && slot->key_high == high && slot->bound() != BOUND_NONE) {
      out = *slot;
      return true;
    }
  }
  return false;
}

void TranspositionTable::store(uint64_t key, Move move, int score, int eval, int depth,
                               Bound bound, int ply) {
  if (!entries_) return;
  const uint32_t low = uint32_t(key), high = uint32_t(key >> 32);
  const size_t first = low & mask_ & ~size_t(BUCKET_SIZE - 1);
  depth = std::clamp(depth, 0, MAX_TT_DEPTH);
  std::lock_guard lock(lock_for(first));
  TTEntry* const bucket = entries_ + first;

  TTEntry* slot = nullptr;
  for (int i = 0; i < BUCKET_SIZE && !slot; ++i)
    if (bucket[i].key_low == low && bucket[i].key_high == high && bucket[i].bound() != BOUND_NONE)
      slot = &bucket[i];
  if (!slot) {
    slot = bucket;
    for (int i = 1; i < BUCKET_SIZE; ++i)
      if (slot_value(bucket[i]) < slot_value(*slot)) slot = &bucket[i];
  }

  const bool sameKey = slot->key_low == low && slot->key_high == high;
  const bool currentGeneration = slot->generation == generation_;
  // A quiescence result never evicts a searched entry of this position or of this search.
  if (depth == 0 && slot->depth() >= 1 && slot->bound() != BOUND_NONE &&
      (sameKey || currentGeneration))
    return;
  // Inexact results do not overwrite a clearly deeper result of this search.
  if (sameKey && bound != BOUND_EXACT && currentGeneration &&
      (slot->depth() > depth + 2 || (slot->depth() == depth + 2 && slot->bound() != BOUND_NONE)))
    return;

  TTEntry entry;
  entry.key_low = low;
  entry.key_high = high;
  entry.move = sameKey && move == NULL_MOVE ? slot->move : move;
  entry.score = int16_t(std::clamp(score_to_tt(score, ply), -32767, 32767));
  entry.eval = int16_t(std::clamp(eval, -32767, 32767));
  entry.depth_bound = uint8_t((bound & 3) | depth << 2);
  entry.generation = generation_;
  *slot = entry;
}

int TranspositionTable::hashfull() const {
  const size_t sample = std::min<size_t>(entry_count_, 1000);
  if (sample == 0) return 0;
  int used = 0;
  for (size_t i = 0; i < sample; ++i) {
    std::lock_guard lock(lock_for(i));
    if (entries_[i].bound() != BOUND_NONE && entries_[i].generation == generation_) ++used;
  }
  return int(used * 1000 / sample);
}

TranspositionTable& tt() {
  static TranspositionTable table;
  return table;
}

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

#pragma once
// xorshift64*: the deterministic generator behind the magic numbers and the Zobrist keys.

#include <cstdint>

namespace talvek::core {

struct XorShift64Star {
  uint64_t state;
  uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
  }
};

}  // namespace talvek::core

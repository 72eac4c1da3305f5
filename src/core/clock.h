#pragma once
// Monotonic time in nanoseconds, and the node rate shown by the counting tools.

#include <chrono>
#include <cstdint>

inline int64_t nowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Nodes per second from whole milliseconds; 0 when not even one millisecond passed.
inline uint64_t nodesPerSecond(uint64_t nodes, int64_t milliseconds) {
  return milliseconds > 0 ? nodes * 1000 / uint64_t(milliseconds) : 0;
}

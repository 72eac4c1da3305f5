#pragma once
// Monotonic time in nanoseconds, the UTC date, and the node rate shown by the counting tools.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace talvek::core {

inline int64_t nowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The current UTC date and time in a strftime format, for the dates written into logs and files.
inline std::string utcNow(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[64];
  return std::strftime(text, sizeof text, format, &parts) ? text : "";
}

// Nodes per second from whole milliseconds; 0 when not even one millisecond passed.
inline uint64_t nodesPerSecond(uint64_t nodes, int64_t milliseconds) {
  return milliseconds > 0 ? nodes * 1000 / uint64_t(milliseconds) : 0;
}

struct TimedCount {
  uint64_t nodes;
  int64_t ms;  // whole milliseconds, truncated
  uint64_t rate() const { return nodesPerSecond(nodes, ms); }
};

// Runs a counting job and measures it on the monotonic clock.
template <typename CountFn>
TimedCount timeCount(CountFn count) {
  const int64_t start = nowNanoseconds();
  const uint64_t nodes = count();
  return {nodes, (nowNanoseconds() - start) / 1000000};
}

}  // namespace talvek::core

#pragma once
// The limits of one search, as the "go" command (or a tool) sets them.

#include <cstdint>

namespace talvek::search {

// The most principal variations one search reports.
constexpr int MAX_MULTI_PV = 5;

struct SearchLimits {
  int32_t multiPV = 1;
  int32_t depth = 64;
  uint64_t nodes = 0;            // 0 = no limit
  int64_t movetime = 0;          // ms, 0 = none
  int32_t defaultThinkTime = 0;  // ms, used when "go" names no limit
  int32_t moveOverhead = 50;     // ms kept back for the GUI and the pipe
  bool openingVariety = false;
  int64_t wtime = -1;            // ms, -1 = not given
  int64_t btime = -1;
  int64_t winc = 0;
  int64_t binc = 0;
  int32_t movestogo = 0;
  bool infinite = false;
};

}  // namespace talvek::search

#include "search/thread_count.h"

#include <algorithm>
#include <thread>

namespace talvek::search {

namespace {
int configuredCount = 0;
}

void set_thread_count(int count) { configuredCount = std::clamp(count, 0, 64); }

int configured_thread_count() { return configuredCount; }

int effective_thread_count() {
  if (configuredCount > 0) return configuredCount;
  // hardware_concurrency reports 0 when unknown; that counts as one thread.
  const int hardware = int(std::thread::hardware_concurrency());
  return std::clamp(hardware, 1, 4);
}

}  // namespace talvek::search

#include "core/random.h"

#include <chrono>
#include <cmath>

namespace talvek::core {

namespace {
// Seeded during static initialisation, before the entry point runs.
std::mt19937 generator(static_cast<uint32_t>(
    std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count()));
}  // namespace

std::mt19937& globalRng() { return generator; }

double draw_unit() {
  const uint64_t a = generator();
  const uint64_t b = generator();
  const double unit = double(a + (b << 32)) / 18446744073709551616.0;
  // Rounding to double can reach 1.0 for the largest values; keep the range half-open.
  return unit < 1.0 ? unit : std::nextafter(1.0, 0.0);
}

}  // namespace talvek::core

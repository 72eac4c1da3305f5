// Fuzz target: any bytes as a calibration.txt map. A map that reads must give monotone levels
// within range and read back unchanged from the text it writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "bots/elo_profile.h"
#include "bots/label_map.h"
#include "fuzz_setup.h"

using namespace talvek::bots;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  LabelMap map;
  std::string error;
  if (!parseLabelMap(in, map, error)) return 0;
  double previous = INTERNAL_ELO_MIN;
  for (int label = LABEL_ELO_MIN; label <= LABEL_ELO_MAX; label += 7) {
    const double internal = internalEloOf(map, label);
    if (internal < previous || internal > INTERNAL_ELO_MAX) std::abort();
    previous = internal;
  }
  std::istringstream written(labelMapText(map));
  LabelMap back;
  if (!parseLabelMap(written, back, error) || back.points.size() != map.points.size())
    std::abort();
  for (size_t i = 0; i < map.points.size(); ++i)
    if (back.points[i].label != map.points[i].label ||
        back.points[i].internal != map.points[i].internal)
      std::abort();
  return 0;
}

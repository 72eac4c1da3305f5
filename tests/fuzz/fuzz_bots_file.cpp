// Fuzz target: any bytes as a bots.txt catalog.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "bots/bot_catalog.h"
#include "fuzz_setup.h"

using namespace talvek::bots;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  readBotCatalog(in);
  return 0;
}

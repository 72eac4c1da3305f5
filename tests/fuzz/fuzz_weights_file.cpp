// Fuzz target: any bytes as a weights file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "eval/weights.h"
#include "eval/weights_file.h"
#include "fuzz_setup.h"

using namespace talvek::eval;

// Loads the input as a weights file named after the process id, then traps if any current weight
// lies outside its row's range, whether or not the load succeeded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/talvek-fuzz-weights-" + std::to_string(getpid()) + ".txt";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), long(size));
  std::string message;
  loadWeightsFile(path, message);
  for (int i = 0; i < weight_count(); ++i) {
    const WeightRow& row = weight_row(i);
    if (weight_current(i) < row.minimum || weight_current(i) > row.maximum) __builtin_trap();
  }
  // Weights are global, so loaded values would otherwise reach the next input.
  reset_weights();
  return 0;
}

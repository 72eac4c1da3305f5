#pragma once
// Every fuzz target builds the engine's global tables once, before the first input.

#include "uci/startup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  talvek::uci::initGlobalTables();
  return 0;
}

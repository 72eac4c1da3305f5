#include <iostream>

#include "uci/cli.h"
#include "uci/startup.h"
#include "uci/uci_loop.h"

int main(int argc, char** argv) {
  initGlobalTables();
  const int toolStatus = runToolOption(argc, argv);
  if (toolStatus >= 0) return toolStatus;
  startupLoading(argc, argv);
  if (runInfoOption(argc, argv)) return 0;
  return runUciLoop(std::cin, std::cout);
}

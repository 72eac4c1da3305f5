#include <iostream>

#include "uci/cli.h"
#include "uci/startup.h"
#include "uci/uci_loop.h"

int main(int argc, char** argv) {
  initGlobalTables();
  startupLoading(argc, argv);
  if (runInfoOption(argc, argv)) return 0;
  return runUciLoop(std::cin, std::cout);
}

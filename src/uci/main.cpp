#include <iostream>

#include "core/attacks.h"
#include "core/position.h"
#include "uci/cli.h"
#include "uci/uci_loop.h"

int main(int argc, char** argv) {
  initAttackTables();
  initZobrist();
  startupLoading(argc, argv);
  if (runInfoOption(argc, argv)) return 0;
  return runUciLoop(std::cin, std::cout);
}

/*
 * Starts the program in a fixed order: global tables, tool options, startup data, then the serve
 * and info options. The first option that applies ends the run; otherwise the UCI loop starts.
 */
#include <iostream>

#include "server/serve_command.h"
#include "tools/tool_options.h"
#include "uci/cli.h"
#include "uci/startup.h"
#include "uci/uci_loop.h"

using namespace talvek::server;
using namespace talvek::tools;
using namespace talvek::uci;

int main(int argc, char** argv) {
  initGlobalTables();
  const int toolStatus = runToolOption(argc, argv);
  if (toolStatus >= 0) return toolStatus;
  startupLoading(argc, argv);
  const int serveStatus = runServeOption(argc, argv, std::cout);
  if (serveStatus >= 0) return serveStatus;
  if (runInfoOption(argc, argv)) return 0;
  return runUciLoop(std::cin, std::cout);
}

#pragma once
// The information options of the command line (help, perft, bench, weights, bots), answered
// after the start-up loading; the options that run a tool are in tools/tool_options.h.

namespace talvek::uci {

// Handles an information option in argv[1]; true when it did (the process then exits 0).
bool runInfoOption(int argc, char** argv);

}  // namespace talvek::uci

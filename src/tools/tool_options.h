#pragma once
// The command-line options that run a tool in place of the UCI loop (--selftest, --selfplay,
// --match, --tune, --calibrate, ...), before the start-up loading, and the readers of their
// arguments.

#include <string>

namespace talvek::tools {

// Runs the tool named by argv[1] and returns its exit status; -1 when argv[1] names no tool.
int runToolOption(int argc, char** argv);

// Argument `index` as a decimal integer the way the C library reads it: blanks, a sign,
// digits; no digits read 0. The fallback when there is no such argument.
int intArgument(int argc, char** argv, int index, int fallback);
// Argument `index`, or the fallback when there is none.
std::string textArgument(int argc, char** argv, int index, const std::string& fallback);

}  // namespace talvek::tools

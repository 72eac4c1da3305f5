#pragma once
// The "--match" command line: its arguments, defaults and usage text.

#include <ostream>

#include "match/match_config.h"

namespace talvek::match {

// Fills the configuration from argv[2..13]; false when the opponent is missing.
bool parse_match_arguments(int argc, char** argv, MatchConfig& config);
// Runs "--match" (argv[1]) and returns the exit status; the usage and 1 without an opponent.
int runMatchOption(int argc, char** argv, std::ostream& out);

}  // namespace talvek::match

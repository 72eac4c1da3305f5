#pragma once
// The built-in self-test suite: checks of the whole engine on built-in positions and values,
// one "ok    " or "FAIL  " line each, ending with the verdict.

#include <ostream>
#include <string>

namespace talvek::selftest {

// Runs every group in order and returns the number of problems (a failed sub-suite counts
// once). Data files are read from dataDir.
int runSelfTests(const std::string& dataDir, std::ostream& out);

// The data directory of "--selftest [dir]": the argument when not empty; else "data" when
// data/bots.txt opens from the working directory; else "data" beside the program path.
std::string selftestDataDirectory(const std::string& argument, const std::string& programPath);

}  // namespace talvek::selftest

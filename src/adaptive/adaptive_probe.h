#pragma once
// "--adaptive-probe": the adaptive chooser driven by a line protocol, for outside test
// scripts. Each block is a FEN line, a header line with the chooser state, the random numbers
// and the candidate count, and one line per candidate; each block answers with one line.

#include <istream>
#include <ostream>

namespace talvek::adaptive {

// 0 at the end of the input, 2 at the first malformed block.
int run_adaptive_probe(std::istream& in, std::ostream& out);

}  // namespace talvek::adaptive

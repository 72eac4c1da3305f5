#pragma once
// The UCI command loop: reads commands line by line until "quit" or end of input.

#include <istream>
#include <ostream>

namespace talvek::uci {

int runUciLoop(std::istream& in, std::ostream& out);

}  // namespace talvek::uci

#pragma once
// Commands for people and test scripts: board diagram, perft with per-move counts, sanity,
// exchange values.

#include <istream>

namespace talvek::uci {

void commandDisplay();
void commandPerft(std::istream& words);
void commandSanity();
// eval: the static evaluation of the current position with its thirteen groups.
void commandEval();
// see <move>: the exact exchange value of a legal move.
void commandSee(std::istream& words);
// compiler: the compiler, target and build time fixed when the program was built.
void commandCompiler();

}  // namespace talvek::uci

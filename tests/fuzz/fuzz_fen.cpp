// Fuzz target: any text as a FEN, then the position through the code a GUI can reach.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/movegen.h"
#include "eval/evaluate.h"
#include "fuzz_setup.h"

using namespace talvek::core;
using namespace talvek::eval;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Position pos;
  std::string error;
  parseFen(pos, std::string(reinterpret_cast<const char*>(data), size), error);
  // Accepted or partly filled, the position must survive everything that reads it.
  std::ostringstream out;
  printBoard(pos, out);
  isSane(pos, error);
  evaluate(pos);
  MoveList list;
  legalMoves(pos, list);
  hasLegalMove(pos);
  perft(pos, 2);
  return 0;
}

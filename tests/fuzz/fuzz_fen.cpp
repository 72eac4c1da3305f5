// Fuzz target: any text as a FEN, standard and Chess960, then the position through the code a
// GUI can reach.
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
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (bool chess960 : {false, true}) {
    Position pos;
    std::string error;
    parseFen(pos, text, error, chess960);
    // Accepted or partly filled, the position must survive everything that reads it.
    std::ostringstream out;
    printBoard(pos, out);
    isSane(pos, error);
    evaluate(pos);
    MoveList list;
    legalMoves(pos, list);
    for (int i = 0; i < list.count; ++i) findLegalMove(pos, moveToUci(pos, list.moves[i]));
    hasLegalMove(pos);
    perft(pos, 2);
  }
  return 0;
}

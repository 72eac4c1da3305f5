// Fuzz target: any text as a move, in a few positions including odd ones.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/movegen.h"
#include "eval/see.h"
#include "fuzz_setup.h"

using namespace talvek::core;
using namespace talvek::eval;

// Runs one input text through two readers in four fixed positions: as move syntax alone, and
// against the legal moves. Only a legal match goes on to the exchange evaluation and is played.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const FENS[] = {
      START_FEN, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/8/8/8/8/8/8/8 w - - 0 1", "QQQQQQQQ/QQQQQQQQ/8/8/8/8/qqqqqqqq/k6K b - - 0 1"};
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* fen : FENS) {
    Position pos;
    std::string error;
    parseFen(pos, fen, error);
    Move move;
    if (parseUciMove(text, move)) moveToUci(move);
    const Move legal = findLegalMove(pos, text);
    if (legal != NULL_MOVE) {
      // The exchange value needs the position as it stood before makeMove changes it.
      seeValue(pos, legal);
      makeMove(pos, legal);
    }
  }
  return 0;
}

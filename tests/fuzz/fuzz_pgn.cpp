// Fuzz target: any text as a pasted PGN; what is read must replay legally from its start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/movegen.h"
#include "core/pgn_reader.h"
#include "core/san.h"
#include "fuzz_setup.h"

using namespace talvek::core;

namespace {

constexpr size_t MAX_PLIES = 400;  // as the review reads

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PgnRecord game;
  std::string error;
  if (!readPgn(std::string(reinterpret_cast<const char*>(data), size), MAX_PLIES, game, error))
    return 0;
  Position pos;
  if (!parseFen(pos, game.startFen.empty() ? START_FEN : game.startFen, error) ||
      !isSane(pos, error) || game.moves.size() > MAX_PLIES)
    std::abort();
  for (Move move : game.moves) {
    if (!isLegal(pos, move) || findSanMove(pos, moveToSan(pos, move)) != move) std::abort();
    makeMove(pos, move);
  }
  return 0;
}

// Standard algebraic notation: every kind of move, disambiguation, check and mate marks, and
// reading a notation back to its move.
#include <gtest/gtest.h>

#include "core/movegen.h"
#include "core/san.h"
#include "test_position.h"

using namespace talvek::core;

namespace {

struct SanCase {
  const char* fen;
  const char* uci;
  const char* san;
};

TEST(StandardNotation, WritesEachKindOfMove) {
  const SanCase cases[] = {
      {START_FEN, "e2e4", "e4"},
      {START_FEN, "g1f3", "Nf3"},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "e4d5", "exd5"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", "e5d6", "exd6"},
      {"8/P7/8/8/8/8/8/k3K3 w - - 0 1", "a7a8q", "a8=Q+"},
      {"1r5k/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8n", "axb8=N"},
      // Two knights reach d2: the file tells them apart.
      {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "b1d2", "Nbd2"},
      // Two rooks on one file: the rank tells them apart.
      {"7k/8/R7/8/8/8/R7/4K3 w - - 0 1", "a2a4", "R2a4"},
      // Three queens reach e4 by file, rank and both: the full square is needed.
      {"8/2k5/8/8/Q6Q/8/8/4K2Q w - - 0 1", "h4e4", "Qh4e4"},
      // A pinned knight does not count as a rival.
      {"4k3/8/8/8/4r3/8/4N3/1N2K3 w - - 0 1", "b1c3", "Nc3"},
      {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "d8h4", "Qh4#"},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8+"},
  };
  for (const SanCase& c : cases) {
    const Position pos = fromFen(c.fen);
    const Move move = findLegalMove(pos, c.uci);
    ASSERT_NE(move, NULL_MOVE) << c.fen << ' ' << c.uci;
    EXPECT_EQ(moveToSan(pos, move), c.san) << c.fen << ' ' << c.uci;
    EXPECT_EQ(findSanMove(pos, c.san), move) << c.fen << ' ' << c.san;
  }
}

TEST(StandardNotation, EveryLegalMoveHasItsOwnNotation) {
  for (const char* fen :
       {START_FEN, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2k5/8/8/Q6Q/8/8/4K2Q w - - 0 1"}) {
    const Position pos = fromFen(fen);
    MoveList legal;
    legalMoves(pos, legal);
    for (int i = 0; i < legal.count; ++i)
      EXPECT_EQ(findSanMove(pos, moveToSan(pos, legal.moves[i])), legal.moves[i])
          << fen << ' ' << moveToUci(legal.moves[i]);
  }
}

TEST(StandardNotation, ReadingRejectsWhatNamesNoLegalMove) {
  const Position pos = fromFen(START_FEN);
  for (const char* text : {"e5", "Nf4", "O-O", "", "Ke2", "exd5", "e4=Q"})
    EXPECT_EQ(findSanMove(pos, text), NULL_MOVE) << text;
}

}  // namespace

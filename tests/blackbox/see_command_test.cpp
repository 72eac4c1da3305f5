// The "see" diagnostic command: exact exchange values of typed moves.
#include <gtest/gtest.h>

#include "engine_process.h"

namespace {

// Positions and "see" commands go to the engine as one input text, and the answers are compared as
// whole lines with centipawn values. The helper keeps just the lines that start with "info string
// see", in output order, so the n-th answer belongs to the n-th command. One test walks through a
// table of moves, the other checks that asking does not change the board.
std::vector<std::string> seeLines(const std::string& input) {
  const ProcessResult r = runEngine({}, input);
  EXPECT_EQ(r.exitStatus, 0) << input;
  std::vector<std::string> lines;
  for (const auto& line : splitLines(r.output))
    if (startsWith(line, "info string see")) lines.push_back(line);
  return lines;
}

TEST(SeeCommand, PrintsExactValuesOrRejectsTheMove) {
  // In the h5h7 row the knight is pinned by the bishop and the king may not retake because the
  // rook stands behind the queen, so the pawn's 100 is kept. Promoting on g8 loses the new queen
  // to the rook, which costs the pawn in the end: -100. The queen on d5 has no defender and counts
  // in full, 1225.
  const struct {
    const char* position;
    const char* command;
    const char* expected;
  } cases[] = {
      {"position startpos", "see e2e4", "info string see e2e4 0 cp"},
      {"position startpos", "see e2e5", "info string see invalid move"},
      {"position startpos", "see", "info string see invalid move"},
      {"position startpos", "see banana", "info string see invalid move"},
      {"position fen 7k/7p/5n2/7Q/8/8/1B6/6KR w - - 0 1", "see h5h7", "info string see h5h7 100 cp"},
      {"position fen k4r2/6P1/8/8/8/8/8/K7 w - - 0 1", "see g7g8q", "info string see g7g8q -100 cp"},
      // The move word is echoed as typed.
      {"position fen k4r2/6P1/8/8/8/8/8/K7 w - - 0 1", "see g7g8Q", "info string see g7g8Q -100 cp"},
      {"position fen k4r2/6P1/8/8/8/8/8/K7 w - - 0 1", "see g7g8", "info string see invalid move"},
      {"position fen 7k/8/8/3pP3/8/8/8/K7 w - d6 0 1", "see e5d6", "info string see e5d6 100 cp"},
      {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "see e1c1", "info string see e1c1 0 cp"},
      {"position fen 4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "see e4d5", "info string see e4d5 1225 cp"},
      // A rejected FEN leaves an empty board: nothing is legal, nothing breaks.
      {"position fen 8/8/8/8/8/8/8/8 w - - 0 1", "see e2e4", "info string see invalid move"},
  };
  std::string input;
  // Every case sets its own position first, so the rows do not depend on each other although they
  // share one process.
  for (const auto& c : cases) input += std::string(c.position) + "\n" + c.command + "\n";
  const auto lines = seeLines(input);
  // Must stop the test on a mismatch: the loop below uses the index of an answer to look up its
  // case, and a surplus line would read past the table.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], cases[i].expected) << cases[i].position << " / " << cases[i].command;
}

TEST(SeeCommand, LeavesThePositionAlone) {
  const ProcessResult r =
      runEngine({}, "position startpos moves e2e4 d7d5\nsee e4d5\nsee e4d5\nd\n");
  ASSERT_EQ(r.exitStatus, 0);
  int seen = 0;
  bool fenUnchanged = false;
  for (const auto& line : splitLines(r.output)) {
    // Pawn takes pawn and the queen takes back: 100 - 100 = 0. The command is given twice because
    // a move left on the board would make the second answer differ.
    if (line == "info string see e4d5 0 cp") ++seen;
    // The en passant field is "-" although d7d5 was a double step, since no white pawn can capture
    // on d6.
    if (line == "Fen: rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2")
      fenUnchanged = true;
  }
  EXPECT_EQ(seen, 2);
  EXPECT_TRUE(fenUnchanged) << r.output;
}

}  // namespace

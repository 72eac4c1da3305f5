// The "eval" and "weights" commands and the --weights option, driven through the binary.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine_process.h"

namespace {

// Pins what the engine prints for its static evaluation and its weight table, by piping whole
// command scripts into the binary and comparing the output lines. Exact numbers are checked for a
// few chosen positions, so a change to a weight or term shows up here. The other checks look at
// line counts and prefixes, which also show that the process survived an odd board and went on
// reading commands.
TEST(EvalCommand, PrintsTheBreakdownAfterOneMove) {
  const ProcessResult r = runEngine({}, "position startpos moves e2e4\neval\nquit\n");
  EXPECT_EQ(r.exitStatus, 0);
  // The total is the sum of the terms plus tempo: -42 - 68 + 28 + 4 - 24 = -102, and -102 + 10 =
  // -92. A retuned weight therefore changes both lines.
  EXPECT_EQ(r.output,
            "info string eval total -92 cp (material 0, pst -42, tempo 10, phase 24)\n"
            "info string terms: material=0 pst=-42 mobility=-68 kingSafety=28 pawns=4 rooks=0 "
            "pieces=0 threats=0 space=-24 initiative=0 endgame=0 aggression=0 complexity=0\n");
}

TEST(EvalCommand, EvaluatesEveryKindOfPosition) {
  struct Case {
    const char* position;
    const char* totalLine;
  };
  const Case cases[] = {
      {"position startpos", "info string eval total 10 cp (material 0, pst 0, tempo 10, phase 24)"},
      {"position fen 8/6k1/4P3/8/8/8/5PK1/8 w - - 0 1",
       "info string eval total 406 cp (material 214, pst 99, tempo 10, phase 0)"},
      // No kings at all: dead material, nothing read out of bounds.
      {"position fen 8/8/8/8/8/8/8/8 w - - 0 1",
       "info string eval total 0 cp (material 0, pst 0, tempo 10, phase 0)"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = runEngine({}, std::string(c.position) + "\neval\nquit\n");
    const std::vector<std::string> lines = splitLines(r.output);
    // An evaluation prints exactly two lines. This must be an ASSERT because both are indexed
    // below.
    ASSERT_EQ(lines.size(), 2u) << c.position << "\n" << r.output;
    // The totals are not always terms plus tempo: the empty board shows tempo 10 but a total of 0.
    EXPECT_EQ(lines[0], c.totalLine);
    EXPECT_TRUE(startsWith(lines[1], "info string terms: material="));
  }
}

TEST(EvalCommand, KeepsRunningOnAPartlyFilledPosition) {
  // A FEN without a White king, then one rejected after the black king was placed: both
  // boards are evaluated without reading past the tables.
  const ProcessResult r = runEngine({}, "position fen 8/8/8/3k4/8/8/PPPP4/8 w - - 0 1\neval\n"
                                        "position fen 4k3/8/8/8/8/8/8/X3K3 w - - 0 1\neval\n"
                                        "isready\n");
  EXPECT_EQ(r.exitStatus, 0);
  const std::vector<std::string> lines = splitLines(r.output);
  // Two lines for the first eval, one for the rejected FEN, two for the second eval and one
  // readyok make six. The input has no quit, so the engine must also end with status 0 at end of
  // input.
  ASSERT_EQ(lines.size(), 6u) << r.output;
  EXPECT_TRUE(startsWith(lines[0], "info string eval total "));
  EXPECT_TRUE(startsWith(lines[2], "info string invalid fen"));
  EXPECT_TRUE(startsWith(lines[3], "info string eval total "));
  EXPECT_EQ(lines[5], "readyok");
}

TEST(WeightsCommand, ListsEveryWeightInRegistryOrder) {
  const ProcessResult option = runEngine({"--weights"}, "");
  const ProcessResult command = runEngine({}, "weights\nquit\n");
  EXPECT_EQ(option.exitStatus, 0);
  // The command line option and the typed command must give the same bytes.
  EXPECT_EQ(option.output, command.output);
  const std::vector<std::string> lines = splitLines(option.output);
  ASSERT_EQ(lines.size(), 95u);
  EXPECT_EQ(lines.front(), "Material.Pawn.Mg = 100   # 0..1600, default 100");
  // A sample from the middle of the list catches a reordering that leaves the first and last
  // entries in place.
  EXPECT_EQ(lines[41], "Pawns.Isolated = -15   # -120..20, default -15");
  EXPECT_EQ(lines.back(), "Elo.KnowledgeFloor = 25   # 0..100, default 25");
}

}  // namespace

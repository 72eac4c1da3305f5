// The executable's command-line options, run as a user would.
#include <gtest/gtest.h>

#include "engine_process.h"
#include "talvek_version.h"

namespace {

// Starts the engine as a separate process for each case and checks its exit status and output
// against literal text. The cases share no state: each hands runEngine an argument list and the
// complete input. Help must match USAGE byte for byte, so a change to the engine's help text has
// to be repeated here; only the version follows by itself, joined in from TALVEK_VERSION as an
// adjacent string literal.
const char* USAGE =
    "Talvek " TALVEK_VERSION " - UCI chess engine\n"
    "\n"
    "usage: talvek [option]\n"
    "  (no option)                 start the UCI protocol loop\n"
    "  --perft <depth>             run perft from the start position\n"
    "  --bench <depth>             run the internal benchmark\n"
    "  --bot <id>                  preselect a bot profile (see data/bots.txt)\n"
    "  --list-bots                 print the bot catalog as UCI info lines\n"
    "  --weights                   print all weight values\n"
    "  --gen-data [dir]            write the data files (weights, styles, bots, adaptive)\n"
    "  --selftest [dir]            run the built-in test suite\n"
    "  --selfplay <a> <b> <moves> <depth> [log]\n"
    "                              play a game between two bot profiles\n"
    "  --match <engine.exe> [startElo] [step] [games] [ms] [maxElo] [bot] [dir] [levels] "
    "[oppMs]\n"
    "                              play against another UCI engine and measure Elo\n"
    "  --tune [games] [depth] [passes] [outFile]\n"
    "                              Texel tuning: self play data, then fit the weights\n"
    "  --calibrate plan|job|run|fit ...\n"
    "                              measure the bots' strength on a ruler (run it alone for help)\n"
    "  --tracker-replay <games.jsonl> [depth]\n"
    "                              rate logged games' moves as the live tracker does\n"
    "  --serve [--port N] [--host ADDR] [--max-games N] [--idle-seconds N]\n"
    "                              serve the play page on http://127.0.0.1:8080\n"
    "                              (port 0: any free port; other hosts than loopback\n"
    "                              only when asked; at most 8 games, idle ones end\n"
    "                              after 600 s)\n"
    "\n";

TEST(CommandLine, HelpPrintsTheUsageAndExits) {
  for (const char* option : {"-h", "--help"}) {
    const ProcessResult r = runEngine({option}, "");
    EXPECT_EQ(r.exitStatus, 0) << option;
    EXPECT_EQ(r.output, USAGE) << option;
  }
}

// Options match by exact case and with their dashes, so "--HELP" and "perft" are not recognised,
// and the "5" behind them is ignored too. readyok must be the whole output: no banner or error
// line may precede it, and the end of input closes the loop with status 0 without a "quit".
TEST(CommandLine, UnknownOptionsStartTheUciLoop) {
  for (const char* option : {"--HELP", "--nonsense", "perft"}) {
    const ProcessResult r = runEngine({option, "5"}, "isready\n");
    EXPECT_EQ(r.exitStatus, 0) << option;
    EXPECT_EQ(r.output, "readyok\n") << option;
  }
  const ProcessResult silent = runEngine({}, "");
  EXPECT_EQ(silent.exitStatus, 0);
  EXPECT_EQ(silent.output, "");
}

// A missing depth means 5, while a word reads as 0. Depths of 0 and below count just the start
// position, one node, but the line still prints the depth as parsed, such as -2.
TEST(CommandLine, PerftCountsFromTheStartPosition) {
  const struct {
    std::vector<std::string> args;
    const char* prefix;
  } cases[] = {
      {{"--perft"}, "perft(5) = 4865609  time "},
      {{"--perft", "3"}, "perft(3) = 8902  time "},
      {{"--perft", "word"}, "perft(0) = 1  time "},
      {{"--perft", "-2"}, "perft(-2) = 1  time "},
  };
  for (const auto& c : cases) {
    const ProcessResult r = runEngine(c.args, "");
    EXPECT_EQ(r.exitStatus, 0);
    ASSERT_TRUE(startsWith(r.output, c.prefix)) << r.output;
    // Time and speed differ from run to run, so only their labels are checked.
    EXPECT_NE(r.output.find(" ms  nps "), std::string::npos) << r.output;
    EXPECT_EQ(splitLines(r.output).size(), 1u);
  }
}

}  // namespace

// Bots from the command line and the UCI loop, with the catalog read from the data directory
// beside the executable.
#include <gtest/gtest.h>

#include "engine_process.h"

namespace {

TEST(Bots, BotOptionPrintsItsTwoLinesAndExits) {
  // An unknown name is reported together with the catalog's size, and a missing name prints
  // nothing; both still exit with 0.
  const struct {
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {{"--bot", "v1200-thunder"},
       "info string bot v1200-thunder elo 1200 style thunder name \"Stier 1200\"\n"
       "info string applied: 17 style weights, depth 8, nodes 36025, eval noise 29 cp, move "
       "noise 21 cp, blunder 7.8%\n"},
      {{"--bot", "V1200-STIER"},
       "info string bot V1200-STIER elo 2800 style thunder name \"Bulle 2800\"\n"
       "info string applied: 17 style weights, depth 22, nodes 20000000, eval noise 1 cp, move "
       "noise 1 cp, blunder 0.3%\n"},
      {{"--bot", "fire"},
       "info string bot 'fire' not found (215 bots available, use the listbots command)\n"},
      {{"--bot"}, ""},
  };
  // Every case has "uci" waiting on its input and none expects an answer to it, so the option must
  // exit without entering the command loop.
  for (const auto& c : cases) {
    // Started from another directory, as a GUI does: the data still comes from beside it.
    const ProcessResult r = runEngine(c.args, "uci\n", 60000, "/");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, c.output);
  }
}

TEST(Bots, CatalogListingsShowAllBots) {
  // Three ways to the same listing: the command-line option, the UCI command and the option set
  // through UCI. The last two send no "quit", so end of input must end the program with status 0
  // as well.
  const struct {
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {{"--list-bots"}, ""},
      {{}, "listbots\n"},
      {{}, "setoption name ListBots\n"},
  };
  for (const auto& c : cases) {
    const ProcessResult r = runEngine(c.args, c.input, 60000, "/");
    EXPECT_EQ(r.exitStatus, 0);
    const std::vector<std::string> lines = splitLines(r.output);
    // 215 bots and the closing count make 216 lines, so index 214 is the last bot and 215 the
    // count. It is an ASSERT because the lines are indexed next.
    ASSERT_EQ(lines.size(), 216u);
    EXPECT_EQ(lines[0], "info string bot v700-fortress 700 fortress \"Maus 700\" "
                        "defensive,solid,drawish");
    EXPECT_EQ(lines[214], "info string bot v2800-thunder 2800 thunder \"Bulle 2800\" "
                          "bold,sacrificial,gambit");
    EXPECT_EQ(lines[215], "info string bots 215");
  }
}

TEST(Bots, BotOptionAppliesTheBot) {
  const ProcessResult r =
      runEngine({}, "setoption name Bot value v700-fortress\nsetoption name Bot value nobody\n");
  // Comparing the whole list also shows that the unknown name adds a single line, with no
  // "applied" line after it, and that the session goes on after the first bot.
  EXPECT_EQ(splitLines(r.output),
            (std::vector<std::string>{
                "info string bot v700-fortress elo 700 style fortress name \"Maus 700\"",
                "info string applied: 17 style weights, depth 2, nodes 5000, eval noise 45 cp, "
                "move noise 31 cp, blunder 11%",
                "info string bot 'nobody' not found (215 bots available, use the listbots "
                "command)"}));
}

}  // namespace

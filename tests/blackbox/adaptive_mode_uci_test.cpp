// The Adaptive mode through UCI: switching with every setting restored, the options it
// ignores, its decisions with their lines, and the chooser's memory across searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "uci_session_test.h"

namespace {

// Holds the round trip that the first two tests share, once for each AdaptiveStrength mode.
class AdaptiveUci : public UciSessionTest {
 protected:
  // onLine: a pattern the line that turns the mode on begins with.
  void switchingRestoresEverything(const std::string& mode, const std::string& onLine);
};

// Switching on (in the given AdaptiveStrength mode) and off again restores everything.
void AdaptiveUci::switchingRestoresEverything(const std::string& mode, const std::string& onLine) {
  for (const std::string& setting : std::vector<std::string>{
           "setoption name AdaptiveStrength value " + mode, "setoption name Hash value 64",
           "setoption name Threads value 1", "setoption name Style value Fortress", "setoption name Pawns.Isolated value -33",
        "setoption name MultiPV value 2", "setoption name UCI_LimitStrength value true",
        "setoption name UCI_Elo value 1400"})
    reply(setting);
  const std::vector<std::string> options = reply("uci");
  const std::vector<std::string> weights = reply("weights");
  const std::vector<std::string> eval = reply("eval");

  const std::vector<std::string> on = reply("setoption name Adaptive value true");
  ASSERT_EQ(on.size(), 1u);
  EXPECT_TRUE(std::regex_search(on[0], std::regex("^" + onLine))) << on[0];
  EXPECT_TRUE(reply("setoption name Adaptive value true").empty());
  EXPECT_NE(reply("weights"), weights);
  EXPECT_EQ(reply("setoption name Hash value 128"),
            std::vector<std::string>{"info string Adaptive active: ignored option Hash"});
  EXPECT_EQ(reply("setoption name Clear Hash"),
            std::vector<std::string>{"info string Adaptive active: ignored option Clear Hash"});
  EXPECT_EQ(field(lineStarting(reply("uci"), "option name Adaptive "), "default"), "false");

  EXPECT_EQ(reply("setoption name Adaptive value false"),
            std::vector<std::string>{"info string Adaptive off: previous settings restored"});
  EXPECT_EQ(reply("uci"), options);
  EXPECT_EQ(reply("weights"), weights);
  EXPECT_EQ(reply("eval"), eval);  // the Elo's knowledge fading is back as well
  EXPECT_EQ(reply("setoption name Clear Hash"),
            std::vector<std::string>{"info string hash cleared (64 MB)"});
  // Option values that only show in their effects: MultiPV 2 and UCI_Elo 1400.
  reply("position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5");
  int widest = 0;
  for (const std::string& line : search("go depth 4"))
    if (!field(line, "multipv").empty()) widest = std::max(widest, std::stoi(field(line, "multipv")));
  EXPECT_EQ(widest, 2);
  EXPECT_EQ(reply("setoption name UCI_LimitStrength value true"),
            std::vector<std::string>{"info string strength limited to 1400 elo"});
}

TEST_F(AdaptiveUci, SwitchingOffRestoresEveryOptionWeightAndTheHash) {
  // startsWith compares the beginning only, and the text stops before the thread count, so that
  // number is left open at full strength.
  switchingRestoresEverything("full",
                              "info string Adaptive on: full strength, five candidates, fixed "
                              "attack profile, hash 32768 KiB, threads ");
}

TEST_F(AdaptiveUci, SwitchingOffRestoresEverythingAtThePlayersLevelToo) {
  switchingRestoresEverything("player",
                              "info string Adaptive on: the player's level from [0-9]+ \\(neutral "
                              "start\\), five candidates, Normal style, hash 32768 KiB, threads 1");
}

TEST_F(AdaptiveUci, DecisionLinesAndTheReportedMove) {
  reply("setoption name Adaptive value true");
  reply("position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6");
  const std::vector<std::string> lines = search("go movetime 600");
  // Guards the indexing below: size() is unsigned, so with fewer than three lines size() - 3 would
  // wrap round to a huge index.
  ASSERT_GE(lines.size(), 3u);
  const std::string best = field(lines.back(), "bestmove");
  // A search ends with the decision line, the final info line and bestmove, in this order, so the
  // lines are picked by counting from the end.
  const std::string decision = lines[lines.size() - 3];
  const std::string final = lines[lines.size() - 2];
  EXPECT_TRUE(startsWith(decision, "info string adaptive ")) << decision;
  EXPECT_EQ(field(decision, "selected"), best);
  EXPECT_EQ(field(decision, "samples"), "0");
  EXPECT_EQ(field(final, "pv"), best);  // the final line shows the reported move's line
  // The two lines score the same move from opposite sides, so the sign flips: "after -35" must
  // meet "cp 35".
  EXPECT_EQ(field(final, "cp"), std::to_string(-std::stoi(field(decision, "after"))));
  int widest = 0;
  for (const std::string& line : lines)
    if (!field(line, "multipv").empty()) widest = std::max(widest, std::stoi(field(line, "multipv")));
  // Five lines for the five candidates, although the test never sets MultiPV.
  EXPECT_EQ(widest, 5);
  const std::string performance = reply("performance")[0];
  EXPECT_EQ(field(performance, "active"), "true");
}

TEST_F(AdaptiveUci, RepeatedSearchKeepsTheChooserStateAndContinuationsExtendIt) {
  reply("setoption name Adaptive value true");
  const std::string game = "position startpos moves d2d4 d7d5 c2c4 e7e6 b1c3 g8f6";
  reply(game);
  const std::vector<std::string> first = search("go movetime 300");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(field(lineStarting(first, "info string adaptive"), "samples"), "0");
  // Searching the same position again decides from the same state.
  const std::vector<std::string> again = search("go movetime 300");
  ASSERT_FALSE(again.empty());
  // No new reply was played between the two searches, so repeating one must not count as a sample.
  EXPECT_EQ(field(lineStarting(again, "info string adaptive"), "samples"), "0");

  // Continue the game along the reported move with a legal reply (one that meets a check if
  // the move gave one): one reply has been judged.
  const std::string continued = game + " " + field(again.back(), "bestmove") + " ";
  std::string position;
  // Which answers are legal depends on the move the engine chose; after a check, a7a6 may be
  // refused. Each try sends the whole game again, so a refused one leaves nothing behind, and the
  // loop stops with the accepted position both set in the engine and kept in the string.
  for (const char* answer : {"a7a6", "h7h6", "c7c6", "b8d7", "c8d7", "f6d7", "e8e7", "e6d5"}) {
    position = continued + answer;
    if (lineStarting(reply(position), "info string illegal move").empty()) break;
  }
  const std::vector<std::string> next = search("go movetime 300");
  ASSERT_FALSE(next.empty());
  // One engine move followed by one reply makes one sample.
  EXPECT_EQ(field(lineStarting(next, "info string adaptive"), "samples"), "1");

  // A new game forgets it.
  reply("ucinewgame");
  // The very same position gave 1 sample just before, so the 0 expected now must come from
  // ucinewgame and not from a different game.
  reply(position);
  const std::vector<std::string> fresh = search("go movetime 300");
  EXPECT_EQ(field(lineStarting(fresh, "info string adaptive"), "samples"), "0");
}

}  // namespace

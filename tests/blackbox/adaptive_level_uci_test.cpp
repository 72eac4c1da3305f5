// Adaptive at the player's level through UCI: UCI_Opponent and AdaptiveStrength, the level
// line before each search, and switching the mode in the middle of a game.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "uci_session_test.h"

namespace {

const std::string GAME =
    "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7";

class AdaptiveLevel : public UciSessionTest {
 protected:
  // Whether the move is legal in the position the command sets up.
  bool legalAfter(const std::string& position, const std::string& move) {
    return lineStarting(reply(position + ' ' + move), "info string illegal move").empty();
  }
};

TEST_F(AdaptiveLevel, UciOpponentTakesWellFormedValuesAndNamesEveryMalformedOne) {
  EXPECT_NE(lineStarting(reply("uci"), "option name UCI_Opponent "), "");
  const char* const good[] = {"GM 2700 human Magnus Carlsen", "none none computer Stockfish 15",
                              "WIM 1900 human A", "none 1200 computer x"};
  for (const char* value : good)
    EXPECT_TRUE(reply(std::string("setoption name UCI_Opponent value ") + value).empty()) << value;
  const char* const bad[] = {"",           "GM",           "GM 2700",          "GM 2700 human",
                             "XX 2700 human A", "GM abc human A", "GM 5000 human A",
                             "GM 2700 alien A", "gm 2700 human A", "GM -1 human A"};
  for (const char* value : bad) {
    const std::vector<std::string> lines =
        reply(std::string("setoption name UCI_Opponent value ") + value);
    ASSERT_EQ(lines.size(), 1u) << value;
    EXPECT_TRUE(startsWith(lines[0], "info string UCI_Opponent ignored: ")) << lines[0];
  }
  // The last good value stands.
  const std::vector<std::string> on = reply("setoption name Adaptive value true");
  ASSERT_EQ(on.size(), 1u);
  EXPECT_TRUE(startsWith(on[0], "info string Adaptive on: the player's level from 1200 (stated), "
                                "five candidates, Normal style, hash 32768 KiB, threads 1"))
      << on[0];
  // A GUI names each game's opponent while the mode is on.
  EXPECT_TRUE(reply("setoption name UCI_Opponent value IM 2350 human B").empty());
  EXPECT_EQ(reply("setoption name UCI_Opponent value IM x human B").size(), 1u);
  reply("ucinewgame");
  reply("position startpos moves e2e4");
  const std::string level = lineStarting(search("go movetime 200"), "info string player level ");
  // The level starts at the stated rating plus what the target adds beyond its anchor (the
  // chooser's concessions), within rounding.
  const int above = std::stoi(field(level, "target")) - std::stoi(field(level, "anchor")) -
                    std::stoi(field(level, "edge"));
  EXPECT_GT(above, 0) << level;
  EXPECT_LE(std::abs(std::stoi(field(level, "level")) - (2350 + above)), 2) << level;
  EXPECT_EQ(field(level, "internal"), field(level, "level")) << "no label map in the test's data";
}

TEST_F(AdaptiveLevel, TheLevelStartsNeutralAndMovesInSmallSteps) {
  const std::vector<std::string> on = reply("setoption name Adaptive value true");
  ASSERT_EQ(on.size(), 1u);
  std::smatch start;
  ASSERT_TRUE(std::regex_search(on[0], start, std::regex("^info string Adaptive on: the player's level from ([0-9]+) \\(neutral start\\)")))
      << on[0];
  const int prior = std::stoi(start[1]);
  // The engine plays White; Black answers with the first legal of a few plain moves.
  std::string position = "position startpos moves";
  int previous = -1, previousEdge = 0;
  std::string lastLevel;
  for (int move = 0; move < 6; ++move) {
    reply(position);
    const std::vector<std::string> lines = search("go wtime 20000 btime 20000");
    ASSERT_FALSE(lines.empty());
    const std::string level = lineStarting(lines, "info string player level ");
    ASSERT_FALSE(level.empty());
    lastLevel = level;
    const int now = std::stoi(field(level, "level"));
    const int edge = std::stoi(field(level, "edge"));
    if (previous < 0) {
      // The prior, with the chooser's concessions on top as the target has them.
      const int above = std::stoi(field(level, "target")) - std::stoi(field(level, "anchor")) - edge;
      EXPECT_LE(std::abs(now - (prior + above)), 2) << level;
    } else {
      // One step a move, beyond what the edge changed, which applies at once.
      EXPECT_LE(std::abs(now - previous), 100 + std::abs(edge - previousEdge) + 1) << level;
    }
    previousEdge = edge;
    EXPECT_TRUE(std::regex_match(field(level, "balance"), std::regex("-?[0-9]+"))) << level;
    // How the level was reached: the terms of its target and the rule that set it.
    for (const char* term : {"anchor", "change", "witnesses", "edge", "target"})
      EXPECT_TRUE(std::regex_match(field(level, term), std::regex("-?[0-9]+"))) << term << ": " << level;
    EXPECT_EQ(field(level, "rule"), move == 0 ? "start" : "follow") << level;
    if (field(level, "estimate") != "none") {
      EXPECT_NE(field(level, "range"), "") << level;
    }
    previous = now;
    position.append(" ").append(field(lines.back(), "bestmove"));
    bool answered = false;
    for (const char* answer : {"h7h6", "a7a6", "g7g6", "b7b6", "h6h5", "a6a5", "g6g5", "b6b5",
                               "g8f6", "b8c6", "e8e7", "e8d8", "e8f8", "d8e8", "f8e8"})
      if (legalAfter(position, answer)) {
        position.append(" ").append(answer);
        answered = true;
        break;
      }
    if (!answered) break;  // an unusual game: what was checked stands
  }
  // Black's moves were rated: the performance line shows Black's estimate with a range.
  const std::string performance = reply("performance")[0];
  EXPECT_NE(field(performance, "black_estimate"), "none") << performance;
  EXPECT_LE(std::stoi(field(performance, "black_low")), std::stoi(field(performance, "black_estimate")));
  EXPECT_GE(std::stoi(field(performance, "black_high")), std::stoi(field(performance, "black_estimate")));
  // The shift of the player's reading goes with the player's side: the strength the level read
  // them at (anchor and balance) less the estimate, within rounding.
  const int strength = std::stoi(field(lastLevel, "anchor")) + std::stoi(field(lastLevel, "balance"));
  EXPECT_LE(std::abs(std::stoi(field(performance, "black_balance")) -
                     (strength - std::stoi(field(performance, "black_estimate")))),
            2)
      << performance << '\n' << lastLevel;
  EXPECT_EQ(field(performance, "white_balance"), "0") << performance;
  // So does the reading's wider range: on top of the estimate's, at least the balance's own
  // spread while few moves are known.
  EXPECT_GT(std::stoi(field(performance, "black_balance_spread")), 0) << performance;
  EXPECT_EQ(field(performance, "white_balance_spread"), "0") << performance;

  // A new game starts from the prior again.
  reply("ucinewgame");
  reply("position startpos");
  const std::string fresh = lineStarting(search("go wtime 20000 btime 20000"), "info string player level ");
  EXPECT_EQ(field(fresh, "anchor"), std::to_string(prior)) << fresh;
  EXPECT_EQ(field(fresh, "edge"), "0") << fresh;
  EXPECT_EQ(field(fresh, "level"), field(fresh, "target")) << fresh;
  EXPECT_EQ(field(fresh, "estimate"), "none") << fresh;
  EXPECT_EQ(field(fresh, "balance"), "0") << fresh;
}

TEST_F(AdaptiveLevel, AFormIsAParameterFileAndABrokenOneKeepsTheBuiltInValues) {
  // What the data directory's form starts from, which every broken form must give back.
  const std::string builtIn = reply("setoption name Adaptive value true")[0];
  ASSERT_TRUE(std::regex_search(builtIn, std::regex("the player's level from [0-9]+ \\(neutral start\\)")))
      << builtIn;
  reply("setoption name Adaptive value false");
  const std::string form = ::testing::TempDir() + "talvek-form-" + std::to_string(::getpid());
  const auto write = [&](const std::string& text) { std::ofstream(form) << text; };
  write("# a pilot\nneutral_prior 1500\n");
  EXPECT_EQ(reply("setoption name AdaptiveFile value " + form),
            std::vector<std::string>{"info string adaptive parameters from " + form});
  EXPECT_TRUE(startsWith(reply("setoption name Adaptive value true")[0],
                         "info string Adaptive on: the player's level from 1500 (neutral start)"));
  reply("setoption name Adaptive value false");
  const struct {
    const char* text;
    const char* problem;
  } broken[] = {
      {"neutral_prior 1500\nlevel_step 0\n", "line 2: level_step 0 is outside 1..1000"},
      {"neutral_prior 1500\nneutral_prior 1600\n", "line 2: 'neutral_prior' given twice"},
      {"neutral_prior 1500\nbalance_speed 3\n", "line 2: unknown name 'balance_speed'"},
  };
  for (const auto& c : broken) {
    write(c.text);
    EXPECT_EQ(reply("setoption name AdaptiveFile value " + form),
              std::vector<std::string>{"info string adaptive parameters error: " + form + " " +
                                       c.problem + " (built-in values in force)"});
    EXPECT_EQ(reply("setoption name Adaptive value true")[0], builtIn) << c.text;
    reply("setoption name Adaptive value false");
  }
  std::remove(form.c_str());
  EXPECT_EQ(reply("setoption name AdaptiveFile value " + form),
            std::vector<std::string>{"info string adaptive parameters error: " + form +
                                     " cannot be read (built-in values in force)"});
  // The data directory's form again.
  EXPECT_TRUE(reply("setoption name AdaptiveFile value <empty>").empty());
  EXPECT_EQ(reply("setoption name Adaptive value true")[0], builtIn);
}

TEST_F(AdaptiveLevel, AdaptiveStrengthFullKeepsTheEarlierMode) {
  EXPECT_EQ(reply("setoption name AdaptiveStrength value half"),
            std::vector<std::string>{"info string AdaptiveStrength expects player or full"});
  EXPECT_TRUE(reply("setoption name AdaptiveStrength value full").empty());
  const std::vector<std::string> on = reply("setoption name Adaptive value true");
  ASSERT_EQ(on.size(), 1u);
  EXPECT_TRUE(startsWith(on[0], "info string Adaptive on: full strength, five candidates")) << on[0];
  EXPECT_EQ(reply("setoption name AdaptiveStrength value player"),
            std::vector<std::string>{"info string Adaptive active: ignored option AdaptiveStrength"});
  reply(GAME);
  const std::vector<std::string> lines = search("go movetime 300");
  EXPECT_EQ(lineStarting(lines, "info string player level "), "") << "no level at full strength";
  EXPECT_NE(lineStarting(lines, "info string adaptive "), "");
}

TEST_F(AdaptiveLevel, AtFullStrengthTheLevelSearchesOneLineAndStillDecides) {
  const auto linesAt = [&](const std::string& stated) {
    reply("setoption name Adaptive value false");
    reply("setoption name UCI_Opponent value none " + stated + " computer x");
    reply("setoption name Adaptive value true");
    reply("ucinewgame");
    reply(GAME);
    return search("go movetime 300");
  };
  for (const char* stated : {"1500", "3100"}) {
    const std::vector<std::string> lines = linesAt(stated);
    const bool full = std::string(stated) == "3100";
    const std::string level = lineStarting(lines, "info string player level ");
    EXPECT_EQ(field(level, "internal") == "3000", full) << level;
    // Five candidates below full strength, one at it, where the level plays its own move.
    EXPECT_EQ(lineStarting(lines, "info depth ").find(" multipv ") == std::string::npos, full)
        << stated;
    const std::string decision = lineStarting(lines, "info string adaptive ");
    EXPECT_TRUE(startsWith(decision, "info string adaptive ") &&
                decision.find("incomplete") == std::string::npos)
        << decision;
  }
}

TEST_F(AdaptiveLevel, AStopDuringTheLevelsOwnSearchPlaysTheLevelsMove) {
  // The label 2200's level searches millions of nodes for its own move: the stop sent as soon
  // as the level is set lands in that search, before any candidate is searched.
  reply("setoption name UCI_Opponent value none 2200 computer x");
  reply("setoption name Adaptive value true");
  reply("ucinewgame");
  reply(GAME);
  engine.send("go wtime 600000 btime 600000");
  const std::vector<std::string> before = engine.readUntil("info string player level ", 30000);
  ASSERT_FALSE(before.empty());
  engine.send("stop");
  const std::vector<std::string> lines = engine.readUntil("bestmove", 30000);
  ASSERT_FALSE(lines.empty());
  const std::string own = lineStarting(lines, "info string level move ");
  ASSERT_NE(own, "");
  EXPECT_EQ(lineStarting(lines, "info string adaptive incomplete"), "");
  EXPECT_EQ(lines.back(), "bestmove " + field(own, "move"));
}

TEST_F(AdaptiveLevel, SwitchingInMidGameKeepsTheGame) {
  for (const bool live : {true, false}) {
    reply("ucinewgame");
    reply(std::string("setoption name LivePerformance value ") + (live ? "true" : "false"));
    reply(GAME);
    const std::vector<std::string> board = reply("d");
    if (live) search("go movetime 1000");  // rates the moves of the game it can
    const std::string before = reply("performance")[0];

    reply("setoption name Adaptive value true");
    EXPECT_EQ(reply("d"), board) << "the position stays";
    const std::string on = reply("performance")[0];
    if (live) {
      // The tracker kept working: nothing it rated is lost.
      EXPECT_EQ(field(on, "white_samples"), field(before, "white_samples"));
      EXPECT_EQ(field(on, "black_samples"), field(before, "black_samples"));
      EXPECT_EQ(field(on, "black_estimate"), field(before, "black_estimate"));
    } else {
      // The tracker the switch turned on has the game so far, without a new "position".
      EXPECT_EQ(field(on, "skipped"), "4") << on;
      EXPECT_EQ(field(on, "pending"), "6") << on;
    }
    const std::vector<std::string> lines = search("go movetime 300");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(legalAfter(GAME, field(lines.back(), "bestmove"))) << lines.back();

    reply(GAME);
    reply("setoption name Adaptive value false");
    EXPECT_EQ(reply("d"), board);
    const std::vector<std::string> off = search("go depth 3");
    ASSERT_FALSE(off.empty());
    EXPECT_TRUE(legalAfter(GAME, field(off.back(), "bestmove"))) << off.back();
    const std::string after = reply("performance")[0];
    EXPECT_EQ(field(after, "status"), live ? field(after, "status") : "disabled");
    if (live) {
      EXPECT_NE(field(after, "white_samples"), "0") << after;
    }
  }
}

}  // namespace

// UCI options as a GUI sets them: the option lines of "uci" and the replies of "setoption".
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "engine_process.h"

namespace {

// Checks the option listing and the replies to setoption by sending whole UCI scripts to the
// engine and comparing the lines that come back. Each test goes through dialogue, which makes a
// separate engine run per call, expects exit status 0 and returns the output as lines. Settings
// therefore last only within one script, and commands that depend on each other must stand in the
// same input. The weights tests also write a temporary file, load it by option and read the effect
// from the "weights" listing.
std::vector<std::string> dialogue(const std::string& input) {
  const ProcessResult r = runEngine({}, input);
  EXPECT_EQ(r.exitStatus, 0) << input;
  return splitLines(r.output);
}

// Keeps the order of the lines and returns an empty list when none matches.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : lines)
    if (startsWith(line, prefix)) found.push_back(line);
  return found;
}

TEST(UciOptions, UciListsEveryOptionBeforeUciok) {
  const std::vector<std::string> lines = dialogue("uci\n");
  // Two lines come before the options, which fill indices 2 to 118, and uciok is last at 119. A
  // new option changes the 117 here, the loop bound below and perhaps the fixed indices.
  ASSERT_EQ(lines.size(), 2u + 117u + 1u);
  EXPECT_EQ(lines[2], "option name Hash type spin default 32 min 1 max 4096");
  // The 38 characters end just before the default value, which is left unchecked.
  EXPECT_EQ(lines[3].substr(0, 38), "option name Threads type spin default ");
  EXPECT_EQ(lines[23], "option name UCI_Chess960 type check default false");
  EXPECT_EQ(lines[24], "option name Material.Pawn.Mg type spin default 100 min 0 max 1600");
  for (size_t i = 2; i < 119; ++i) EXPECT_TRUE(startsWith(lines[i], "option name ")) << lines[i];
  // Searched by content, so this option may move within the listing.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "option name Pawns.Isolated type spin default -15 min -120 max 20"),
            lines.end());
  EXPECT_EQ(lines.back(), "uciok");
}

TEST(UciOptions, SetoptionRepliesFollowTheOptionRules) {
  // Out of range numbers are clamped: Hash 0 becomes 1 MB and UCI_Elo 3000 becomes 2800. Some
  // replies depend on state: the hash size and unknown options are reported only after "debug on",
  // and UCI_Elo is silent until the strength limit is on. Style names ignore case, and runs of
  // spaces in a value shrink to one.
  const struct {
    const char* input;
    // The complete expected output in order; an empty list demands silence.
    std::vector<std::string> replies;
  } cases[] = {
      {"debug on\nsetoption name Hash value 0\n", {"info string hash 1 MB"}},
      {"setoption name Hash value 0\n", {}},
      {"setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 3000\n",
       {"info string strength limited to 2800 elo",
        "info string elo 2800 -> depth 22, nodes 20000000, eval noise 1, move noise 1, "
        "blunder 0.3%"}},
      {"setoption name UCI_Elo value 1200\nsetoption name UCI_LimitStrength value true\n"
       "setoption name UCI_LimitStrength value no\n",
       {"info string strength limited to 1200 elo", "info string full strength"}},
      {"setoption name Style value Lightning\n", {"info string unknown style: Lightning"}},
      {"setoption name UCI_Chess960 value true\n", {}},
      {"setoption name UCI_Chess960 value yes\n",
       {"info string UCI_Chess960 expects true or false"}},
      {"setoption name Style value FIRE\n", {"info string style Fire applied (15 weights set)"}},
      {"setoption name Boldness value 15\n",
       {"info string boldness 15 (10 = Fortress ... 50 = Thunder)"}},
      {"setoption name Clear Hash\n", {"info string hash cleared (32 MB)"}},
      {"setoption name Hash value 8\nsetoption name Clear Hash\n",
       {"info string hash cleared (8 MB)"}},
      {"setoption name WeightsFile value my   weights.txt\n",
       {"info string weights error: cannot open 'my weights.txt'"}},
      {"setoption name No Such Option value 1\n", {}},
      {"debug on\nsetoption name No Such Option value 1\n",
       {"info string unknown option: No Such Option"}},
      {"setoption name Adaptive value yes\n", {"info string Adaptive expects true or false"}},
      {"setoption name Move Overhead value 99999\nsetoption name MultiPV value 9\n", {}},
      {"setoption name ResetWeights\n", {"info string weights reset to defaults"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dialogue(c.input), c.replies) << c.input;
}

TEST(UciOptions, AutomaticThreadCountIsOneToFour) {
  // Zero asks the engine to choose the number itself, and the reply names its choice.
  const std::vector<std::string> lines = dialogue("setoption name Threads value 0\n");
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_TRUE(startsWith(lines[0], "info string threads "));
  // The text before the number is 20 characters long.
  const int threads = std::stoi(lines[0].substr(20));
  EXPECT_GE(threads, 1);
  EXPECT_LE(threads, 4);
  // 99 is cut to the upper limit of 64.
  EXPECT_EQ(dialogue("setoption name Threads value 99\n"),
            std::vector<std::string>{"info string threads 64"});
}

TEST(UciOptions, WeightOptionsAndFilesChangeTheListing) {
  // The process id keeps test processes that run at the same time from sharing a file.
  const std::string path = "/tmp/talvek_options_weights_" + std::to_string(getpid()) + ".txt";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // engine opens it. Its lines try a section header, a trailing comment, an unknown name and an
  // equals sign without spaces.
  std::ofstream(path) << "[style.test]\nPawns.Doubled = -20 ; comment\nFoo.Bar = 1\n"
                         "Group.Aggression=125\n";
  const std::vector<std::string> lines =
      dialogue("setoption name Pawns.Isolated value -500\nsetoption name WeightsFile value " +
               path + "\nweights\n");
  std::remove(path.c_str());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "info string weights loaded from " + path);
  // Two of the three assignments count, Pawns.Doubled and Group.Aggression; the unknown name does
  // not stop the load.
  EXPECT_EQ(lines[1], "info string applied 2 weights, ignored unknown: Foo.Bar");
  const auto listed = [&](const std::string& name) {
    const std::vector<std::string> found = linesStartingWith(lines, name + " = ");
    // Cuts the listing's remark off, leaving "name = value"; a name that is not listed gives an
    // empty string.
    return found.empty() ? std::string() : found[0].substr(0, found[0].find("   #"));
  };
  // The -500 was clamped to the option's minimum of -120, and loading a file that does not name
  // this weight left it alone.
  EXPECT_EQ(listed("Pawns.Isolated"), "Pawns.Isolated = -120");
  EXPECT_EQ(listed("Pawns.Doubled"), "Pawns.Doubled = -20");
  EXPECT_EQ(listed("Group.Aggression"), "Group.Aggression = 125");
  EXPECT_EQ(listed("Pawns.Backward"), "Pawns.Backward = -8");
}

TEST(UciOptions, BrokenWeightsFileReportsItsLine) {
  const std::string path = "/tmp/talvek_options_broken_" + std::to_string(getpid()) + ".txt";
  std::ofstream(path) << "Pawns.Doubled = -30\n\nPawns.Isolated 5\n";
  const std::vector<std::string> lines =
      dialogue("setoption name WeightsFile value " + path + "\nweights\n");
  std::remove(path.c_str());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "info string weights error: line 3: expected 'name = value'");
  EXPECT_EQ(linesStartingWith(lines, "Pawns.Doubled = -30   #").size(), 1u);
}

}  // namespace

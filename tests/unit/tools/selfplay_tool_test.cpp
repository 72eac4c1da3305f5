// The in-process self-play tool: its report, its log file and its failure cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/movegen.h"
#include "eval/weights.h"
#include "search/thread_count.h"
#include "tools/selfplay.h"

using namespace talvek::core;
using namespace talvek::eval;
using namespace talvek::search;
using namespace talvek::tools;

namespace {

// A blank line becomes an empty string, but the newline at the very end adds no extra element, so
// expected lists need no trailing "".
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Tells whether a bot's style has leaked: any weight that differs from its registry default makes
// this false.
bool allWeightsAtDefault() {
  for (int i = 0; i < weight_count(); ++i)
    if (weight_current(i) != weight_row(i).defaultValue) return false;
  return true;
}

// Games run on one thread here, and the configured count goes back to 0 afterwards so that later
// tests don't inherit the setting.
struct SelfPlay : ::testing::Test {
  void SetUp() override { set_thread_count(1); }
  void TearDown() override { set_thread_count(0); }
};

// The whole output is compared, which proves that no game line is printed. Both ids are echoed
// whichever of them is wrong, and an id without a dash is refused in the same way.
TEST_F(SelfPlay, UnknownBotIdsEndWithStatusTwoAndNoGame) {
  const struct {
    const char* a;
    const char* b;
  } cases[] = {
      {"v1200-nosuchstyle", "v1200-stier"},
      {"v1200-furchtsam", "v1200-nosuchstyle"},
      {"nodash", "v1200-stier"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(self_play(c.a, c.b, 10, 2, "", out), 2) << c.a << " / " << c.b;
    EXPECT_EQ(out.str(), std::string("unknown bot id: ") + c.a + " / " + c.b + "\n");
  }
}

// With a limit of 0 the header and the summary still appear, with an empty move list and a score
// of 0. Reaching the move limit is a normal end, hence status 0.
TEST_F(SelfPlay, ZeroMovesReportsAnEmptyGame) {
  std::ostringstream out;
  ASSERT_EQ(self_play("v1200-furchtsam", "v2000-thunder", 0, 5, "", out), 0);
  const std::vector<std::string> expected = {
      "mode       : built-in self play (in process)",
      "Bot weiss  : v1200-furchtsam  (Fortress, level 1)",
      "Bot schwarz: v2000-thunder  (Thunder, level 5)",
      "Modus      : depth 5",
      "",
      "",
      "moves (UCI): ",
      "status: move limit reached",
      "last score: 0 cp",
  };
  EXPECT_EQ(linesOf(out.str()), expected);
}

// The third argument counts single moves, not pairs, so 6 gives three moves for each side.
TEST_F(SelfPlay, GameLinesReplayLegallyAndMatchTheLog) {
  const std::string log = ::testing::TempDir() + "selfplay_unit_log.txt";
  // A log left by an earlier run must not be mistaken for this one's.
  std::remove(log.c_str());
  std::ostringstream out;
  ASSERT_EQ(self_play("v1500-fire", "v1500-stone", 6, 3, log, out), 0);
  const std::vector<std::string> lines = linesOf(out.str());

  // Six move lines alternate w/b with the move number, then the summary lists the same moves.
  const std::regex moveLine(R"((\d+)\. ([wb]) ([a-h][1-8][a-h][1-8][qrbn]?)   score (-?\d+) cp   depth (\d+))");
  Position pos;
  std::string error;
  ASSERT_TRUE(parseFen(pos, START_FEN, error));
  std::string played, lastScore;
  int ply = 0;
  for (const std::string& line : lines) {
    std::smatch m;
    // Header and summary lines don't match the pattern and are passed over; the count after the
    // loop catches a move line that failed to match.
    if (!std::regex_match(line, m, moveLine)) continue;
    // Two plies share a number: plies 0 and 1 are "1. w" and "1. b", and ply 5 is "3. b".
    EXPECT_EQ(std::stoi(m[1]), ply / 2 + 1) << line;
    EXPECT_EQ(m[2], ply % 2 == 0 ? "w" : "b") << line;
    EXPECT_GE(std::stoi(m[5]), 1);
    EXPECT_LE(std::stoi(m[5]), 3);
    // The move is looked up in the position reached so far, so a line that is out of order fails
    // too. ASSERT keeps a null move away from makeMove.
    const Move move = findLegalMove(pos, m[3]);
    ASSERT_NE(move, NULL_MOVE) << line;
    makeMove(pos, move);
    if (!played.empty()) played += ' ';
    played += m[3].str();
    lastScore = m[4];
    ++ply;
  }
  EXPECT_EQ(ply, 6);
  const std::string report = out.str();
  EXPECT_NE(report.find("\nmoves (UCI): " + played + "\nstatus: move limit reached\nlast score: " +
                        lastScore + " cp\n"),
            std::string::npos);

  // The log holds every report line, and the stream ends by naming it.
  const std::string logText = readFile(log);
  // The "log:" line goes to the stream only, so the file has to equal the report without its
  // ending.
  EXPECT_EQ(report, logText + "\nlog: " + log + "\n");
  EXPECT_TRUE(allWeightsAtDefault()) << "the bots' styles must not outlive the game";
  std::ifstream temporary(log + ".tmp");
  EXPECT_FALSE(temporary.good()) << "no temporary file is left behind";
  std::remove(log.c_str());
}

// The game counts more than its log: the status stays 0, Black's first move is still reported, and
// the missing "log:" line is the only sign that nothing was written.
TEST_F(SelfPlay, UnwritableLogIsSkippedSilently) {
  std::ostringstream out;
  ASSERT_EQ(self_play("v2800-normal", "v2800-normal", 2, 1, "/nonexistent-dir/log.txt", out), 0);
  EXPECT_EQ(out.str().find("log:"), std::string::npos);
  EXPECT_NE(out.str().find("1. b "), std::string::npos);
}

}  // namespace

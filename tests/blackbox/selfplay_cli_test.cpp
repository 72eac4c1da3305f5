// "--selfplay" through the binary: the default game, its edge cases and the log file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine_process.h"

namespace {

// Self play runs as a child process inside a temporary directory, and its printed report is
// compared with fixed text and with the log it writes. The directory is emptied before each test,
// so a log or "reports" folder from an earlier run cannot decide the result. It is also handed to
// the child as its working directory, because the log path "reports/selfplay.txt" is relative.
std::filesystem::path freshDirectory(const char* name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A file that cannot be opened gives an empty string rather than an exception, so a missing log
// shows up as a failed comparison with the report.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(SelfPlayCli, DefaultGameWritesTheDefaultLogInAnExistingReportsDirectory) {
  const std::filesystem::path dir = freshDirectory("talvek_selfplay_default");
  std::filesystem::create_directories(dir / "reports");
  const ProcessResult r = runEngine({"--selfplay"}, "", 120000, dir.string());
  EXPECT_EQ(r.exitStatus, 0);
  const std::vector<std::string> lines = splitLines(r.output);
  // The checks below index the lines directly, so a short output has to end the test here.
  ASSERT_GT(lines.size(), 8u) << r.output;
  EXPECT_EQ(lines[0], "mode       : built-in self play (in process)");
  EXPECT_EQ(lines[1], "Bot weiss  : v1200-furchtsam  (Fortress, level 1)");
  EXPECT_EQ(lines[2], "Bot schwarz: v1200-stier  (Thunder, level 5)");
  EXPECT_EQ(lines[3], "Modus      : depth 5");
  EXPECT_TRUE(startsWith(lines[5], "1. w ")) << lines[5];
  EXPECT_TRUE(startsWith(lines[6], "1. b ")) << lines[6];
  EXPECT_EQ(lines.back(), "log: reports/selfplay.txt");

  // The log is the report without the final log line and its blank line.
  std::string report;
  // Writing i + 2 < size avoids the unsigned wrap that size - 2 would have on a short list. With
  // 20 lines, indices 0 to 17 are joined, each with its newline put back.
  for (size_t i = 0; i + 2 < lines.size(); ++i) report += lines[i] + "\n";
  EXPECT_EQ(readFile(dir / "reports" / "selfplay.txt"), report);
}

TEST(SelfPlayCli, EdgeCases) {
  const std::filesystem::path dir = freshDirectory("talvek_selfplay_edges");
  // The first and last rows set the move limit to 0: the game stops before a move is made, so the
  // move list is empty and the score stays 0. An unknown id in either place gives status 2, and
  // the message repeats both ids.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string expectedTail;  // the end of the output
  } cases[] = {
      {{"--selfplay", "v1200-furchtsam", "v1200-stier", "0", "4", ""},
       0,
       "Modus      : depth 4\n\n\nmoves (UCI): \nstatus: move limit reached\nlast score: 0 cp\n"},
      {{"--selfplay", "v1200-bogus", "v1200-stier"}, 2, "unknown bot id: v1200-bogus / v1200-stier\n"},
      {{"--selfplay", "v1200-stier", "x"}, 2, "unknown bot id: v1200-stier / x\n"},
      // No reports directory here: the log is skipped without a word.
      {{"--selfplay", "v1200-furchtsam", "v1200-stier", "0"},
       0,
       "status: move limit reached\nlast score: 0 cp\n"},
  };
  for (const auto& c : cases) {
    const ProcessResult r = runEngine(c.args, "", 60000, dir.string());
    EXPECT_EQ(r.exitStatus, c.status) << c.args[1];
    // Needed before the next line: with an output shorter than the tail the subtraction would wrap
    // around and substr would throw.
    ASSERT_GE(r.output.size(), c.expectedTail.size()) << r.output;
    EXPECT_EQ(r.output.substr(r.output.size() - c.expectedTail.size()), c.expectedTail);
  }
  // All the runs above share this directory, so one check at the end covers them together.
  EXPECT_FALSE(std::filesystem::exists(dir / "reports")) << "the tool creates no directory";
}

}  // namespace

// The self-test harness: its data directory rule, the colour mirror it compares with, and
// the result lines of a run without data files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "uci/selftest.h"
#include "uci/selftest_groups.h"

namespace {

// The rows with an empty argument depend on the working directory. The first folder holds
// data/bots.txt and gives the relative "data"; the second has no data, so the answer comes from
// the program path, where "/talvek" must keep its root and give "/data".
TEST(SelftestDataDirectory, ArgumentThenWorkingDirectoryThenProgramDirectory) {
  const std::filesystem::path previous = std::filesystem::current_path();
  const std::filesystem::path withData =
      std::filesystem::path(::testing::TempDir()) / "selftest_dir_with_data";
  const std::filesystem::path withoutData =
      std::filesystem::path(::testing::TempDir()) / "selftest_dir_without_data";
  std::filesystem::create_directories(withData / "data");
  std::filesystem::create_directories(withoutData);
  std::ofstream(withData / "data" / "bots.txt") << "v1200-normal 1200 normal\n";

  const struct {
    const std::filesystem::path* cwd;
    const char* argument;
    const char* program;
    const char* expected;
  } cases[] = {
      {&withData, "mydata", "/opt/talvek/talvek", "mydata"},
      {&withData, "", "/opt/talvek/talvek", "data"},
      {&withoutData, "", "/opt/talvek/talvek", "/opt/talvek/data"},
      {&withoutData, "", "build\\talvek.exe", "build/data"},
      {&withoutData, "", "/talvek", "/data"},
      {&withoutData, "", "talvek", "data"},
  };
  for (const auto& c : cases) {
    std::filesystem::current_path(*c.cwd);
    EXPECT_EQ(selftestDataDirectory(c.argument, c.program), c.expected)
        << c.cwd->string() << " " << c.argument << " " << c.program;
  }
  // Later tests in the same process would otherwise run inside the temporary folder.
  std::filesystem::current_path(previous);
}

// Castling rights stay on their wing: "Q" becomes "q", not "k". The last row has no pieces, rights
// or en passant square, so only the side to move changes and each "-" must survive.
TEST(SelftestMirror, MirroredFenSwapsColoursSideCastlingAndEnPassant) {
  const struct {
    const char* fen;
    const char* mirrored;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 1"},
      {"r3k2r/8/8/8/8/8/8/4K3 w kq - 3 20", "4k3/8/8/8/8/8/8/R3K2R b KQ - 3 20"},
      {"4k3/8/8/8/8/8/8/R3K3 b Q - 0 1", "r3k3/8/8/8/8/8/8/4K3 w q - 0 1"},
      {"8/8/8/8/8/8/8/8 w - - 0 1", "8/8/8/8/8/8/8/8 b - - 0 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mirroredFen(c.fen), c.mirrored);
    EXPECT_EQ(mirroredFen(c.mirrored), c.fen) << "mirroring twice gives the position back";
  }
}

// The run gets a directory that exists but has no data files. The return value counts the failed
// checks and must agree with the number in the result line, so another check that needs a data
// file changes both.
TEST(SelftestRun, WithoutDataFilesExactlyTheFourDataChecksFail) {
  std::ostringstream withData, withoutData;
  const std::string empty = ::testing::TempDir() + "selftest_no_data_files";
  std::filesystem::create_directories(empty);
  const int problems = runSelfTests(empty, withoutData);
  EXPECT_EQ(problems, 4);

  std::vector<std::string> failed;
  std::istringstream lines(withoutData.str());
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) {
    all.push_back(line);
    // "FAIL" and its two spaces are six characters, so substr(6) leaves the bare check name.
    if (line.rfind("FAIL  ", 0) == 0) failed.push_back(line.substr(6));
  }
  const std::vector<std::string> expected = {
      "data/bots.txt contains 0 bots (expected 215)", "data/styles.txt is readable",
      "data/elo_profile.txt is readable", "data/weights_default.txt is readable"};
  // The vectors are compared element by element, so the order of the failed checks is fixed as
  // well as their wording.
  EXPECT_EQ(failed, expected);
  // With fewer than two lines, size() - 2 would wrap around to a huge unsigned index, so the test
  // has to stop here.
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[all.size() - 2], "");
  EXPECT_EQ(all.back(), "RESULT: FAILED (4 problem(s))");
  // Writing i + 2 on the left avoids an unsigned subtraction. The loop leaves out the blank line
  // and the result line; six spaces mark a line without a verdict of its own.
  for (size_t i = 0; i + 2 < all.size(); ++i)
    EXPECT_TRUE(all[i].rfind("ok    ", 0) == 0 || all[i].rfind("FAIL  ", 0) == 0 ||
                all[i].rfind("      ", 0) == 0)
        << all[i];
}

}  // namespace

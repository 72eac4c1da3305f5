// The self-test harness: its data directory rule and the colour mirror it compares with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "selftest/groups.h"
#include "selftest/selftest.h"

using namespace talvek::selftest;

namespace {

// A given argument is returned unchanged. Without one, "data" is chosen when the working directory
// holds the data, otherwise the "data" folder beside the program. The backslash in the fourth row
// must count as a separator, giving build/data, and a bare program name leaves plain "data".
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
  // The working directory belongs to the whole process, so it is put back for later tests. The
  // loop uses EXPECT, not ASSERT, so a failed row still reaches this line.
  std::filesystem::current_path(previous);
}

// Ranks swap top to bottom and piece letters change case while files stay, so White's pawn on e4
// becomes Black's on e5 and the target e3 becomes e6. Castling letters change case too, "kq" to
// "KQ", and both move counters are kept.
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

}  // namespace

// "--tune" through the binary: no games, and a small real tuning run whose verdict matches
// what it wrote.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine_process.h"

namespace {

// The tuner is run once with no games and once with a very small number of them. The empty run has
// a fixed output, which is compared as a whole. The small run may end either way, so the test
// demands agreement instead: status 0 goes with a file the engine can load, status 4 with no file
// at all. RULE is the line of 65 signs that frames the heading.
const std::string RULE(65, '=');

TEST(TuneCli, ZeroGamesCollectNothing) {
  const ProcessResult r = runEngine({"--tune", "0"}, "");
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.output, RULE + "\n Talvek Texel tuning\n   self play games : 0 at depth 6\n"
                             "   parameters      : 95\n   output          : data/weights_tuned.txt\n" +
                          RULE +
                          "\n  collected 0 positions (0 white wins, 0 black wins, 0 draws)\n"
                          "tune: no positions collected\n");
}

TEST(TuneCli, SmallRunEitherWritesLoadableWeightsOrRejects) {
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / "talvek_tune_small_run.txt";
  // A file left by an earlier run would defeat the checks for its presence or absence below.
  std::filesystem::remove(out);
  const ProcessResult r = runEngine({"--tune", "4", "2", "1", out.string()}, "", 240000);
  const std::vector<std::string> lines = splitLines(r.output);
  ASSERT_GT(lines.size(), 12u) << r.output;
  EXPECT_EQ(lines[2], "   self play games : 4 at depth 2");
  // The heading fills indices 0 to 5, so game 1 stands at index 6 and game 4 at index 9, just
  // before the "collected" line at 10.
  for (int g = 1; g <= 4; ++g)
    EXPECT_TRUE(startsWith(lines[5 + g], "  game " + std::to_string(g) + "/4: ")) << lines[5 + g];
  EXPECT_TRUE(startsWith(lines[10], "  collected ")) << lines[10];
  EXPECT_TRUE(startsWith(lines[11], " split: ")) << lines[11];
  EXPECT_TRUE(startsWith(lines[12], " K = ")) << lines[12];
  // The newline in front ties the match to the start of a line. The third argument allows a single
  // pass, so a second one must not appear.
  EXPECT_NE(r.output.find("\n pass 1 (step 8): error "), std::string::npos);
  EXPECT_EQ(r.output.find(" pass 2 "), std::string::npos);

  if (r.exitStatus == 0) {
    EXPECT_NE(r.output.find("\n ACCEPTED, tuned weights written to " + out.string() + "\n"),
              std::string::npos);
    ASSERT_TRUE(std::filesystem::exists(out));
    // A new engine process loads the file, which tests its format as well as its existence.
    const ProcessResult load =
        runEngine({}, "setoption name WeightsFile value " + out.string() + "\nquit\n");
    EXPECT_NE(load.output.find("info string weights loaded from " + out.string()),
              std::string::npos)
        << load.output;
  } else {
    EXPECT_EQ(r.exitStatus, 4) << r.output;
    EXPECT_NE(r.output.find(" REJECTED: the tuning did not improve the validation set"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // Holds for both outcomes: neither writing nor rejecting may leave the temporary file behind.
  EXPECT_FALSE(std::filesystem::exists(out.string() + ".tmp"));
  std::filesystem::remove(out);
}

}  // namespace

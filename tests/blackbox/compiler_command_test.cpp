// The "compiler" diagnostic: three lines fixed when the program was built.
#include <gtest/gtest.h>

#include <regex>

#include "engine_process.h"

namespace {

// Compiler version and build time differ between builds, so those two lines are matched by pattern
// and only the target is compared exactly.
TEST(CompilerCommand, PrintsCompilerTargetAndBuildTime) {
  const ProcessResult r = runEngine({}, "compiler\nquit\n");
  EXPECT_EQ(r.exitStatus, 0);
  const std::vector<std::string> lines = splitLines(r.output);
  ASSERT_EQ(lines.size(), 3u) << r.output;
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(info string compiler (gcc|clang) \d+\.\d+)")))
      << lines[0];
  EXPECT_EQ(lines[1], "info string target posix");
  // The day must come without padding, though __DATE__ puts a second space before single-digit
  // days.
  EXPECT_TRUE(std::regex_match(
      lines[2], std::regex(R"(info string build [A-Z][a-z]{2} [1-9]\d? \d{4} \d{2}:\d{2}:\d{2})")))
      << lines[2];
}

}  // namespace

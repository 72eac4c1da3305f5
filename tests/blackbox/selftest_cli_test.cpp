// "--selftest" run as a user would: from the project root, from elsewhere, and against a
// directory without data files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine_process.h"

namespace {

// The self test runs as a child process and its report is read by position: the data directory, an
// empty line, the results, an empty line and the verdict. readReport sorts the middle part into
// failed checks and lines of unexpected shape, and the tests hold that against the verdict line
// and the exit status, 0 or 1. The project root is found by going three levels up from this source
// file, so moving the file to another depth breaks it.
const std::filesystem::path PROJECT_ROOT =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();

constexpr int SELFTEST_TIMEOUT_MS = 300000;

struct Verdict {
  int failures = 0;
  // Names of the failed checks in report order, without the "FAIL" prefix.
  std::vector<std::string> failed;
  // Turns false at the first line that is neither a result nor an indented detail, and stays
  // false.
  bool shapesOk = true;
};

// Every line but the first two, the empty line and the verdict is a result or a detail line.
Verdict readReport(const std::vector<std::string>& lines) {
  Verdict v;
  // With 110 lines this reads indices 2 to 107. Fewer than five lines leave the loop unentered,
  // since i + 2 cannot wrap the way size - 2 could.
  for (size_t i = 2; i + 2 < lines.size(); ++i) {
    const std::string& line = lines[i];
    // "FAIL" and its two spaces are 6 characters, so substr(6) leaves the bare name that the
    // second test compares.
    if (startsWith(line, "FAIL  ")) v.failed.push_back(line.substr(6));
    else if (!startsWith(line, "ok    ") && !startsWith(line, "      ")) v.shapesOk = false;
  }
  return v;
}

TEST(Selftest, PassesFromTheProjectRootAndFromAnotherDirectory) {
  const std::string executableData =
      std::filesystem::path(TALVEK_BINARY).parent_path().string() + "/data";
  const std::filesystem::path elsewhere =
      std::filesystem::temp_directory_path() / "talvek_selftest_elsewhere";
  std::filesystem::create_directories(elsewhere);
  // From the project root the relative "data" is expected. From a directory that has none, the
  // engine should report the one beside its executable.
  const struct {
    std::string cwd;
    std::string dataDir;
  } cases[] = {{PROJECT_ROOT.string(), "data"}, {elsewhere.string(), executableData}};
  for (const auto& c : cases) {
    const ProcessResult r = runEngine({"--selftest"}, "", SELFTEST_TIMEOUT_MS, c.cwd);
    const std::vector<std::string> lines = splitLines(r.output);
    // Guards the indexing below, and shows that the checks really ran rather than ending after the
    // heading.
    ASSERT_GT(lines.size(), 100u) << r.output;
    EXPECT_EQ(lines[0], "data dir: " + c.dataDir);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back(), "RESULT: PASSED") << r.output;
    EXPECT_EQ(r.exitStatus, 0);
    const Verdict v = readReport(lines);
    EXPECT_TRUE(v.failed.empty());
    EXPECT_TRUE(v.shapesOk);
  }
}

TEST(Selftest, DirectoryWithoutDataFilesFailsExactlyTheFourDataChecks) {
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / "talvek_selftest_empty_data";
  std::filesystem::create_directories(empty);
  const ProcessResult r = runEngine({"--selftest", empty.string()}, "", SELFTEST_TIMEOUT_MS);
  const std::vector<std::string> lines = splitLines(r.output);
  ASSERT_GT(lines.size(), 100u) << r.output;
  EXPECT_EQ(lines[0], "data dir: " + empty.string());
  const Verdict v = readReport(lines);
  const std::vector<std::string> expected = {
      "data/bots.txt contains 0 bots (expected 215)", "data/styles.txt is readable",
      "data/elo_profile.txt is readable", "data/weights_default.txt is readable"};
  // Comparing the vectors checks names, order and number together, so a fifth failure or a renamed
  // check is noticed. The four entries match the "4 problem(s)" of the verdict.
  EXPECT_EQ(v.failed, expected);
  EXPECT_TRUE(v.shapesOk);
  EXPECT_EQ(lines.back(), "RESULT: FAILED (4 problem(s))");
  EXPECT_EQ(r.exitStatus, 1);
}

}  // namespace

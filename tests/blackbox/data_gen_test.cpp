// The data generator run from the command line, and the committed data directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine_process.h"

namespace fs = std::filesystem;

namespace {

// Runs --gen-data into a scratch directory and compares the result with the data directory in the
// source tree, so built-in values changed without regenerating the files fail here. The fixture
// creates that directory before each test and removes it afterwards. These names must agree with
// the "wrote 6 data files" messages expected below.
const char* const DATA_FILES[] = {"weights_default.txt", "styles.txt", "elo_profile.txt",
                                  "bots.txt", "bots.json", "adaptive.txt"};

// The repository's data directory, two levels above this file.
fs::path committedData() { return fs::path(__FILE__).parent_path().parent_path().parent_path() / "data"; }

// Binary mode keeps line endings as they are, so the comparison is byte for byte. A file that
// cannot be opened reads as an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class DataGeneration : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory.
    dir = fs::temp_directory_path() / ("talvek_gen_" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(DataGeneration, GeneratedFilesEqualTheCommittedDataDirectory) {
  const ProcessResult r = runEngine({"--gen-data", dir.string()}, "");
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.output, "wrote 6 data files to " + dir.string() + "\n");
  for (const char* name : DATA_FILES) {
    // Without this check, a file missing on both sides would compare equal as two empty strings.
    ASSERT_TRUE(fs::exists(committedData() / name)) << name;
    EXPECT_EQ(readFile(dir / name), readFile(committedData() / name))
        << name << " is stale: regenerate it with talvek --gen-data data";
  }
}

TEST_F(DataGeneration, DefaultDirectoryIsDataInTheWorkingDirectory) {
  // The generator does not create its target directory, so "data" must exist first.
  fs::create_directories(dir / "data");
  const ProcessResult r = runEngine({"--gen-data"}, "", 60000, dir.string());
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.output, "wrote 6 data files to data\n");
  std::istringstream bots(readFile(dir / "data" / "bots.txt"));
  int count = 0;
  // Adds 1 for each line starting with "v", the bot ids; other lines add 0.
  for (std::string line; std::getline(bots, line);) count += startsWith(line, "v");
  EXPECT_EQ(count, 215);
}

TEST_F(DataGeneration, MissingDirectoryFailsWithoutWriting) {
  const fs::path missing = dir / "nowhere";
  const ProcessResult r = runEngine({"--gen-data", missing.string()}, "");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.output,
            "gen-data failed: cannot write " + missing.string() + "/weights_default.txt\n");
  EXPECT_FALSE(fs::exists(missing));
}

}  // namespace

// The engine as a player installs it, from cmake --install and from the .deb: started by name
// through PATH from an unrelated directory, the way a GUI starts it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine_process.h"
#include "talvek_version.h"

namespace fs = std::filesystem;

namespace {

struct Install {
  const char* how;
  fs::path bin;   // holds the executable "talvek"
  fs::path data;  // the installed data directory
};

const Install INSTALLS[] = {
    {"cmake --install", INSTALL_PREFIX_DIR "/bin", INSTALL_PREFIX_DIR "/share/talvek"},
    {"dpkg-deb -x", INSTALL_DEB_ROOT "/usr/bin", INSTALL_DEB_ROOT "/usr/share/talvek"},
};

const std::string LIST_BOTS = "listbots\nquit\n";

// A fresh directory unrelated to the build tree and the installs, removed afterwards.
class InstalledEngine : public testing::Test {
 protected:
  void SetUp() override {
    scratch = fs::temp_directory_path() /
              ("talvek_install_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(scratch);
    fs::create_directories(scratch / "cwd");
  }
  void TearDown() override { fs::remove_all(scratch); }

  // Starts "talvek" by name with only `binDir` (and the system) on PATH, in scratch/cwd.
  ProcessResult runByName(const fs::path& binDir, const std::string& input,
                          const std::string& talvekData = "") {
    const std::string data = talvekData.empty() ? "TALVEK_DATA" : "TALVEK_DATA=" + talvekData;
    return runProgram("talvek", {}, input, 60000, (scratch / "cwd").string(),
                      {"PATH=" + binDir.string() + ":/usr/bin:/bin", data});
  }

  // A copy of the executable alone, with no data anywhere near it.
  fs::path bareBinary(const Install& install) {
    const fs::path bin = scratch / "bare" / "bin";
    fs::create_directories(bin);
    fs::copy_file(install.bin / "talvek", bin / "talvek");
    return bin;
  }

  fs::path scratch;
};

bool hasLine(const std::vector<std::string>& lines, const std::string& wanted) {
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// Every file under `root` by relative path, with its content.
std::map<std::string, std::string> filesUnder(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    files[fs::relative(entry.path(), root).string()] = content.str();
  }
  return files;
}

TEST_F(InstalledEngine, StartsByNameAndListsEveryBot) {
  for (const Install& install : INSTALLS) {
    const ProcessResult r = runByName(install.bin, "uci\nisready\n" + LIST_BOTS);
    EXPECT_EQ(r.exitStatus, 0) << install.how;
    const auto lines = splitLines(r.output);
    EXPECT_TRUE(hasLine(lines, "info string bots 215")) << install.how << ":\n" << r.output;
    EXPECT_TRUE(hasLine(lines, "id name Talvek " TALVEK_VERSION)) << install.how;
    const auto uciok = std::find(lines.begin(), lines.end(), "uciok");
    ASSERT_NE(uciok, lines.end()) << install.how;
    EXPECT_EQ(*(uciok + 1), "readyok") << install.how << ": nothing to report after uciok";
  }
}

TEST_F(InstalledEngine, InstallsTheWholeDataTree) {
  const auto source = filesUnder(SOURCE_DATA_DIR);
  ASSERT_TRUE(source.count("bots.txt"));
  for (const Install& install : INSTALLS)
    EXPECT_TRUE(filesUnder(install.data) == source)
        << install.how << ": " << install.data << " differs from " << SOURCE_DATA_DIR;
}

TEST_F(InstalledEngine, FindsItsDataThroughALinkAndAfterTheTreeMoved) {
  // The data is found from the executable's real location, not from the name it was started
  // by: here a link in a directory of its own, to a copy of the whole installed tree.
  const fs::path moved = scratch / "moved";
  fs::copy(fs::path(INSTALL_PREFIX_DIR), moved, fs::copy_options::recursive);
  fs::create_directories(scratch / "links");
  fs::create_symlink(moved / "bin" / "talvek", scratch / "links" / "talvek");
  const ProcessResult r = runByName(scratch / "links", LIST_BOTS);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_TRUE(hasLine(splitLines(r.output), "info string bots 215")) << r.output;
}

TEST_F(InstalledEngine, TalvekDataIsSearchedFirst) {
  fs::create_directories(scratch / "mine");
  std::ifstream all(fs::path(SOURCE_DATA_DIR) / "bots.txt");
  std::ofstream three(scratch / "mine" / "bots.txt");
  std::string line;
  for (int bots = 0; bots < 3 && std::getline(all, line);) {
    three << line << '\n';
    bots += startsWith(line, "v");
  }
  three.close();
  for (const Install& install : INSTALLS) {
    const ProcessResult r = runByName(install.bin, LIST_BOTS, (scratch / "mine").string());
    EXPECT_TRUE(hasLine(splitLines(r.output), "info string bots 3")) << install.how << r.output;
  }
}

TEST_F(InstalledEngine, MissingOrUnreadableDataIsReportedAndTheEngineStillPlays) {
  const Install& install = INSTALLS[0];
  const fs::path bin = bareBinary(install);
  // Data files that are directories, or that hold nothing usable.
  fs::create_directories(scratch / "dirs" / "weights_default.txt");
  fs::create_directories(scratch / "dirs" / "bots.txt");
  fs::create_directories(scratch / "junk");
  std::ofstream(scratch / "junk" / "weights_default.txt") << "not a weights line\n";
  std::ofstream(scratch / "junk" / "bots.txt") << "# no bots here\n";
  const struct {
    const char* what;
    std::string talvekData;
    std::vector<std::string> said;  // parts of the line after uciok
  } cases[] = {
      {"no data directory", "",
       {"weights_default.txt not found", "bots.txt not found", bin.string() + "/data",
        (scratch / "bare" / "share" / "talvek").string()}},
      {"TALVEK_DATA does not exist", (scratch / "absent").string(),
       {"weights_default.txt not found", "bots.txt not found", (scratch / "absent").string()}},
      {"data files are directories", (scratch / "dirs").string(),
       {"weights_default.txt not found", "bots.txt not found"}},
      {"data files hold nothing usable", (scratch / "junk").string(),
       {"weights_default.txt not loaded (line 1: expected 'name = value')",
        "bots.txt at " + (scratch / "junk" / "bots.txt").string() + " holds no bots"}},
  };
  for (const auto& c : cases) {
    const ProcessResult r = runByName(
        bin, "uci\nlistbots\nposition startpos moves e2e4\ngo depth 4\nquit\n",
        c.talvekData);
    EXPECT_EQ(r.exitStatus, 0) << c.what;
    const auto lines = splitLines(r.output);
    const auto uciok = std::find(lines.begin(), lines.end(), "uciok");
    ASSERT_TRUE(uciok != lines.end() && uciok + 1 != lines.end()) << c.what;
    const std::string& report = *(uciok + 1);
    EXPECT_TRUE(startsWith(report, "info string could not load data: "))
        << c.what << ": " << report;
    for (const std::string& part : c.said)
      EXPECT_NE(report.find(part), std::string::npos) << c.what << ": " << part << " in " << report;
    EXPECT_TRUE(hasLine(
        lines, "info string no bot catalog found (expected data/bots.txt next to the binary)"))
        << c.what;
    const auto bestmove = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return startsWith(l, "bestmove");
    });
    ASSERT_NE(bestmove, lines.end()) << c.what << ": the engine must still play";
    EXPECT_NE(field(*bestmove, "bestmove"), "0000") << c.what;
  }
}

}  // namespace

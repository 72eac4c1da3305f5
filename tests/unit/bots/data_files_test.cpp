// The data directory: generating the five files, reading them back, and where data files are
// looked for.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "adaptive/adaptive_params.h"
#include "bots/bot_catalog.h"
#include "bots/data_dir.h"
#include "bots/data_files.h"
#include "eval/weights.h"
#include "eval/weights_file.h"
#include "uci/options.h"
#include "uci/startup.h"

using namespace talvek::adaptive;
using namespace talvek::bots;
using namespace talvek::eval;
using namespace talvek::uci;

namespace fs = std::filesystem;

namespace {

// A strict JSON syntax check (RFC 8259 grammar, no extensions).
class JsonChecker {
 public:
  // The text is held by reference, so it must outlive the checker. A temporary lasts to the end of
  // the full expression, which is why the tests build the checker and call valid() in one
  // expression.
  explicit JsonChecker(const std::string& text) : s_(text) {}
  // Accepts exactly one value with blanks around it. For "{} {}" the first object parses, but pos_
  // stops short of the end and the result is false. pos_ is not rewound, so a checker serves for
  // one call.
  bool valid() {
    skipBlanks();
    if (!value()) return false;
    skipBlanks();
    return pos_ == s_.size();
  }

 private:
  void skipBlanks() {
    while (pos_ < s_.size() && std::string_view(" \t\r\n").find(s_[pos_]) != std::string::npos)
      ++pos_;
  }
  bool take(char c) {
    skipBlanks();
    if (pos_ < s_.size() && s_[pos_] == c) return ++pos_, true;
    return false;
  }
  // Moves pos_ only on a match, so value() can try the three words one after another at the same
  // place.
  bool literal(std::string_view word) {
    if (s_.compare(pos_, word.size(), word) != 0) return false;
    pos_ += word.size();
    return true;
  }
  bool digits() {
    const size_t start = pos_;
    while (pos_ < s_.size() && std::isdigit((unsigned char)s_[pos_])) ++pos_;
    return pos_ > start;
  }
  // A leading zero ends the integer part: "01" is read as 0, and the leftover 1 then makes valid()
  // fail. Callers must have seen a character at pos_, since the first test indexes without a
  // bounds check.
  bool number() {
    if (s_[pos_] == '-') ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return false;
    }
    // The comma operator steps over the point before digits are required, so "[1.]" fails at the
    // bracket.
    if (pos_ < s_.size() && s_[pos_] == '.' && (++pos_, !digits())) return false;
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (!digits()) return false;
    }
    return true;
  }
  bool string() {
    if (!take('"')) return false;
    while (pos_ < s_.size() && s_[pos_] != '"') {
      // The cast keeps bytes from 0x80 up from comparing as negative and being refused as control
      // characters where char is signed.
      if ((unsigned char)s_[pos_] < 0x20) return false;
      // Steps onto the escaped character, and the increment below then passes it, so an escaped
      // quote does not end the string.
      if (s_[pos_] == '\\') {
        ++pos_;
        if (pos_ >= s_.size() || std::string_view("\"\\/bfnrtu").find(s_[pos_]) == std::string::npos)
          return false;
      }
      ++pos_;
    }
    return take('"');
  }
  // Expects the opening bracket to be consumed already. Empty input is settled first; after that
  // each comma demands another member, so in {"a": 1,} the closing brace is met where string()
  // wants a quote, and the check fails.
  template <typename Member>
  bool sequence(char close, Member member) {
    if (take(close)) return true;
    do {
      if (!member()) return false;
    } while (take(','));
    return take(close);
  }
  bool value() {
    skipBlanks();
    if (pos_ >= s_.size()) return false;
    const char c = s_[pos_];
    if (c == '{') {
      ++pos_;
      return sequence('}', [this] { return string() && take(':') && value(); });
    }
    if (c == '[') {
      ++pos_;
      return sequence(']', [this] { return value(); });
    }
    if (c == '"') return string();
    if (c == '-' || std::isdigit((unsigned char)c)) return number();
    return literal("true") || literal("false") || literal("null");
  }

  const std::string& s_;
  size_t pos_ = 0;
};

// Binary mode keeps line ends untranslated, which the search for '\r' relies on. A file that
// cannot be opened reads as an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class DataFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's
    // directories.
    dir = fs::temp_directory_path() /
          ("talvek_data_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    previousDir = fs::current_path();
    buildOptions();
  }
  void TearDown() override {
    // Some tests move into dir, so the working directory is restored before dir is deleted. The
    // calls in between undo process-wide state that the next test would otherwise inherit.
    fs::current_path(previousDir);
    unsetenv("TALVEK_DATA");
    setExecutableDirectory(".");
    setCurrentWeightsFile("");
    botCatalog().clear();
    reset_weights();
    fs::remove_all(dir);
  }
  fs::path dir, previousDir;
};

TEST(JsonCheckerSelfTest, TellsValidFromInvalid) {
  for (const char* good : {"{}", "[1, -2.5e3, \"a\\\"b\", true, null]", "{\"a\": {\"b\": []}}"})
    EXPECT_TRUE(JsonChecker(good).valid()) << good;
  // The \t here is a real tab byte by the time the checker sees it, unlike the escaped quote in
  // the valid list.
  for (const char* bad : {"{\"a\": 1,}", "[1 2]", "{'a': 1}", "\"unterminated", "01",
                          "{\"a\" 1}", "[1.]", "\"tab\there\"", "{} {}"})
    EXPECT_FALSE(JsonChecker(bad).valid()) << bad;
}

TEST(DataTexts, BotsJsonIsValidAndCountsEveryBot) {
  const std::string json = botsJson();
  EXPECT_TRUE(JsonChecker(json).valid());
  // The search text includes the line breaks and the indent, so this pins the layout as well as
  // the number.
  EXPECT_NE(json.find("\n \"botCount\": 215,\n"), std::string::npos);
  EXPECT_NE(json.find("\n \"styleCount\": 5,\n"), std::string::npos);
  size_t bots = 0;
  for (size_t at = json.find("{\"id\": \"v"); at != std::string::npos;
       at = json.find("{\"id\": \"v", at + 1))
    ++bots;
  EXPECT_EQ(bots, 215u);
  EXPECT_NE(json.find("\"weights\": {}}"), std::string::npos);  // Normal sets nothing
  EXPECT_EQ(json.back(), '\n');
}

TEST_F(DataFilesTest, GeneratorWritesTheFiveFiles) {
  std::string error;
  ASSERT_EQ(generateDataFiles(dir.string(), error), 5) << error;
  const std::pair<const char*, std::string> expected[] = {
      {"weights_default.txt", defaultWeightsText()}, {"styles.txt", stylesText()},
      {"elo_profile.txt", eloProfileText()},         {"bots.txt", botsText()},
      {"bots.json", botsJson()},
  };
  // Counting directory entries catches a stray extra file, which comparing the five known names
  // would miss.
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 5u);
  for (const auto& [name, text] : expected) {
    const std::string content = readFile(dir / name);
    EXPECT_EQ(content, text) << name;
    EXPECT_EQ(content.find('\r'), std::string::npos) << name;
    EXPECT_EQ(content.back(), '\n') << name;
  }
  // Rewriting replaces the files instead of appending.
  ASSERT_EQ(generateDataFiles(dir.string(), error), 5);
  EXPECT_EQ(readFile(dir / "bots.txt"), botsText());
}

TEST_F(DataFilesTest, MissingDirectoryFailsBeforeWritingAnything) {
  std::string error;
  const std::string missing = (dir / "absent").string();
  EXPECT_EQ(generateDataFiles(missing, error), -1);
  // The first file is the one named, so generation stops at the first failure.
  EXPECT_EQ(error, "cannot write " + missing + "/weights_default.txt");
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(DataFilesTest, GeneratedDefaultWeightsLoadBackAsTheDefaults) {
  std::string error, message;
  ASSERT_EQ(generateDataFiles(dir.string(), error), 5);
  // Moves the weights off their defaults first; otherwise the comparison below could pass even if
  // loading changed nothing.
  for (int i = 0; i < weight_count(); ++i) set_weight(i, weight_row(i).maximum);
  ASSERT_TRUE(loadWeightsFile((dir / "weights_default.txt").string(), message));
  EXPECT_EQ(message, "");
  for (int i = 0; i < weight_count(); ++i)
    EXPECT_EQ(weight_current(i), weight_row(i).defaultValue) << weight_row(i).name;
}

TEST_F(DataFilesTest, StylesFileSectionsSetTheStyleWeights) {
  // styles.txt is informational, but its lines are valid weight assignments.
  std::string error, message;
  ASSERT_EQ(generateDataFiles(dir.string(), error), 5);
  // Keeps the text from the fire heading to the end, so later sections overwrite earlier ones. The
  // temporary stream closes at the end of the statement, before the file is loaded.
  std::ofstream(dir / "fire_and_thunder.txt") << stylesText().substr(stylesText().find("[style.fire]"));
  ASSERT_TRUE(loadWeightsFile((dir / "fire_and_thunder.txt").string(), message));
  EXPECT_EQ(weight_value("Aggression.KingAttack"), 220);  // thunder's section comes last
  EXPECT_EQ(weight_value("Group.Threats"), 120);
}

TEST_F(DataFilesTest, DataFilesAreLookedForInTheEnvironmentThenBesideTheExecutable) {
  // The relative paths below, including the bare file name, resolve inside dir.
  fs::current_path(dir);
  for (const char* sub : {"env", "bin/data", "share/talvek", "data"}) fs::create_directories(sub);
  const std::string name = "probe.txt";
  for (const char* sub : {"env/", "bin/data/", "bin\\data\\", "share/talvek/", "data/", ""})
    std::ofstream(sub + name) << sub;
  fs::create_directories("bin/data/dir.txt");  // a directory is no data file
  setenv("TALVEK_DATA", "env", 1);
  setExecutableDirectory("./bin/engine");
  EXPECT_EQ(executableDirectory(), "./bin");
  EXPECT_EQ(findDataFile("dir.txt"), "");

  // Listed by priority. Each round deletes the file just found, so the next round must fall
  // through to the next place.
  const std::string order[] = {"env/" + name,          "./bin/data/" + name,
                               "./bin\\data\\" + name, "share/talvek/" + name,
                               "data/" + name,         name};
  // The directory does not always change with the file: after round 1 removes bin/data/probe.txt,
  // bin/data itself still exists, so round 2 finds the backslash name while dataDirectory() still
  // answers ./bin/data.
  const std::string directories[] = {"env", "./bin/data", "./bin/data", "share/talvek", "data",
                                     ""};
  for (size_t i = 0; i < std::size(order); ++i) {
    EXPECT_EQ(findDataFile(name), order[i]);
    EXPECT_EQ(dataDirectory(), directories[i]) << "with " << order[i];
    if (i == 2) fs::remove_all("bin/data");
    if (i == 4) fs::remove_all("data");
    // In round 4 the file has already gone with its directory; fs::remove then just returns false.
    fs::remove(order[i]);
    if (i == 0) fs::remove_all("env");
    if (i == 3) fs::remove_all("share");
  }
  EXPECT_EQ(findDataFile(name), "");
}

TEST_F(DataFilesTest, AnEmptyTalvekDataIsNotADirectoryToSearch) {
  setExecutableDirectory("/opt/talvek/bin/talvek");
  setenv("TALVEK_DATA", "", 1);
  // The candidates are listed without needing to exist. The bare working directory is not among
  // them, although findDataFile() tries it last.
  EXPECT_EQ(dataDirectoryCandidates(),
            (std::vector<std::string>{"/opt/talvek/bin/data", "/opt/talvek/share/talvek", "data"}));
  setenv("TALVEK_DATA", "/srv/talvek", 1);
  EXPECT_EQ(dataDirectoryCandidates().front(), "/srv/talvek");
}

TEST_F(DataFilesTest, ExecutableDirectoryIsThePathBeforeTheLastSeparator) {
  // Both slash kinds separate. A name without one gives ".", while "/talvek" gives an empty string
  // because nothing precedes its slash.
  const struct {
    const char* programPath;
    const char* directory;
  } cases[] = {{"./bin/engine", "./bin"}, {"talvek", "."}, {"/usr/games/talvek", "/usr/games"},
               {"C:\\engines\\talvek.exe", "C:\\engines"}, {"/talvek", ""}};
  for (const auto& c : cases) {
    setExecutableDirectory(c.programPath);
    EXPECT_EQ(executableDirectory(), c.directory) << c.programPath;
  }
}

TEST_F(DataFilesTest, StartupLoadsDefaultWeightsAndTheCatalog) {
  fs::create_directories(dir / "data");
  // One weight is enough: -33 differs from the built-in -15, so the check can tell a loaded value
  // from a default.
  std::ofstream(dir / "data" / "weights_default.txt") << "Pawns.Isolated = -33\n";
  std::ofstream(dir / "data" / "bots.txt") << botsText();
  std::ofstream(dir / "data" / "adaptive.txt") << "# a form\nneutral_prior 1700\n";
  // No such executable is created; only its path matters, and it makes dir/data a candidate.
  setExecutableDirectory((dir / "talvek").string());
  // Leaves the relative "data" candidate pointing away from dir, so the files have to be found
  // through the executable's path.
  fs::current_path(fs::temp_directory_path());

  loadStartupData();
  EXPECT_EQ(weight_value("Pawns.Isolated"), -33);
  EXPECT_EQ(findOption("Pawns.Isolated")->value, "-33");
  EXPECT_EQ(currentWeightsFile(), (dir / "data" / "weights_default.txt").string());
  EXPECT_EQ(botCatalog().size(), 215u);
  EXPECT_EQ(adaptiveParams().neutralPrior, 1700);
  EXPECT_EQ(adaptiveParams().levelStep, AdaptiveParams{}.levelStep) << "the rest as built in";
  EXPECT_EQ(startupDataProblem(), "");

  // Without the files nothing is loaded, the catalog is emptied, and the problem is kept.
  fs::remove_all(dir / "data");
  // Weights and file name are reset by hand, but the catalog and Adaptive values are left from the
  // first load, so the checks below show that loadStartupData() clears those two itself.
  reset_weights();
  setCurrentWeightsFile("");
  loadStartupData();
  EXPECT_EQ(weight_value("Pawns.Isolated"), -15);
  EXPECT_EQ(currentWeightsFile(), "");
  EXPECT_TRUE(botCatalog().empty());
  EXPECT_EQ(adaptiveParams(), AdaptiveParams{});
  // The problems are joined in the order weights, adaptive, bots, followed by the candidate
  // directories. The executable sits directly in dir, so share/talvek is looked for under dir's
  // parent.
  EXPECT_EQ(startupDataProblem(),
            "could not load data: weights_default.txt not found, built-in weights in use; "
            "adaptive.txt not found, built-in Adaptive values in use; "
            "bots.txt not found, no bots (looked in " +
                dir.string() + "/data, " + dir.parent_path().string() + "/share/talvek, data)");
}

}  // namespace

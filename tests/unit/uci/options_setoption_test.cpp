// "setoption": parsing of names and values, clamping and the effect of each option.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "adaptive/adaptive_mode.h"
#include "adaptive/performance_tracker.h"
#include "bots/data_dir.h"
#include "bots/elo_profile.h"
#include "core/output.h"
#include "eval/weights.h"
#include "eval/weights_file.h"
#include "search/thread_count.h"
#include "search/tt.h"
#include "uci/engine_state.h"
#include "uci/options.h"

using namespace talvek::adaptive;
using namespace talvek::bots;
using namespace talvek::core;
using namespace talvek::eval;
using namespace talvek::search;
using namespace talvek::uci;

namespace fs = std::filesystem;

namespace {

// Options act on global state: the table of option values, weights, hash table, threads, strength
// and output stream. The fixture rebuilds the options before each test and undoes the side effects
// afterwards, so tests can run in any order. A test that touches further global state has to undo
// it here or by itself.
class SetOptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buildOptions();
    setUciOut(&out);
  }
  void TearDown() override {
    // The stream member dies with the fixture, so the global pointer must leave it first.
    setUciOut(&std::cout);
    set("name Move Overhead value 50");
    setAdaptiveMode(false);
    savedOptions().reset();
    engineState().debug = false;
    set_thread_count(0);
    setCurrentWeightsFile("");
    reset_weights();
    fullStrength();
    // The shift turns bytes into MiB. The table is resized only if a test changed it, which spares
    // the other tests a reallocation.
    if (tt().size_bytes() >> 20 != 32) tt().resize_mib(32);
    if (!tempDir.empty()) fs::remove_all(tempDir);
  }

  // Runs "setoption <args>" and returns what it printed.
  std::string set(const std::string& args) {
    // Earlier text is dropped, so each call returns only what its own command printed.
    out.str("");
    std::istringstream words(args);
    setOption(words);
    return out.str();
  }
  // The name must be in the option table, as the lookup result is dereferenced directly.
  static std::string value(const char* name) { return findOption(name)->value; }

  // A fresh directory for files a test writes.
  fs::path makeTempDir() {
    // The process id and the test name keep runs and tests apart. Only one path is remembered for
    // removal, so a test should call this once.
    tempDir = fs::temp_directory_path() /
              ("talvek_options_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(tempDir);
    return tempDir;
  }

  std::ostringstream out;
  fs::path tempDir;
};

// Numbers are read from the leading digits and then clamped: "120ms" gives 120, "abc" reads as 0,
// and 0 becomes 1 for MultiPV, whose range starts there. Clamping is silent.
TEST_F(SetOptionTest, NumericOptionsAreClampedToTheirRange) {
  const struct {
    const char* args;
    const char* option;
    const char* stored;
  } cases[] = {
      {"name Move Overhead value 99999", "Move Overhead", "5000"},
      {"name Move Overhead value -3", "Move Overhead", "0"},
      {"name Move Overhead value abc", "Move Overhead", "0"},
      {"name Move Overhead value 120ms", "Move Overhead", "120"},
      {"name MultiPV value 9", "MultiPV", "5"},
      {"name MultiPV value 0", "MultiPV", "1"},
      {"name MultiPV value 3", "MultiPV", "3"},
      {"name MultiPV value 99999999999999", "MultiPV", "5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(set(c.args), "") << c.args;
    EXPECT_EQ(value(c.option), c.stored) << c.args;
  }
  set("name Move Overhead value 777");
  // The accessor is checked as well as the stored text, because the rest of the engine reads the
  // number through it.
  EXPECT_EQ(moveOverhead(), 777);
}

// Words are split at white space and joined again with one space, so a file name with several
// spaces in a row arrives changed.
TEST_F(SetOptionTest, NamesAndValuesJoinTheirWordsWithOneSpace) {
  EXPECT_EQ(set("name   Move    Overhead   value  40"), "");
  EXPECT_EQ(value("Move Overhead"), "40");
  EXPECT_EQ(set("name WeightsFile value my   weights.txt"),
            "info string weights error: cannot open 'my weights.txt'\n");
  // The text is stored although the load failed.
  EXPECT_EQ(value("WeightsFile"), "my weights.txt");
  // Without "value" the value is empty: Ponder then stores an empty text.
  set("name Ponder");
  EXPECT_EQ(value("Ponder"), "");
}

TEST_F(SetOptionTest, UnknownOptionsAreSilentUnlessDebugging) {
  EXPECT_EQ(set("name NoSuchOption value 3"), "");
  EXPECT_EQ(set("name hash value 3"), "");
  // Debug mode is the only difference from the silent calls above. The whole name is echoed,
  // spaces included.
  engineState().debug = true;
  EXPECT_EQ(set("name No Such Option value 3"), "info string unknown option: No Such Option\n");
}

// Sizes below 1 become 1 MiB, which is 1 << 20 bytes. The reply appears only in debug mode and
// names the size after clamping, so -7 reports 1 MB.
TEST_F(SetOptionTest, HashResizesTheTableToAtLeastOneMegabyte) {
  EXPECT_EQ(set("name Hash value 0"), "");
  EXPECT_EQ(tt().size_bytes(), 1u << 20);
  engineState().debug = true;
  EXPECT_EQ(set("name Hash value 2"), "info string hash 2 MB\n");
  EXPECT_EQ(tt().size_bytes(), 2u << 20);
  EXPECT_EQ(set("name Hash value -7"), "info string hash 1 MB\n");
}

// The configured count is held between 0 and 64, but the reply gives the effective count, which
// may differ. The expected text is therefore built from effective_thread_count() and not from the
// request.
TEST_F(SetOptionTest, ThreadsReportTheEffectiveCount) {
  const struct {
    const char* value;
    int configured;
  } cases[] = {{"3", 3}, {"100", 64}, {"-2", 0}, {"0", 0}};
  for (const auto& c : cases) {
    const std::string reply = set(std::string("name Threads value ") + c.value);
    EXPECT_EQ(configured_thread_count(), c.configured) << c.value;
    EXPECT_EQ(reply, "info string threads " + std::to_string(effective_thread_count()) + "\n");
  }
  // The last row left the configured count at 0; the effective count must still lie between 1 and
  // 4.
  EXPECT_GE(effective_thread_count(), 1);
  EXPECT_LE(effective_thread_count(), 4);
}

// The steps build on each other: the rating is stored first, applied once strength is limited,
// then changed while the limit is active.
TEST_F(SetOptionTest, EloAppliesOnlyWithLimitStrength) {
  // Stored but not applied while strength is not limited.
  EXPECT_EQ(set("name UCI_Elo value 1200"), "");
  EXPECT_EQ(strengthLimits().maxDepth, 64);
  engineState().debug = true;
  EXPECT_EQ(set("name UCI_Elo value 1300"),
            "info string UCI_Elo stored; set UCI_LimitStrength true to apply it\n");
  engineState().debug = false;

  // The rating stored last is the one applied, so this reports 1300 and not 1200.
  EXPECT_EQ(set("name UCI_LimitStrength value true"),
            "info string strength limited to 1300 elo\n");
  EXPECT_EQ(strengthLimits().nodeLimit, uint64_t(eloLevel(1300).nodeLimit));

  // Ratings are held between 700 and 2800: 3000 is treated as 2800 and 500 as 700. The reply
  // spells out the limits that result.
  const struct {
    const char* value;
    const char* reply;
  } cases[] = {
      {"3000", "info string elo 2800 -> depth 22, nodes 20000000, eval noise 1, move noise 1, "
               "blunder 0.3%\n"},
      {"1200", "info string elo 1200 -> depth 8, nodes 36025, eval noise 29, move noise 21, "
               "blunder 7.8%\n"},
      {"500", "info string elo 700 -> depth 2, nodes 5000, eval noise 45, move noise 31, "
              "blunder 11%\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(set(std::string("name UCI_Elo value ") + c.value), c.reply) << c.value;
  // The row for 500 came last, so its blunder value is still in force.
  EXPECT_EQ(strengthLimits().blunder, 11);

  EXPECT_EQ(set("name UCI_LimitStrength value false"), "info string full strength\n");
  // Full strength is depth 64 with a node limit of 0.
  EXPECT_EQ(strengthLimits().maxDepth, 64);
  EXPECT_EQ(strengthLimits().nodeLimit, 0u);
}

TEST_F(SetOptionTest, StylesAndBoldnessRewriteTheWeightOptions) {
  // An unknown style must leave the stored one untouched.
  EXPECT_EQ(set("name Style value Lightning"), "info string unknown style: Lightning\n");
  EXPECT_EQ(value("Style"), "Normal");
  // "stier" is accepted as another name for Thunder, and the option stores the style's proper name
  // rather than the word typed.
  EXPECT_EQ(set("name Style value stier"), "info string style Thunder applied (17 weights set)\n");
  EXPECT_EQ(value("Style"), "Thunder");
  EXPECT_EQ(weight_value("Aggression.KingAttack"), 220);
  // The weight and the option text are separate copies, so both must follow the style.
  EXPECT_EQ(value("Aggression.KingAttack"), "220");

  // Boldness overwrites what the style set before: the king attack weight falls from 220 to 55.
  EXPECT_EQ(set("name Boldness value 15"),
            "info string boldness 15 (10 = Fortress ... 50 = Thunder)\n");
  EXPECT_EQ(value("Group.KingSafety"), "175");
  EXPECT_EQ(value("Aggression.KingAttack"), "55");
}

// The option text shows the value after clamping: -500 is stored as -120, the lowest this weight
// allows. A reset must bring the text back to -15 together with the weight.
TEST_F(SetOptionTest, WeightOptionsSetTheirWeightClamped) {
  set("name Pawns.Isolated value -500");
  EXPECT_EQ(weight_value("Pawns.Isolated"), -120);
  EXPECT_EQ(value("Pawns.Isolated"), "-120");
  set("name Pawns.Isolated value -31");
  EXPECT_EQ(weight_value("Pawns.Isolated"), -31);
  set("name ResetWeights");
  EXPECT_EQ(weight_value("Pawns.Isolated"), -15);
  EXPECT_EQ(value("Pawns.Isolated"), "-15");
}

// Stored scores come from the evaluation in force when they were written, so changing it makes
// them stale and the table must be emptied. Settings that don't touch the evaluation must keep it,
// or useful work is lost. UCI_Elo clears it even here, where strength is not limited.
TEST_F(SetOptionTest, EvaluationChangesClearTheHashTable) {
  const uint64_t key = 0x123456789abcdefULL;
  TTEntry entry;
  const struct {
    const char* args;
    bool clears;
  } cases[] = {
      {"name Pawns.Isolated value -20", true}, {"name Style value fire", true},
      {"name Boldness value 30", true},        {"name ResetWeights", true},
      {"name UCI_Elo value 1500", true},       {"name MultiPV value 2", false},
      {"name Move Overhead value 10", false},  {"name Ponder value true", false},
      {"name Threads value 1", false},
  };
  for (const auto& c : cases) {
    // The entry is stored anew for each row because the row before may have cleared it. Finding it
    // first proves that a later miss was caused by the option.
    tt().store(key, Move(0), 25, 10, 5, BOUND_EXACT, 0);
    ASSERT_TRUE(tt().probe(key, entry));
    set(c.args);
    EXPECT_EQ(!tt().probe(key, entry), c.clears) << c.args;
  }
}

// These options act without a value. The table is set to 4 MiB first, so the size in the reply has
// to come from the table and not from the usual 32.
TEST_F(SetOptionTest, ButtonsRunTheirActions) {
  tt().resize_mib(4);
  EXPECT_EQ(set("name Clear Hash"), "info string hash cleared (4 MB)\n");
  EXPECT_EQ(set("name ShowWeights"), weightsText());
  EXPECT_EQ(set("name ResetWeights"), "info string weights reset to defaults\n");
}

// The name with a space also takes the path through the joining of words.
TEST_F(SetOptionTest, WeightsFilesRoundTripThroughTheOption) {
  const fs::path dir = makeTempDir();
  const std::string path = (dir / "my weights.txt").string();
  std::vector<int> saved;
  for (int i = 0; i < weight_count(); ++i) {
    const WeightRow& row = weight_row(i);
    // Even indices go to the maximum and odd ones to the minimum, so the file carries values at
    // both limits.
    set_weight(i, i % 2 ? row.minimum : row.maximum);
    saved.push_back(weight_current(i));
  }
  std::string error;
  ASSERT_TRUE(saveWeightsFile(path, error)) << error;
  // Without this reset the weights would already match, and a load that did nothing would pass.
  reset_weights();

  EXPECT_EQ(set("name WeightsFile value " + path), "info string weights loaded from " + path + "\n");
  for (int i = 0; i < weight_count(); ++i) {
    EXPECT_EQ(weight_current(i), saved[i]) << weight_row(i).name;
    // Loading has to refresh the option texts too, not just the weights.
    EXPECT_EQ(findOption(weight_row(i).name)->value, std::to_string(saved[i]));
  }
  // The button reloads the file loaded last.
  reset_weights();
  EXPECT_EQ(set("name ReloadWeights"), "info string weights loaded from " + path + "\n");
  EXPECT_EQ(weight_current(0), saved[0]);
  // UCI writes an empty string as "<empty>", so this must not be taken for a file name.
  EXPECT_EQ(set("name WeightsFile value <empty>"), "");
}

// An unknown name is a note: the rest of the file is applied and the name reported. A malformed
// line is an error that ends the load.
TEST_F(SetOptionTest, WeightsFileNotesAndErrorsAreReported) {
  const fs::path dir = makeTempDir();
  const std::string notes = (dir / "notes.txt").string(), broken = (dir / "broken.txt").string();
  std::ofstream(notes) << "Foo.Bar = 3\nPawns.Doubled = -20\n";
  std::ofstream(broken) << "Pawns.Doubled = -30\n# comment\nPawns.Isolated 5\nPawns.Backward = -9\n";

  EXPECT_EQ(set("name WeightsFile value " + notes),
            "info string weights loaded from " + notes +
                "\ninfo string applied 1 weights, ignored unknown: Foo.Bar\n");
  EXPECT_EQ(weight_value("Pawns.Doubled"), -20);

  // Comment lines count, so the line without "=" is number 3.
  EXPECT_EQ(set("name WeightsFile value " + broken),
            "info string weights error: line 3: expected 'name = value'\n");
  // Lines before the error stay applied and those after it are not read: Doubled is now -30, while
  // Backward keeps -8 instead of -9.
  EXPECT_EQ(weight_value("Pawns.Doubled"), -30);
  EXPECT_EQ(weight_value("Pawns.Backward"), -8);
  // A failed load does not become the file that ReloadWeights reloads.
  EXPECT_EQ(currentWeightsFile(), notes);
}

// The working directory and the program's directory are both pointed at an empty folder, so the
// reload has nowhere to find a file.
TEST_F(SetOptionTest, ReloadWithoutAnyWeightsFileSaysSo) {
  const fs::path dir = makeTempDir();
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  setExecutableDirectory((dir / "talvek").string());
  EXPECT_EQ(set("name ReloadWeights"), "info string no weights file found\n");
  // The test must leave the folder before TearDown removes it.
  fs::current_path(previous);
}

// Only "true" and "false" are accepted. A refused word such as "on" leaves the setting as it was,
// while an accepted one prints nothing.
TEST_F(SetOptionTest, AdaptiveValuesAreChecked) {
  EXPECT_EQ(set("name Adaptive value maybe"), "info string Adaptive expects true or false\n");
  EXPECT_EQ(set("name LivePerformance value on"),
            "info string LivePerformance expects true or false\n");
  EXPECT_FALSE(livePerformance());
  EXPECT_EQ(set("name LivePerformance value true"), "");
  EXPECT_TRUE(livePerformance());
  EXPECT_EQ(value("LivePerformance"), "true");
}

TEST_F(SetOptionTest, AdaptiveModeIgnoresMostOptionsAndKeepsTheRestInTheSavedCopy) {
  // The saved copy is filled by hand, because the test switches the mode on directly and not
  // through the option.
  savedOptions() = optionTable();
  setAdaptiveMode(true);
  const size_t hashBytes = tt().size_bytes();
  // Adaptive mode controls the hash size and the weights itself, so these commands are refused
  // with a message. The checks below confirm that nothing changed behind it.
  EXPECT_EQ(set("name Hash value 64"), "info string Adaptive active: ignored option Hash\n");
  EXPECT_EQ(set("name Pawns.Isolated value -50"),
            "info string Adaptive active: ignored option Pawns.Isolated\n");
  EXPECT_EQ(tt().size_bytes(), hashBytes);
  EXPECT_EQ(weight_value("Pawns.Isolated"), -15);

  // These two options still work in adaptive mode. The value has to reach the saved copy as well
  // as the live setting, or it would be lost when the saved options are used again.
  EXPECT_EQ(set("name Move Overhead value 300"), "");
  EXPECT_EQ(set("name LivePerformance value true"), "");
  for (const UciOption& copy : *savedOptions()) {
    if (copy.name == "Move Overhead") {
      EXPECT_EQ(copy.value, "300");
    } else if (copy.name == "LivePerformance") {
      EXPECT_EQ(copy.value, "true");
    }
  }
  EXPECT_EQ(moveOverhead(), 300);
}

}  // namespace

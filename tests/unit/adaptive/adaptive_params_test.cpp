// Adaptive's parameter file: the file the engine writes reads back as the same form, a
// partial file keeps the rest, and every broken file is refused whole with its line.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "adaptive/adaptive_params.h"

using namespace talvek::adaptive;
namespace fs = std::filesystem;

// Checks the parameter text format and its loading at three levels: adaptiveParamsText writes a
// form, parseAdaptiveParams reads a stream into the caller's object, and loadAdaptiveParams reads
// a path and sets what adaptiveParams() and adaptiveParamsFile() return. The first three tests
// touch only local objects and string streams. The last one changes state shared by the whole
// process, so the order of its loads matters: each failing load follows a good one, and it ends
// with the built-in values in force.
TEST(AdaptiveParams, TheWrittenFileReadsBackAsTheSameFormAndNamesEveryNumberOnce) {
  AdaptiveParams form;
  form.levelStep = 60;
  form.edgeGain = 0.75;
  form.driftSigma = 40;
  std::istringstream text(adaptiveParamsText(form));
  AdaptiveParams read;
  std::string error;
  ASSERT_TRUE(parseAdaptiveParams(text, read, error)) << error;
  // A name missing from the text would just keep its built-in value, so equality alone cannot show
  // that an untouched number was left out; the count below covers that.
  EXPECT_EQ(read, form);
  // Each number with its reason just above it.
  std::istringstream lines(adaptiveParamsText({}));
  std::string line, previous;
  int numbers = 0;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] != '#') {
      ++numbers;
      // The reason must sit directly above, as a blank line between would become previous; past
      // the "# " it needs at least 11 characters.
      EXPECT_TRUE(previous.starts_with("# ") && previous.size() > 12) << line;
    }
    previous = line;
  }
  EXPECT_EQ(numbers, int(adaptive_param_table().size()));
}

TEST(AdaptiveParams, ANameLeftOutKeepsItsBuiltInValue) {
  // Comments, empty lines, leading spaces and mixed CRLF and LF endings must all be accepted.
  std::istringstream text("# a pilot\r\n\n  level_step 75\r\ndrift_cap 80\n");
  AdaptiveParams read;
  std::string error;
  ASSERT_TRUE(parseAdaptiveParams(text, read, error)) << error;
  AdaptiveParams expected;
  expected.levelStep = 75;
  expected.driftCap = 80;
  EXPECT_EQ(read, expected);
}

TEST(AdaptiveParams, ABrokenFileIsRefusedWholeWithItsLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"level_step 50\nlevel_stepp 60\n", "line 2: unknown name 'level_stepp'"},
      {"level_step 50\n\nlevel_step 60\n", "line 3: 'level_step' given twice"},
      {"level_step 0\n", "line 1: level_step 0 is outside 1..1000"},
      {"engine_edge_gain 11\n", "line 1: engine_edge_gain 11 is outside 0..10"},
      {"level_step fast\n", "line 1: 'fast' is not a number"},
      {"level_step nan\n", "line 1: 'nan' is not a number"},
      {"level_step 1e999\n", "line 1: '1e999' is not a number"},
      {"level_step\n", "line 1: expected 'level_step <value>'"},
      {"level_step 50 60\n", "line 1: expected 'level_step <value>'"},
  };
  for (const auto& c : cases) {
    std::istringstream text(c.text);
    AdaptiveParams read;
    read.driftCap = 1;  // what the caller had stays
    std::string error;
    EXPECT_FALSE(parseAdaptiveParams(text, read, error)) << c.text;
    EXPECT_EQ(error, c.error);
    AdaptiveParams untouched;
    untouched.driftCap = 1;
    // The first two cases hold a good level_step 50 before the broken line, and that must not
    // reach the caller either.
    EXPECT_EQ(read, untouched) << c.text;
  }
}

TEST(AdaptiveParams, AMissingOrBrokenFileLeavesTheBuiltInValuesInForce) {
  const fs::path dir = fs::temp_directory_path() / ("talvek-params-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path good = dir / "form.txt", bad = dir / "bad.txt";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // load.
  std::ofstream(good) << "level_step 40\n";
  std::ofstream(bad) << "level_step 40\nno_such_number 1\n";
  std::ostringstream out;
  ASSERT_TRUE(loadAdaptiveParams(good.string(), out));
  EXPECT_EQ(adaptiveParams().levelStep, 40);
  EXPECT_EQ(adaptiveParamsFile(), good.string());
  EXPECT_EQ(out.str(), "");
  // A broken form does not leave the earlier one half in force.
  EXPECT_FALSE(loadAdaptiveParams(bad.string(), out));
  // Unlike the parser, which leaves its caller's object alone, a failed load drops the earlier 40
  // and returns to the built-in values.
  EXPECT_EQ(adaptiveParams(), AdaptiveParams{});
  EXPECT_EQ(adaptiveParamsFile(), "");
  EXPECT_EQ(out.str(), "info string adaptive parameters error: " + bad.string() +
                           " line 2: unknown name 'no_such_number' (built-in values in force)\n");
  out.str("");
  // Loading the good file again gives the missing one something to displace.
  ASSERT_TRUE(loadAdaptiveParams(good.string(), out));
  EXPECT_FALSE(loadAdaptiveParams((dir / "missing.txt").string(), out));
  EXPECT_EQ(adaptiveParams(), AdaptiveParams{});
  EXPECT_EQ(out.str(), "info string adaptive parameters error: " + (dir / "missing.txt").string() +
                           " cannot be read (built-in values in force)\n");
  fs::remove_all(dir);
}

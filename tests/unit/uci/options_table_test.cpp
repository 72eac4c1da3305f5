// The UCI option table: its contents, the "uci" option lines and the parsing of "setoption".

#include <gtest/gtest.h>

#include <sstream>

#include "core/output.h"
#include "eval/weights.h"
#include "search/thread_count.h"
#include "uci/options.h"

using namespace talvek::eval;
using namespace talvek::search;
using namespace talvek::uci;

namespace {

// getline drops the newline and yields no extra empty element after a final one, so the size of
// the result equals the number of printed lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// The option table is shared by the whole process. Rebuilding it before each test keeps values
// changed by one test out of the next.
class OptionsTableTest : public ::testing::Test {
 protected:
  void SetUp() override { buildOptions(); }
  static std::string printed() {
    std::ostringstream out;
    printOptions(out);
    return out.str();
  }
};

TEST_F(OptionsTableTest, FixedOptionsComeFirstThenOneSpinPerWeight) {
  const char* fixedNames[] = {"Hash",       "Threads",     "MultiPV",       "Adaptive",
                              "LivePerformance", "Ponder", "Move Overhead", "UCI_LimitStrength",
                              "UCI_Elo",    "Style",       "Boldness",      "Bot",
                              "WeightsFile", "Clear Hash", "ReloadWeights", "ResetWeights",
                              "ShowWeights", "ListBots",  "UCI_Opponent", "AdaptiveStrength",
                              "AdaptiveFile", "UCI_Chess960"};
  const std::vector<UciOption>& table = optionTable();
  // The size is asserted before the loops because they index the table directly. The sum is the
  // 117 lines expected from the printed form.
  ASSERT_EQ(table.size(), 22u + 95u);
  for (size_t i = 0; i < 22; ++i) {
    EXPECT_EQ(table[i].name, fixedNames[i]);
    // An index of -1 marks an option that is not backed by a weight.
    EXPECT_EQ(table[i].weightIndex, -1);
  }
  for (int i = 0; i < weight_count(); ++i) {
    // Weight options follow the 22 fixed ones in the order of the weight rows, so row i sits at
    // position 22 + i. Adding a fixed option means changing this offset, the name list and the
    // counts together.
    const UciOption& option = table[22 + i];
    const WeightRow& row = weight_row(i);
    EXPECT_EQ(option.name, row.name);
    EXPECT_EQ(option.type, "spin");
    EXPECT_EQ(option.weightIndex, i);
    EXPECT_EQ(option.defaultValue, std::to_string(row.defaultValue));
    EXPECT_EQ(option.value, option.defaultValue);
    EXPECT_EQ(option.min, row.minimum);
    EXPECT_EQ(option.max, row.maximum);
  }
}

TEST_F(OptionsTableTest, OptionLinesHaveTheUciFormats) {
  const std::vector<std::string> printedLines = lines(printed());
  ASSERT_EQ(printedLines.size(), 117u);
  const std::string expected[] = {
      "option name Hash type spin default 32 min 1 max 4096",
      "option name MultiPV type spin default 1 min 1 max 5",
      "option name Adaptive type check default false",
      "option name Move Overhead type spin default 50 min 0 max 5000",
      "option name UCI_Elo type spin default 2800 min 700 max 3000",
      "option name Style type combo default Normal var Fortress var Stone var Normal var Fire "
      "var Thunder",
      "option name Bot type string default <empty>",
      "option name Clear Hash type button",
      "option name UCI_Opponent type string default <empty>",
      "option name AdaptiveStrength type combo default player var player var full",
      "option name AdaptiveFile type string default <empty>",
      "option name UCI_Chess960 type check default false",
      "option name Pawns.Isolated type spin default -15 min -120 max 20",
  };
  // These lines are searched for anywhere in the output, so only their text is checked here and
  // not their position.
  for (const std::string& line : expected)
    EXPECT_NE(std::find(printedLines.begin(), printedLines.end(), line), printedLines.end())
        << line;
  EXPECT_EQ(printedLines[0], expected[0]);
  // The default for Threads comes from effective_thread_count() at run time, so the line is put
  // together here and cannot be a fixed string.
  EXPECT_EQ(printedLines[1], "option name Threads type spin default " +
                                 std::to_string(effective_thread_count()) + " min 0 max 64");
}

TEST_F(OptionsTableTest, LookupIsExactAndCaseSensitive) {
  ASSERT_NE(findOption("Move Overhead"), nullptr);
  EXPECT_EQ(findOption("Move Overhead")->name, "Move Overhead");
  // Weight options are found through the same lookup as the fixed ones, and their index must agree
  // with the weight table's own.
  ASSERT_NE(findOption("Group.KingSafety"), nullptr);
  EXPECT_EQ(findOption("Group.KingSafety")->weightIndex, weight_index("Group.KingSafety"));
  // Each name misses by one detail, such as case, a doubled or absent space or a trailing one. The
  // lookup does not trim or fold anything and returns null.
  for (const char* name : {"hash", "Move  Overhead", "MoveOverhead", "Hash ", ""})
    EXPECT_EQ(findOption(name), nullptr) << name;
}

TEST_F(OptionsTableTest, RefreshCopiesCurrentWeightValues) {
  set_weight("Pawns.Doubled", -40);
  // The table holds the weights as text copies, so a changed weight appears only after this call.
  // The refresh touches the value, while the default stays at -12.
  refreshWeightOptions();
  EXPECT_EQ(findOption("Pawns.Doubled")->value, "-40");
  EXPECT_EQ(findOption("Pawns.Doubled")->defaultValue, "-12");
  // The weights are global too, so the reset also keeps -40 from reaching later tests. A second
  // refresh is needed before the table shows -12 again.
  reset_weights();
  refreshWeightOptions();
  EXPECT_EQ(findOption("Pawns.Doubled")->value, "-12");
}

}  // namespace

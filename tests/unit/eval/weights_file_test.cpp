// Weights files: reading assignments, the listing and saving.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "eval/weights.h"
#include "eval/weights_file.h"

using namespace talvek::eval;

namespace {

// Each test writes a small weights file, loads it and reads the weights back by name; others check
// the listing text and a full save and reload. Weights are global state, so TearDown resets them
// as well as deleting the file. The process id in the path keeps test processes running side by
// side from overwriting each other's file.
struct WeightsFileTest : ::testing::Test {
  std::string path = "/tmp/talvek_weights_test_" + std::to_string(getpid()) + ".txt";
  void write(const std::string& text) { std::ofstream(path) << text; }
  void TearDown() override {
    std::remove(path.c_str());
    reset_weights();
  }
};

TEST_F(WeightsFileTest, AssignmentSpellings) {
  const char* lines[] = {
      "Pawns.Doubled=-20",          "Pawns.Doubled = -20",        "  Pawns.Doubled\t=\t-20  ",
      "Pawns.Doubled = -20 # note", "Pawns.Doubled = -20 ; note", "Pawns.Doubled = -20\r",
      "Pawns.Doubled = -20xyz",     "Pawns.Doubled =   -20;",
  };
  for (const char* line : lines) {
    // Without the reset, a line that failed to parse would still find the -20 left by the line
    // before it.
    reset_weights();
    write(std::string(line) + "\n");
    // A successful load must clear old text from the message, not just leave it alone.
    std::string message = "stale";
    EXPECT_TRUE(loadWeightsFile(path, message)) << line;
    EXPECT_EQ(message, "") << line;
    EXPECT_EQ(weight_value("Pawns.Doubled"), -20) << line;
  }
}

TEST_F(WeightsFileTest, ValuesAreClampedAndReadLikeC) {
  struct Case {
    const char* value;
    int stored;
  };
  // Values outside the range end at its limits, -120 and 20, and text without digits reads as 0.
  // Neighbouring cases expect different results, so each load has to store something even without
  // a reset in between.
  const Case cases[] = {{"-999", -120}, {"abc", 0}, {"+7", 7}, {"", 0}, {"99999999999999", 20}};
  for (const Case& c : cases) {
    write(std::string("Pawns.Doubled = ") + c.value + "\n");
    std::string message;
    EXPECT_TRUE(loadWeightsFile(path, message)) << c.value;
    EXPECT_EQ(weight_value("Pawns.Doubled"), c.stored) << c.value;
  }
}

TEST_F(WeightsFileTest, SectionsAndCommentsAreSkipped) {
  write("[style.fire]\n# a comment\nGroup.Aggression = 125\n\n   \n; another\n");
  std::string message;
  EXPECT_TRUE(loadWeightsFile(path, message));
  EXPECT_EQ(message, "");
  EXPECT_EQ(weight_value("Group.Aggression"), 125);
  EXPECT_EQ(evalParams().groupWeight[GW_AGGRESSION], 125);  // applied at once
}

// Unknown names do not fail the load; they are listed in file order. The count is of assignments,
// not of distinct names: Pawns.Isolated is set twice, giving 2, and the later value wins.
TEST_F(WeightsFileTest, UnknownNamesAreCollected) {
  write("Foo.Bar = 3\nPawns.Isolated = -30\nAlso.Unknown=1\nPawns.Isolated = -31\n");
  std::string message;
  EXPECT_TRUE(loadWeightsFile(path, message));
  EXPECT_EQ(message, "applied 2 weights, ignored unknown: Foo.Bar Also.Unknown");
  EXPECT_EQ(weight_value("Pawns.Isolated"), -31);
}

TEST_F(WeightsFileTest, MissingEqualsStopsWithTheLineNumber) {
  write("Pawns.Doubled = -20\n# comment counts as a line\nPawns.Isolated -30\nRooks.OpenFile = 40\n");
  std::string message;
  EXPECT_FALSE(loadWeightsFile(path, message));
  EXPECT_EQ(message, "line 3: expected 'name = value'");
  EXPECT_EQ(weight_value("Pawns.Doubled"), -20);
  EXPECT_EQ(weight_value("Pawns.Isolated"), -15);
  EXPECT_EQ(weight_value("Rooks.OpenFile"), 25);
}

// /dev/zero would supply bytes without end, so it has to be refused before any reading starts.
TEST_F(WeightsFileTest, MissingFileDirectoryAndDeviceCannotBeOpened) {
  for (const std::string path : {"/nonexistent/dir/w.txt", "/tmp", "/dev/zero"}) {
    std::string message;
    EXPECT_FALSE(loadWeightsFile(path, message)) << path;
    EXPECT_EQ(message, "cannot open '" + path + "'");
  }
}

TEST_F(WeightsFileTest, ListingFormat) {
  set_weight("Pawns.Isolated", -40);
  const std::string text = weightsText();
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "Material.Pawn.Mg = 100   # 0..1600, default 100\n");
  EXPECT_NE(text.find("\nPawns.Isolated = -40   # -120..20, default -15\n"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 95);
  // The search starts before the final newline, so it finds the one that ends the line before the
  // last.
  EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1),
            "Elo.KnowledgeFloor = 25   # 0..100, default 25\n");
}

TEST_F(WeightsFileTest, SaveAndLoadRoundTrip) {
  for (int i = 0; i < weight_count(); ++i) {
    const WeightRow& row = weight_row(i);
    // Spreads the values while staying inside each row's range, so clamping cannot alter them. At
    // i = 10, a range of -120..20 would give -120 + 370 % 141 = -32.
    set_weight(i, row.minimum + (i * 37) % (row.maximum - row.minimum + 1));
  }
  // Must hold weight_count() entries, so it has to grow with the weight table, as do the counts
  // expected in the header and the listing.
  int saved[95];
  for (int i = 0; i < weight_count(); ++i) saved[i] = weight_current(i);
  std::string error;
  ASSERT_TRUE(saveWeightsFile(path, error)) << error;
  std::ifstream in(path);
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header, "# Talvek weights file - generated 95 parameters");

  // Back to defaults first, so that only the file can bring the saved values back.
  reset_weights();
  std::string message;
  ASSERT_TRUE(loadWeightsFile(path, message));
  EXPECT_EQ(message, "");
  for (int i = 0; i < weight_count(); ++i) EXPECT_EQ(weight_current(i), saved[i]) << weight_row(i).name;
}

TEST_F(WeightsFileTest, SaveToAnUnwritablePath) {
  std::string error;
  EXPECT_FALSE(saveWeightsFile("/nonexistent/dir/w.txt", error));
  EXPECT_EQ(error, "cannot write '/nonexistent/dir/w.txt'");
}

}  // namespace

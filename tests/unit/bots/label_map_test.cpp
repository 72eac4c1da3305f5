// The calibration map from Elo labels to internal levels: its file format, its writer and the
// interpolation between rows; and how labels and bot ids reach an internal level through it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "bots/bot_catalog.h"
#include "bots/elo_label.h"
#include "bots/elo_profile.h"
#include "bots/label_map.h"
#include "eval/weights.h"
#include "match/match_ladder.h"
#include "match_fixtures.h"

using namespace talvek::bots;
using namespace talvek::eval;
using namespace talvek::match;
using namespace talvek::search;

namespace {

using Points = std::vector<std::pair<int, double>>;

// Rows are turned into plain pairs, which can be compared with == and which gtest can print when a
// check fails.
Points pointsOf(const LabelMap& map) {
  Points points;
  for (const LabelPoint& p : map.points) points.emplace_back(p.label, p.internal);
  return points;
}

// The rows are taken as given, without any check of their order or range, so this can also build
// the invalid maps that writeLabelMap() has to refuse. The header and the clock stay empty.
LabelMap mapOf(const Points& points) {
  LabelMap map;
  for (const auto& [label, internal] : points) map.points.push_back({label, internal});
  return map;
}

// The header consists of the comment lines before the first row. The "#" and one blank after it
// are removed and further blanks stay, so "#   against" keeps two of its three. A comment after a
// row, like "# note", is accepted but not stored.
TEST(CalibrationFile, ReadsHeaderAndRows) {
  const struct {
    const char* text;
    std::vector<std::string> header;
    Points points;
  } cases[] = {
      {"# measured 2026-12-15\n#   against stockfish 15.1\n#\n700 120\n1400 1100\n",
       {"measured 2026-12-15", "  against stockfish 15.1", ""},
       {{700, 120}, {1400, 1100}}},
      // Blanks, tabs, CRLF, blank lines, later comments and a flat stretch are all accepted.
      {"\r\n  700\t0 \r\n\n# note\n 900 0\n2800   2800\r\n", {}, {{700, 0}, {900, 0}, {2800, 2800}}},
      {"1500 1500", {}, {{1500, 1500}}},
      {"-0 5\n", {}, {{0, 5}}},
      // Levels at a depth step carry up to two decimals.
      {"700 727.4\n1000 727.45\n1200 734.0\n", {}, {{700, 727.4}, {1000, 727.45}, {1200, 734}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    LabelMap map;
    std::string error;
    ASSERT_TRUE(parseLabelMap(in, map, error)) << error;
    EXPECT_EQ(map.header, c.header);
    EXPECT_EQ(pointsOf(map), c.points);
  }
}

TEST(CalibrationFile, AClockLineNamesTheClockAndLabelsBeyondTheLastRowReachOnlyIt) {
  std::istringstream in("# h\n clock 60+0.6 \n700 0\n2100 2800\n");
  LabelMap map;
  std::string error;
  ASSERT_TRUE(parseLabelMap(in, map, error)) << error;
  EXPECT_EQ(map.clock, "60+0.6");
  // The writer places the clock line between the header and the rows and drops the blanks that
  // surrounded it in the input.
  EXPECT_EQ(labelMapText(map), "# h\nclock 60+0.6\n700 0\n2100 2800\n");
  // labelReach() gives 0 while a label lies within the map, and otherwise the label of the last
  // row, the strongest one the map covers. A map without rows has no such limit and also gives 0.
  EXPECT_EQ(labelReach(map, 2100), 0);
  EXPECT_EQ(labelReach(map, 2101), 2100);
  EXPECT_EQ(labelReach(map, 0), 0);
  EXPECT_EQ(labelReach(LabelMap{}, 3000), 0);
  const char* const bad[] = {"clock\n", "clock 60\n", "clock 60+0.6 x\n", "clock +1\n",
                             "clock 1+.5\n", "clock 1.2.3+1\n", "clock 1+0\nclock 2+0\n"};
  for (const char* text : bad) {
    // A valid row follows each bad clock line, so the failure cannot come from a file without
    // rows.
    std::istringstream broken(std::string(text) + "700 0\n");
    EXPECT_FALSE(parseLabelMap(broken, map, error)) << text;
    EXPECT_TRUE(error.starts_with("line ")) << error;
  }
  // /dev/null accepts any output, so a failure here can only come from the check of the clock and
  // not from writing.
  map.clock = "sixty";
  EXPECT_FALSE(writeLabelMap("/dev/null", map, error));
  EXPECT_EQ(error, "calibration map not written: clock 'sixty' is not seconds+increment");
}

// This is a macro and not a constant so that the compiler can join it to the string literals next
// to it in the table.
#define LEVEL_FORMAT "is not a number of at most four digits and two decimals"

TEST(CalibrationFile, BrokenFilesNameTheLineAndTheReason) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "line 1: no rows (expected lines: label internal)"},
      {"# only a header\n\n", "line 3: no rows (expected lines: label internal)"},
      {"# h\n700\n", "line 2: expected two numbers: label internal"},
      {"700 12x\n", "line 1: internal level '12x' " LEVEL_FORMAT},
      {"700 727.456\n", "line 1: internal level '727.456' " LEVEL_FORMAT},
      {"700 727.\n", "line 1: internal level '727.' " LEVEL_FORMAT},
      {"700 +5\n", "line 1: internal level '+5' " LEVEL_FORMAT},
      {"seven 100\n", "line 1: label 'seven' is not an integer"},
      {"700 100 # measured\n", "line 1: unexpected '#' after the two numbers"},
      {"700 100 5\n", "line 1: unexpected '5' after the two numbers"},
      {"99999999999 100\n", "line 1: label '99999999999' is not an integer"},
      {"700 100\n800 3001\n", "line 2: internal level 3001 outside 0..3000"},
      {"700 -1\n", "line 1: internal level '-1' " LEVEL_FORMAT},
      {"700 727.5\n800 727.45\n",
       "line 2: internal level 727.45 is below 727.5 of a weaker label"},
      {"4001 100\n", "line 1: label 4001 outside 0..4000"},
      {"700 100\n\n700 200\n", "line 3: label 700 does not follow 700 in increasing order"},
      {"800 100\n700 200\n", "line 2: label 700 does not follow 800 in increasing order"},
      {"700 300\n800 299\n", "line 2: internal level 299 is below 300 of a weaker label"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    // The map starts with a row that none of the inputs contain, so both a cleared map and a
    // partly filled one would be noticed after the failed read.
    LabelMap map = mapOf({{1, 2}});
    std::string error;
    EXPECT_FALSE(parseLabelMap(in, map, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(pointsOf(map), (Points{{1, 2}})) << "a failed read leaves the map alone";
  }
}

// A map has to survive being written and read with its header, including the empty header line,
// and with its fractional level. The writer applies the same rules as the reader but names the row
// instead of the line, because no file line exists yet.
TEST(CalibrationFile, WrittenFileReadsBackAndBadMapsAreRefused) {
  LabelMap map = mapOf({{700, 0}, {1000, 727.4}, {1350, 820}, {2100, 2800}});
  map.header = {"Talvek calibration: Elo label -> internal level", "", "ruler: stockfish"};
  EXPECT_EQ(labelMapText(map),
            "# Talvek calibration: Elo label -> internal level\n#\n# ruler: stockfish\n"
            "700 0\n1000 727.4\n1350 820\n2100 2800\n");

  const std::string path = (std::filesystem::temp_directory_path() /
                            ("talvek_calibration_" + std::to_string(getpid()) + ".txt"))
                               .string();
  std::string error;
  ASSERT_TRUE(writeLabelMap(path, map, error)) << error;
  std::ifstream in(path);
  LabelMap back;
  ASSERT_TRUE(parseLabelMap(in, back, error)) << error;
  EXPECT_EQ(back.header, map.header);
  EXPECT_EQ(pointsOf(back), pointsOf(map));

  // The first two maps are refused for their content, and they use the path of the good file on
  // purpose. The third is valid and fails only because its directory does not exist.
  const struct {
    LabelMap map;
    std::string path, error;
  } refused[] = {
      {mapOf({}), path, "calibration map not written: no rows (expected lines: label internal)"},
      {mapOf({{700, 500}, {800, 400}}), path,
       "calibration map not written: row 2: internal level 400 is below 500 of a weaker label"},
      {map, "/nonexistent-dir/calibration.txt", "cannot write /nonexistent-dir/calibration.txt"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.error);
    EXPECT_FALSE(writeLabelMap(r.path, r.map, error));
    EXPECT_EQ(error, r.error);
  }
  // The file is read again to show that the map is checked before the path is opened. Opening it
  // first would already have truncated the good file.
  std::ifstream kept(path);
  ASSERT_TRUE(parseLabelMap(kept, back, error)) << "a refused map leaves the file intact";
  EXPECT_EQ(pointsOf(back), pointsOf(map));
  std::filesystem::remove(path);
}

// Between 900 and 1000 the level climbs from 101 to 400, so label 950 gives 101 + 299 * 50 / 100 =
// 250.5, rounded up to 251. Above 1400 each label adds 2400 / 600 = 4. Labels outside the rows
// take the level of the nearest end.
TEST(CalibrationInterpolation, LinearBetweenRowsRoundedAndClampedAtTheEnds) {
  const LabelMap map = mapOf({{700, 100}, {900, 101}, {1000, 400}, {1400, 400}, {2000, 2800}});
  const struct {
    int label, internal;
  } cases[] = {
      {0, 100},    {700, 100},   {799, 100},   {800, 101},  // 100.5 rounds up
      {900, 101},  {950, 251},   {1000, 400},  {1200, 400}, {1400, 400},
      {1401, 404}, {1700, 1600}, {1999, 2796}, {2000, 2800}, {4000, 2800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(internalEloOf(map, c.label), c.internal);
  }
  EXPECT_EQ(internalEloOf(LabelMap{}, 1234), 1234) << "no rows: the label is the level";
  // Between the two sides of the depth step at 728 a label keeps its fraction.
  const LabelMap step = mapOf({{864, 727}, {1200, 728}, {1400, 900}});
  // Label 1032 is 168 of the 336 labels past 864, so it gets 727 + 0.5.
  EXPECT_EQ(internalEloOf(step, 1032), 727.5);
  // Here 86 / 336 is about 0.256, which is kept to two decimals as 727.26.
  EXPECT_EQ(internalEloOf(step, 950), 727.26);
  EXPECT_EQ(internalEloOf(step, 1300), 814) << "away from a step a level stays whole";
}

// Rounding and snapping happen after the interpolation and must not turn the order round. The maps
// try a single row, steep and flat stretches, fractions inside a depth step and fractions away
// from one, over the full range of labels.
TEST(CalibrationInterpolation, StrongerLabelsNeverPlayWeaker) {
  const LabelMap maps[] = {
      mapOf({{1500, 900}}),
      mapOf({{650, 0}, {700, 13}, {1111, 14}, {1350, 777}, {2050, 2800}}),
      mapOf({{800, 700}, {1000, 727.3}, {1100, 727.8}, {1200, 740}}),
      mapOf({{0, 726.6}, {100, 726.6}, {200, 800.5}}),  // fractions away from a step snap
      mapOf({{0, 2800}, {4000, 2800}}),
  };
  for (const LabelMap& map : maps) {
    double previous = internalEloOf(map, LABEL_ELO_MIN);
    // The lowest label lies at or before the first row, so it gets that row's level, snapped:
    // 726.6 is no depth step and becomes 727, while 727.3 would stay as it is.
    EXPECT_EQ(previous, snapInternalLevel(map.points.front().internal));
    for (int label = LABEL_ELO_MIN + 1; label <= LABEL_ELO_MAX; ++label) {
      const double internal = internalEloOf(map, label);
      ASSERT_GE(internal, previous) << label;
      previous = internal;
    }
    EXPECT_EQ(previous, snapInternalLevel(map.points.back().internal));
  }
}

class EloLabelTest : public ::testing::Test {
 protected:
  // The label map is process-wide as well. If it stayed set, a later test that applies a label
  // would get a shifted level.
  void TearDown() override {
    setLabelMap({});
    reset_weights();
    fullStrength();
  }
};

// An id with "v" carries a label, which goes through the map, while one with "i" names the
// internal level and bypasses it. With the map below, v1400 plays at 1000 but i450 stays at 450.
// An "i" id that is malformed, above 3000 or without a style is not direct and falls back to 2800.
TEST_F(EloLabelTest, LabelsAndBotIdsReachTheirInternalLevel) {
  const struct {
    const char* id;
    int direct;      // level named directly, -1 when the id carries a label
    int shown;       // the Elo its lines show
    int withoutMap;  // level played without a calibration map
    int withMap;     // level played with the map below
  } cases[] = {
      {"v1400-normal", -1, 1400, 1400, 1000},
      {"v700-fire", -1, 700, 700, 200},
      {"v2800-stone", -1, 2800, 2800, 2800},
      {"v650-fire", -1, 2800, 2800, 2800},  // a label outside the levels falls back to 2800
      {"i0-normal", 0, 0, 0, 0},
      {"i450-thunder", 450, 450, 450, 450},
      {"i2800-fortress", 2800, 2800, 2800, 2800},
      {"i2801-normal", 2801, 2801, 2801, 2801},
      {"i3000-normal", 3000, 3000, 3000, 3000},
      {"i3001-normal", -1, 2800, 2800, 2800},
      {"i-normal", -1, 2800, 2800, 2800},
      {"i45x-normal", -1, 2800, 2800, 2800},
      {"i00450-normal", -1, 2800, 2800, 2800},
      {"I450-normal", -1, 2800, 2800, 2800},
      {"i450", -1, 2800, 2800, 2800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(directInternalElo(c.id), c.direct);
    EXPECT_EQ(shownEloOfBot(c.id), c.shown);
    setLabelMap({});
    EXPECT_EQ(internalEloOfBot(c.id), c.withoutMap);
    // Without a map a label is its own level, so only direct ids get a note.
    EXPECT_EQ(botLevelNote(c.id), c.direct >= 0 ? " internal " + std::to_string(c.direct) : "");
    setLabelMap(mapOf({{700, 200}, {1400, 1000}, {2000, 2800}}));
    EXPECT_EQ(internalEloOfBot(c.id), c.withMap);
    // Labels past the map's last row, 2000, play its level and say what it measured.
    const bool beyond = c.direct < 0 && c.shown > 2000;
    // For v2800-stone this gives " internal 2800 plays about 2000". A direct id such as
    // i2801-normal gets no such ending, because it does not claim a label.
    EXPECT_EQ(botLevelNote(c.id),
              " internal " + std::to_string(c.withMap) + (beyond ? " plays about 2000" : ""));
  }
}

TEST_F(EloLabelTest, LevelsAtADepthStepMixTheTwoDepths) {
  // Depth 2 up to level 727, depth 3 from 728, depth 10 up to 1467, 11 from 1468.
  ASSERT_EQ(eloLevel(727).maxDepth, 2);
  // The expected values below depend on the depth changing exactly between 727 and 728. If the
  // profile moves that step, the test stops here instead of failing in many confusing places.
  ASSERT_EQ(eloLevel(728).maxDepth, 3);
  // A fraction survives only between two whole levels of different depth, and then with two
  // decimals, so 727.456 becomes 727.46. Elsewhere the level is rounded to a whole number, with
  // halves going up: 735.5 becomes 736.
  const struct {
    double level, snapped;
    const char* text;
  } cases[] = {
      {727.4, 727.4, "727.4"},   {727.456, 727.46, "727.46"}, {727, 727, "727"},
      {735.4, 735, "735"},       {735.5, 736, "736"},         {1467.25, 1467.25, "1467.25"},
      {1150.3, 1150, "1150"},    {0.2, 0, "0"},               {2800, 2800, "2800"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(snapInternalLevel(c.level), c.snapped);
    EXPECT_EQ(internalLevelText(snapInternalLevel(c.level)), c.text);
  }
  // Levels in ids follow the same format as in the calibration file: up to two decimals, and a dot
  // needs digits after it. The value is snapped as well, so i735.4 plays at 735.
  EXPECT_EQ(directInternalElo("i727.4-normal"), 727.4);
  EXPECT_EQ(directInternalElo("i735.4-normal"), 735);
  EXPECT_EQ(directInternalElo("i727.456-normal"), -1);
  EXPECT_EQ(directInternalElo("i727.-normal"), -1);
  EXPECT_EQ(botLevelNote("i727.4-normal"), " internal 727.4");
  // The shown Elo is a whole number, so the fraction appears only in the note.
  EXPECT_EQ(shownEloOfBot("i727.4-normal"), 727);

  // The fraction is the share of positions searched at the greater depth: 0.4 becomes 400 per
  // thousand at depth 3, and the rest use depth 2. The node limit is that of the whole level
  // below, 727.
  applyElo(727.4);
  EXPECT_EQ(strengthLimits().maxDepth, 2);
  EXPECT_EQ(strengthLimits().nodeLimit, uint64_t(eloLevel(727).nodeLimit));
  EXPECT_EQ(strengthLimits().deeperDepth, 3);
  EXPECT_EQ(strengthLimits().deeperPermille, 400);
  EXPECT_EQ(appliedDepthText(), "2 (3 on 40% of positions)");
  for (double whole : {727.0, 735.5}) {  // no step inside: nothing mixed
    applyElo(whole);
    EXPECT_EQ(strengthLimits().deeperPermille, 0) << whole;
    EXPECT_EQ(appliedDepthText(), std::to_string(eloLevel(int(whole)).maxDepth)) << whole;
  }
}

TEST_F(EloLabelTest, ApplyingALabelAppliesItsInternalLevel) {
  setLabelMap(mapOf({{700, 0}, {1500, 800}}));
  EXPECT_TRUE(labelMapLoaded());
  // Label 1100 is halfway between 700 and 1500, so it gets the level halfway between 0 and 800.
  // The return value is the internal level and not the label.
  EXPECT_EQ(applyEloLabel(1100), 400);
  EXPECT_EQ(strengthLimits().nodeLimit, uint64_t(eloLevel(400).nodeLimit));
  EXPECT_EQ(internalLevelNote(400), " internal 400");

  setLabelMap({});
  EXPECT_FALSE(labelMapLoaded());
  EXPECT_EQ(applyEloLabel(1100), 1100);
  EXPECT_EQ(strengthLimits().nodeLimit, uint64_t(eloLevel(1100).nodeLimit));
  // The note depends on a map being loaded, since without one the label and the level are the same
  // number.
  EXPECT_EQ(internalLevelNote(1100), "");
}

// The banner shows the label and the level actually played, and for a direct id both are 450. It
// is written before the opponent is started successfully, so a run that fails still says which
// level was meant.
TEST_F(EloLabelTest, MatchPlaysItsBotAtTheMappedLevelAndSaysWhich) {
  setLabelMap(mapOf({{700, 200}, {1400, 1000}, {2000, 2800}}));
  const struct {
    const char* bot;
    int internal;
    const char* banner;
  } cases[] = {
      {"v1400-stone", 1000, "   us      : v1400-stone  (style 'Stone', Elo profile 1400) internal 1000\n"},
      {"i450-normal", 450, "   us      : i450-normal  (style 'Normal', Elo profile 450) internal 450\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bot);
    MatchConfig config;
    config.opponentPath = "/nonexistent/opponent";  // the match ends at the handshake
    config.botId = c.bot;
    std::ostringstream out;
    // The result 4 is what a failed handshake returns. The short timeouts keep the test from
    // waiting for an opponent that does not exist.
    EXPECT_EQ(run_match(config, out, fastTimeouts()), 4);
    EXPECT_NE(out.str().find(c.banner), std::string::npos) << out.str();
    // The limits are read after the match has ended, so this relies on run_match() leaving the
    // bot's level applied even when it fails.
    EXPECT_EQ(strengthLimits().nodeLimit, uint64_t(eloLevel(c.internal).nodeLimit));
  }
}

}  // namespace

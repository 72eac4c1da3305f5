// Elo labels through the real binary: with a calibration map installed beside the engine a
// label plays the internal level the map gives it and the lines say so; a broken map is
// reported once and ignored; i<level> bot ids play an internal level directly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine_process.h"

namespace fs = std::filesystem;

namespace {

const fs::path FIXTURE = fs::path(__FILE__).parent_path().parent_path() / "fixtures" /
                         "calibration.txt";

// The engine copied into a fresh directory beside a copy of the build's data files, with the
// given calibration file (none when empty), as an installation would hold them.
struct Installation {
  fs::path dir, engine;
  explicit Installation(const std::string& calibration) {
    dir = fs::temp_directory_path() / ("talvek_labels_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(fs::path(TALVEK_BINARY).parent_path() / "data", dir / "data",
             fs::copy_options::recursive);
    fs::remove(dir / "data" / "calibration.txt");
    if (!calibration.empty()) std::ofstream(dir / "data" / "calibration.txt") << calibration;
    engine = dir / "talvek";
    fs::copy_file(TALVEK_BINARY, engine);
  }
  ~Installation() { fs::remove_all(dir); }
  ProcessResult run(const std::vector<std::string>& args, const std::string& input) const {
    return runProgram(engine.string(), args, input, 60000, "/", {"TALVEK_DATA"});
  }
};

std::string fixtureText() {
  std::ifstream in(FIXTURE);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The part of a line after the marker (the handicap fields of an elo or applied line).
std::string after(const std::string& line, const std::string& marker) {
  const size_t at = line.find(marker);
  return at == std::string::npos ? "<no " + marker + " in: " + line + ">"
                                 : line.substr(at + marker.size());
}

const char* LIMIT_ON = "setoption name UCI_LimitStrength value true\n";

TEST(EloLabels, CalibratedLabelsPlayTheInternalLevelTheMapGives) {
  const Installation calibrated(fixtureText());
  // The fixture maps 700 -> 0, 1400 -> 1000, 2000 -> 2800: 1200 lies at 714.
  const std::vector<std::string> mapped = splitLines(
      calibrated
          .run({}, std::string(LIMIT_ON) +
                       "setoption name UCI_Elo value 1400\nsetoption name Bot value v1200-fire\n"
                       "setoption name Bot value i500-normal\n")
          .output);
  // The same internal levels asked for directly from an engine without a map.
  const std::vector<std::string> direct = splitLines(
      runEngine({}, std::string(LIMIT_ON) +
                        "setoption name UCI_Elo value 1000\nsetoption name Bot value i714-fire\n"
                        "setoption name Bot value i500-normal\n")
          .output);
  ASSERT_EQ(mapped.size(), 6u);
  ASSERT_EQ(direct.size(), 6u);
  // 2800 lies beyond the map's last label, 2000: it plays the strongest level, measured at 2000.
  EXPECT_EQ(mapped[0], "info string strength limited to 2800 elo internal 2800 plays about 2000 "
                       "at 60+0.6 on one core");
  EXPECT_EQ(direct[0], "info string strength limited to 2800 elo");

  EXPECT_TRUE(startsWith(mapped[1], "info string elo 1400 -> depth ")) << mapped[1];
  EXPECT_EQ(after(mapped[1], "->"), after(direct[1], "->") + " internal 1000");

  EXPECT_EQ(mapped[2], "info string bot v1200-fire elo 1200 style fire name \"Falke 1200\" "
                       "internal 714");
  EXPECT_EQ(direct[2], "info string bot i714-fire elo 714 style fire name \"i714-fire\" "
                       "internal 714");
  EXPECT_EQ(mapped[3], direct[3]);  // the applied handicap

  // An internal id bypasses the map: both engines play and show the same level.
  EXPECT_EQ(mapped[4], "info string bot i500-normal elo 500 style normal name \"i500-normal\" "
                       "internal 500");
  EXPECT_EQ(mapped[4], direct[4]);
  EXPECT_EQ(mapped[5], direct[5]);
}

TEST(EloLabels, LabelsBeyondTheStrongestMeasuredLevelSaySo) {
  const Installation calibrated(fixtureText());
  const std::string beyond = " plays about 2000 at 60+0.6 on one core";
  const std::vector<std::string> lines = splitLines(
      calibrated.run({}, std::string(LIMIT_ON) + "setoption name UCI_Elo value 2000\n"
                                                 "setoption name UCI_Elo value 2001\n"
                                                 "setoption name Bot value v2400-thunder\nlistbots\n")
          .output);
  ASSERT_GT(lines.size(), 5u);
  EXPECT_FALSE(lines[1].ends_with(beyond)) << lines[1];
  EXPECT_TRUE(lines[2].ends_with(" internal 2800" + beyond)) << lines[2];
  EXPECT_TRUE(startsWith(lines[3], "info string bot v2400-thunder elo 2400 ")) << lines[3];
  EXPECT_TRUE(lines[3].ends_with(" internal 2800" + beyond)) << lines[3];
  // The listing after the applied line: "info string bot <id> <elo> <style> ...".
  int listed = 0, listedBeyond = 0;
  for (size_t i = 5; i < lines.size(); ++i) {
    if (!startsWith(lines[i], "info string bot ")) continue;
    ++listed;
    const size_t idEnd = lines[i].find(' ', 16);
    const int elo = std::stoi(lines[i].substr(idEnd + 1));
    EXPECT_EQ(lines[i].ends_with(beyond), elo > 2000) << lines[i];
    listedBeyond += lines[i].ends_with(beyond);
  }
  EXPECT_EQ(listed, 215);
  EXPECT_EQ(listedBeyond, 5 * 16) << "2050 .. 2800 in each of the five styles";
  // Without a map no line claims a measurement.
  EXPECT_EQ(runEngine({"--list-bots"}, "").output.find(" plays about "), std::string::npos);
}

TEST(EloLabels, AMapIsReadOnlyFromTheDataDirectoryInForce) {
  const Installation calibrated(fixtureText());
  const fs::path otherData = calibrated.dir / "other-data";
  fs::copy(calibrated.dir / "data", otherData, fs::copy_options::recursive);
  fs::remove(otherData / "calibration.txt");
  const std::string input = "setoption name Bot value v1200-fire\n";
  const std::string botLine = "info string bot v1200-fire elo 1200 style fire name \"Falke 1200\"";
  const std::vector<std::string> mapped = splitLines(calibrated.run({}, input).output);
  ASSERT_FALSE(mapped.empty());
  EXPECT_EQ(mapped[0], botLine + " internal 714");
  // $TALVEK_DATA names data without a map: the map beside the engine is not borrowed.
  const std::vector<std::string> other =
      splitLines(runProgram(calibrated.engine.string(), {}, input, 60000, "/",
                            {"TALVEK_DATA=" + otherData.string()})
                     .output);
  ASSERT_FALSE(other.empty());
  EXPECT_EQ(other[0], botLine);
}

TEST(EloLabels, SelfPlayPlaysTheMappedLevelAndSaysWhich) {
  const Installation calibrated(fixtureText());
  const ProcessResult selfplay =
      calibrated.run({"--selfplay", "v1400-normal", "i0-fire", "4", "3", ""}, "");
  EXPECT_EQ(selfplay.exitStatus, 0);
  const std::vector<std::string> lines = splitLines(selfplay.output);
  ASSERT_GT(lines.size(), 8u) << selfplay.output;
  EXPECT_EQ(lines[1], "Bot weiss  : v1400-normal  (Normal, level 3) internal 1000");
  EXPECT_EQ(lines[2], "Bot schwarz: i0-fire  (Fire, level 4) internal 0");
  EXPECT_TRUE(startsWith(lines[8], "2. b ")) << "four plies played:\n" << selfplay.output;
}

TEST(EloLabels, BrokenMapIsReportedOnceAndLabelsStayInternalLevels) {
  const struct {
    std::string file, error;
  } cases[] = {
      {"# header\n700 0\n600 100\n", "line 3: label 600 does not follow 700 in increasing order"},
      {"# header only\n", "line 2: no rows (expected lines: label internal)"},
      {"700 zero\n",
       "line 1: internal level 'zero' is not a number of at most four digits and two decimals"},
  };
  const std::string input = std::string(LIMIT_ON) + "setoption name UCI_Elo value 1400\n";
  const std::string plain = runEngine({}, input).output;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Installation broken(c.file);
    const std::string report = "info string calibration error: " +
                               (broken.dir / "data" / "calibration.txt").string() + " " + c.error +
                               " (Elo labels are used as internal levels)\n";
    const ProcessResult uci = broken.run({}, input);
    EXPECT_EQ(uci.exitStatus, 0);
    EXPECT_EQ(uci.output, report + plain);
    const ProcessResult tool = broken.run({"--selfplay", "v1400-normal", "v700-fire", "0"}, "");
    EXPECT_EQ(tool.exitStatus, 0);
    EXPECT_TRUE(startsWith(tool.output, report + "mode       : built-in self play")) << tool.output;
  }
}

// The deepest "info depth" of each search, for a bot asked to search the first plies of a
// fixed game one position at a time.
std::vector<int> deepestPerSearch(const std::string& bot) {
  const std::vector<std::string> game = {"e2e4", "c7c5", "g1f3", "d7d6", "d2d4", "c5d4",
                                         "f3d4", "g8f6", "b1c3", "a7a6", "c1e3", "e7e5",
                                         "d4b3", "c8e6", "f2f3", "f8e7", "d1d2", "e8g8"};
  EngineSession engine;
  engine.send("setoption name Bot value " + bot);
  std::string moves;
  std::vector<int> deepest;
  for (const std::string& move : game) {
    moves += " " + move;
    engine.send("position startpos moves" + moves);
    engine.send("go nodes 1000000");  // a node budget that lets the depth limit end the search
    int depth = 0;
    for (const std::string& line : engine.readUntil("bestmove"))
      if (startsWith(line, "info depth ")) depth = std::max(depth, std::stoi(line.substr(11)));
    deepest.push_back(depth);
  }
  engine.finish();
  return deepest;
}

TEST(EloLabels, ALevelInsideTheDepthStepSearchesBothDepths) {
  // Depth 2 up to internal level 727, depth 3 from 728; 727.5 takes depth 3 on about half of
  // the positions, chosen by the position, so the same position always gets the same depth.
  const std::vector<int> below = deepestPerSearch("i727-normal");
  const std::vector<int> mixed = deepestPerSearch("i727.5-normal");
  ASSERT_EQ(below.size(), 18u);
  ASSERT_EQ(mixed.size(), 18u);
  EXPECT_EQ(std::count(below.begin(), below.end(), 3), 0);
  const long deeper = std::count(mixed.begin(), mixed.end(), 3);
  EXPECT_GE(deeper, 3) << "some positions are searched one ply deeper";
  EXPECT_LE(deeper, 15) << "and some are not";
  EXPECT_EQ(deepestPerSearch("i727.5-normal"), mixed);
}

TEST(EloLabels, InternalIdsReachBelowTheWeakestLabel) {
  const ProcessResult r = runEngine({"--bot", "i0-normal"}, "");
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.output,
            "info string bot i0-normal elo 0 style normal name \"i0-normal\" internal 0\n"
            "info string applied: 0 style weights, depth 1, nodes 315, eval noise 70 cp, move "
            "noise 49 cp, blunder 15.9%\n");
  // Not catalog bots: the listing is unchanged.
  EXPECT_EQ(runEngine({"--list-bots"}, "").output.find(" i0-"), std::string::npos);
}

}  // namespace

namespace {

// The tracker's calibration constants sit in the same data directory.
TEST(TrackerCalibrationFile, ABrokenFileIsReportedOnceAndTheBuiltInConstantsServe) {
  const Installation installed("");
  const fs::path file = installed.dir / "data" / "tracker_calibration.txt";
  ASSERT_TRUE(fs::exists(file)) << "the build's data carry the fitted constants";
  const std::string input =
      "setoption name LivePerformance value true\nposition startpos moves e2e4\ngo movetime 300\n"
      "position startpos moves e2e4\nperformance\n";  // "position" waits for the search
  const ProcessResult good = installed.run({}, input);
  EXPECT_EQ(good.exitStatus, 0);
  EXPECT_EQ(good.output.find("tracker calibration error"), std::string::npos) << good.output;

  std::ofstream(file) << "# broken\npopulation_mean 1500\npopulation_sigma fast\n";
  const ProcessResult broken = installed.run({}, input);
  EXPECT_EQ(broken.exitStatus, 0);
  EXPECT_TRUE(startsWith(broken.output, "info string tracker calibration error: " + file.string() +
                                            " line 3: population_sigma 'fast' is not a number (built-in "
                                            "constants are used)\n"))
      << broken.output;
  EXPECT_EQ(broken.output.find("calibration error", 40), std::string::npos) << "reported once";
  // The engine plays on and the tracker still rates White's move.
  EXPECT_NE(broken.output.find("bestmove "), std::string::npos);
  EXPECT_NE(broken.output.find("white_estimate_moves 1"), std::string::npos) << broken.output;
}

}  // namespace

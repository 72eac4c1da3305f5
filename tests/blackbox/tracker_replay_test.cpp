// "--tracker-replay": logged games rated move by move, the same values on every run, bad lines
// named and usage errors refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"

namespace fs = std::filesystem;

namespace {

// One short game with a two-ply book, a line that is no game, and a game with an illegal move.
const char* const GAMES =
    "{\"white\":\"wa\",\"black\":\"bb\",\"a\":\"wa\",\"b\":\"bb\",\"clock\":\"60+0.6\",\"game\":0,"
    "\"opening\":0,\"result\":\"1-0\",\"reason\":\"checkmate\",\"plies\":7,"
    "\"moves\":\"e2e4 e7e5 f1c4 b8c6 d1h5 g8f6 h5f7\",\"book\":2}\n"
    "not a game\n"
    "\n"
    "{\"white\":\"wa\",\"black\":\"bb\",\"a\":\"wa\",\"b\":\"bb\",\"clock\":\"60+0.6\",\"game\":1,"
    "\"opening\":0,\"result\":\"0-1\",\"reason\":\"resignation\",\"plies\":3,"
    "\"moves\":\"e2e4 e7e5 e1e3\"}\n";

struct GamesFile {
  fs::path path = fs::temp_directory_path() / ("talvek-replay-" + std::to_string(getpid()) + ".jsonl");
  GamesFile() { std::ofstream(path) << GAMES; }
  ~GamesFile() { fs::remove(path); }
};

}  // namespace

TEST(TrackerReplay, RatesEveryMoveAfterTheBookTheSameWayEachRun) {
  const GamesFile games;
  const ProcessResult first = runEngine({"--tracker-replay", games.path.string(), "3"}, "");
  ASSERT_EQ(first.exitStatus, 0) << first.output;
  const std::vector<std::string> lines = splitLines(first.output);
  ASSERT_EQ(lines.size(), 1u + 5u + 1u + 1u) << first.output;
  EXPECT_EQ(lines[0], "# game mover side ply best played value (tracker searches to depth 3)");
  const char* const movers[] = {"wa w 3", "bb b 4", "wa w 5", "bb b 6", "wa w 7"};
  for (int i = 0; i < 5; ++i) {
    const std::string& line = lines[size_t(1 + i)];
    EXPECT_TRUE(startsWith(line, std::string("g1 ") + movers[i] + " ")) << line;
    std::istringstream words(line.substr(line.find(movers[i]) + 7));
    int best = 0, played = 0;
    double value = -1;
    ASSERT_TRUE(words >> best >> played >> value) << line;
    EXPECT_GE(best, played) << line;
    EXPECT_GE(value, 0) << line;
    EXPECT_LE(value, 100) << line;
  }
  // 3...Nf6?? walks into mate: by far the worst move, and the mate itself is perfect.
  EXPECT_GT(std::stod(lines[4].substr(lines[4].rfind(' '))), 80) << lines[4];
  EXPECT_TRUE(lines[5].ends_with(" 0.0000")) << lines[5];
  // Game ids are line numbers; a game with an illegal move gets no values at all.
  EXPECT_EQ(lines[6], "# skipped g2: not a game log line");
  EXPECT_EQ(lines[7], "# skipped g4: illegal move e1e3 at ply 3");

  const ProcessResult again = runEngine({"--tracker-replay", games.path.string(), "3"}, "");
  EXPECT_EQ(again.output, first.output);
}

TEST(TrackerReplay, RefusesBadArguments) {
  const GamesFile games;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--tracker-replay"},
        {"--tracker-replay", games.path.string(), "0"},
        {"--tracker-replay", games.path.string(), "21"},
        {"--tracker-replay", games.path.string(), "3", "extra"}}) {
    const ProcessResult r = runEngine(args, "");
    EXPECT_EQ(r.exitStatus, 2) << args.size();
    EXPECT_TRUE(startsWith(r.output, "usage: talvek --tracker-replay")) << r.output;
  }
  const ProcessResult missing = runEngine({"--tracker-replay", "/no/such/games.jsonl"}, "");
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.output, "cannot read /no/such/games.jsonl\n");
}

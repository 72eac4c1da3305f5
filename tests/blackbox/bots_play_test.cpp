// A bot plays as itself: its Elo level bounds the depth and nodes of every search.
#include <gtest/gtest.h>

#include <sstream>

#include "engine_process.h"

namespace {

// An Italian-game position past the opening moves, so every move comes from the search.
const char* POSITION =
    "position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 10";

struct SearchSummary {
  int deepest = 0;
  long long mostNodes = 0;
  int infoLines = 0;
  std::string bestmove;
};

SearchSummary summarize(const std::vector<std::string>& lines) {
  SearchSummary summary;
  for (const std::string& line : lines) {
    std::istringstream words(line);
    std::string word, first;
    words >> first;
    if (first == "bestmove") words >> summary.bestmove;
    if (!startsWith(line, "info depth ")) continue;
    ++summary.infoLines;
    while (words >> word) {
      if (word == "depth") {
        int depth = 0;
        words >> depth;
        summary.deepest = std::max(summary.deepest, depth);
      } else if (word == "nodes") {
        long long nodes = 0;
        words >> nodes;
        summary.mostNodes = std::max(summary.mostNodes, nodes);
      }
    }
  }
  return summary;
}

SearchSummary searchAs(const std::string& bot, const std::string& go) {
  EngineSession engine;
  engine.send("setoption name Threads value 1");
  engine.send("setoption name Bot value " + bot);
  engine.send(POSITION);
  engine.send(go);
  const std::vector<std::string> lines = engine.readUntil("bestmove", 60000);
  engine.send("quit");
  EXPECT_EQ(engine.finish(), 0);
  return summarize(lines);
}

TEST(BotsPlay, EloLevelBoundsDepthAndNodes) {
  // Nodes reach the shared counter in batches of 256, so a search may pass its limit by one.
  const long long BATCH = 256;
  const struct {
    const char* bot;
    int maxDepth;
    long long nodeLimit;
  } cases[] = {
      {"v700-fortress", 2, 5000},
      {"v1200-stier", 8, 36025},
      {"i0-thunder", 1, 315},  // an internal level below the weakest label
  };
  for (const auto& c : cases) {
    // Asked for far more than the level allows.
    const SearchSummary summary = searchAs(c.bot, "go depth 10");
    SCOPED_TRACE(c.bot);
    EXPECT_FALSE(summary.bestmove.empty());
    EXPECT_NE(summary.bestmove, "0000");
    EXPECT_GE(summary.infoLines, 1);
    EXPECT_GE(summary.deepest, 1);
    EXPECT_LE(summary.deepest, c.maxDepth);
    EXPECT_LE(summary.mostNodes, c.nodeLimit + BATCH);
  }
}

TEST(BotsPlay, StrongestBotSearchesNearlyUnbounded) {
  const SearchSummary weakest = searchAs("v700-fortress", "go depth 8");
  const SearchSummary strongest = searchAs("v2800-normal", "go depth 8");
  EXPECT_EQ(strongest.deepest, 8);
  EXPECT_GT(strongest.mostNodes, 5000 + 256);
  EXPECT_LT(weakest.deepest, strongest.deepest);
}

}  // namespace

// The live performance tracker through UCI: the "performance" line, what "position" queues,
// the tracker phase of "go", "performance prepare" and a whole game rated for both sides.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

// Each test drives its own engine process and reads fields from its "performance" reply. The
// fixture turns the tracker on first and ends with "quit" and an exit status check, so a crash
// late in a test also fails it. The two helpers send a command and read up to its reply, which
// keeps commands and answers in step: a search is over before the next "performance" asks for its
// effect. GAME20 holds 20 plies, and the skipped counts below are worked out from that number.
const std::string GAME20 =
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 h2h3 "
    "c6a5 b3c2 c7c5";

// GoogleTest builds a new fixture object for each test, so no queue, sample or revision carries
// over from one test to the next.
class Performance : public ::testing::Test {
 protected:
  void SetUp() override { engine.send("setoption name LivePerformance value true"); }
  void TearDown() override {
    engine.send("quit");
    EXPECT_EQ(engine.finish(), 0);
  }
  // Calling back() on an empty vector is undefined, so an empty read becomes an empty string and
  // the caller's comparison fails instead.
  std::string performance() {
    engine.send("performance");
    const std::vector<std::string> lines = engine.readUntil("info string performance", 20000);
    return lines.empty() ? "" : lines.back();
  }
  // Blocks until the engine has printed its move, so a following performance() sees the state the
  // finished search left behind. The result is the word after "bestmove", which is "0000" when
  // there is no move to play.
  std::string search(const std::string& go) {
    engine.send(go);
    const std::vector<std::string> lines = engine.readUntil("bestmove", 60000);
    return lines.empty() ? "" : field(lines.back(), "bestmove");
  }

  EngineSession engine;
};

TEST_F(Performance, FreshAndDisabledLines) {
  const std::string fresh = performance();
  const std::string fixedPart =
      "info string performance white >2800 black >2800 window 3 active true white_samples 0 "
      "black_samples 0 white_ply 0 black_ply 0 pending 0 revision 1 skipped 0 "
      "white_lossguard false black_lossguard false status initial white_estimate none "
      "white_low none white_high none white_firm false white_estimate_moves 0 "
      "black_estimate none black_low none black_high none black_firm false "
      "black_estimate_moves 0 white_balance 0 black_balance 0 white_balance_spread 0 "
      "black_balance_spread 0 white_sigma none white_informative false black_sigma none "
      "black_informative false population_mean ";
  EXPECT_EQ(fresh.substr(0, fixedPart.size()), fixedPart);
  // The population the estimate was calibrated on ends the line, as the calibration gives it.
  std::istringstream population(fresh.substr(fixedPart.size()));
  int mean = 0, sigma = 0;
  double z = 0;
  std::string sigmaName, zName, rest;
  population >> mean >> sigmaName >> sigma >> zName >> z;
  EXPECT_TRUE(population && !(population >> rest)) << fresh;
  EXPECT_EQ(sigmaName, "population_sigma");
  EXPECT_EQ(zName, "range_z");
  EXPECT_TRUE(mean > 100 && mean < 3400 && sigma > 0 && z > 0) << fresh;
  engine.send("setoption name LivePerformance value false");
  const std::string off = performance();
  EXPECT_EQ(field(off, "active"), "false");
  EXPECT_EQ(field(off, "status"), "disabled");
  // While disabled, "performance prepare" only prints the line.
  engine.send("performance prepare");
  engine.send("isready");
  const std::vector<std::string> lines = engine.readUntil("readyok");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(field(lines[0], "status"), "disabled");
}

TEST_F(Performance, PositionQueuesTheLastSixPlies) {
  engine.send("position startpos moves " + GAME20);
  const std::string line = performance();
  // A window of 3 moves for each side is 6 plies, so of the 20 plies the first 20 - 6 = 14 are
  // skipped.
  EXPECT_EQ(field(line, "pending"), "6");
  EXPECT_EQ(field(line, "skipped"), "14");
  EXPECT_EQ(field(line, "status"), "pending");
  const std::string revision = field(line, "revision");

  // Sending the same move list again must not count as a change. One more ply raises the revision
  // by exactly 1, and the skipped count becomes 21 - 6 = 15 while the window slides along.
  engine.send("position startpos moves " + GAME20);
  EXPECT_EQ(field(performance(), "revision"), revision);
  engine.send("position startpos moves " + GAME20 + " d2d4");
  const std::string longer = performance();
  EXPECT_EQ(field(longer, "revision"), std::to_string(std::stoull(revision) + 1));
  EXPECT_EQ(field(longer, "skipped"), "15");
}

TEST_F(Performance, GoRatesWithinATenthOfItsMoveTime) {
  engine.send("position startpos moves e2e4 e7e5 g1f3");
  search("go movetime 50");  // a 5 ms budget: nothing is rated
  EXPECT_EQ(field(performance(), "pending"), "3");
  // A tenth of 1000 ms is 100 ms. How many of the three plies that covers depends on the machine,
  // so the checks are bounds: at least one ply has left the queue and at least one rated move is
  // White's.
  search("go movetime 1000");
  const std::string line = performance();
  EXPECT_LT(std::stoi(field(line, "pending")), 3);
  EXPECT_GE(std::stoi(field(line, "white_samples")), 1);

  // Taking back a rated move starts over.
  engine.send("position startpos");
  const std::string fresh = performance();
  EXPECT_EQ(field(fresh, "white_samples"), "0");
  EXPECT_EQ(field(fresh, "status"), "initial");
}

TEST_F(Performance, PrepareFillsTheCacheWithoutABestMove) {
  // Black's only move is Kg8, so the prepared candidates certainly hold the reply.
  const std::string fen = "position fen 7k/R7/8/8/8/8/8/4K3 b - - 0 1";
  engine.send(fen);
  engine.send("performance prepare");
  const std::vector<std::string> lines = engine.readUntil("info string performance prepared depth");
  ASSERT_FALSE(lines.empty());
  EXPECT_GE(std::stoi(field(lines.back(), "depth")), 1);
  // This loop covers the output up to the "prepared" line. The "isready" round trip after it
  // catches a "bestmove" that would arrive later.
  for (const std::string& line : lines) EXPECT_FALSE(startsWith(line, "bestmove")) << line;
  engine.send("isready");
  for (const std::string& line : engine.readUntil("readyok"))
    EXPECT_FALSE(startsWith(line, "bestmove")) << line;

  // The smallest budget that runs the phase: the reply is among the prepared candidates.
  engine.send(fen + " moves h8g8");
  search("go wtime 800 btime 800");
  const std::string line = performance();
  // Black has made one move since the FEN, so one sample means that this reply was rated within
  // the small budget.
  EXPECT_EQ(field(line, "black_samples"), "1") << line;
  EXPECT_EQ(field(line, "status"), "ready");
}

TEST_F(Performance, AWholeGameIsRatedForBothSides) {
  std::string moves;
  for (int ply = 0; ply < 16; ++ply) {
    engine.send("position startpos" + (moves.empty() ? "" : " moves" + moves));
    const std::string best = search("go movetime 150");
    ASSERT_FALSE(best.empty());
    if (best == "0000") break;
    moves += " " + best;
  }
  engine.send("position startpos moves" + moves);
  search("go movetime 1000");
  const std::string line = performance();
  EXPECT_EQ(field(line, "status"), "ready") << line;
  EXPECT_GE(std::stoi(field(line, "white_samples")), 3) << line;
  EXPECT_GE(std::stoi(field(line, "black_samples")), 3) << line;
  EXPECT_EQ(field(line, "pending"), "0");
  // Full-strength moves against full-strength analysis: both sides rate well above the floor.
  for (const char* side : {"white", "black"}) {
    const std::string elo = field(line, side);
    EXPECT_TRUE(elo == ">2800" || std::stoi(elo) >= 1500) << line;
    // The whole-game estimate's spread: within the population's, its range that many sigmas
    // wide, and informative exactly when narrower than the population.
    const std::string prefix = side;
    const int sigma = std::stoi(field(line, prefix + "_sigma"));
    const int population = std::stoi(field(line, "population_sigma"));
    EXPECT_TRUE(sigma > 0 && sigma <= population) << line;
    EXPECT_EQ(field(line, prefix + "_informative"), sigma < population ? "true" : "false");
    const int low = std::stoi(field(line, prefix + "_low"));
    const int high = std::stoi(field(line, prefix + "_high"));
    EXPECT_NEAR(high - low, 2 * std::stod(field(line, "range_z")) * sigma, 3) << line;
  }
}

}  // namespace

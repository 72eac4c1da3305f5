// Pondering over UCI: "go ponder" thinks without a clock until "ponderhit" (the clock of the
// "go" applies from then on, counted from the "go") or "stop"; "bestmove ... ponder" names the
// expected reply; Adaptive keeps its game through ponder hits and misses.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "uci_session_test.h"

namespace {

using Clock = std::chrono::steady_clock;

// White to move at move 10 in a quiet position, where no early-move rule cuts a search short.
const std::string MIDDLEGAME =
    "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 "
    "d7d6 c2c3 e8g8 h2h3 c6a5";

int64_t msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class Ponder : public UciSessionTest {
 protected:
  void SetUp() override { reply("setoption name Ponder value true"); }

  // Sets up the position and starts the search (legalAfter sets positions of its own).
  void goFrom(const std::string& position, const std::string& go) {
    engine.send(position);
    engine.send(go);
  }
  // Whether the move is legal in the position the command sets up.
  bool legalAfter(const std::string& position, const std::string& move) {
    return lineStarting(reply(position + ' ' + move), "info string illegal move").empty();
  }
  // A bestmove line with a legal move, and a legal reply where it names one.
  void expectLegalBestmove(const std::string& position, const std::string& line) {
    ASSERT_TRUE(startsWith(line, "bestmove ")) << line;
    const std::string move = field(line, "bestmove");
    EXPECT_TRUE(legalAfter(position, move)) << line;
    const std::string expected = field(line, "ponder");
    if (!expected.empty()) {
      EXPECT_TRUE(legalAfter(position + ' ' + move, expected)) << line;
    }
  }
  // No bestmove within the time: the search goes on, or waits.
  void expectNoBestmoveFor(int ms, const char* what) {
    const std::vector<std::string> lines = engine.readUntil("bestmove", ms);
    EXPECT_TRUE(lines.empty()) << what << ": " << (lines.empty() ? "" : lines.back());
  }
};

TEST_F(Ponder, PonderhitPutsTheClockOfTheGoInForce) {
  // With ten seconds White's budget is about 0.3 s, at most 1.1 s (the hard limit).
  const std::string go = "go ponder wtime 10000 btime 10000";

  // Pondering runs on past the budget; the ponderhit finds it spent and the move comes at once.
  goFrom(MIDDLEGAME, go);
  expectNoBestmoveFor(1800, "pondering past the budget");
  Clock::time_point start = Clock::now();
  engine.send("ponderhit");
  std::vector<std::string> lines = engine.readUntil("bestmove", 10000);
  ASSERT_FALSE(lines.empty());
  EXPECT_LT(msSince(start), 1500) << "the budget counted from the go is long spent";
  expectLegalBestmove(MIDDLEGAME, lines.back());

  // A ponderhit right away: the move comes within the budget counted from the go (generous
  // slack for a loaded machine).
  engine.send(MIDDLEGAME);
  start = Clock::now();
  engine.send(go);
  engine.send("ponderhit");
  lines = engine.readUntil("bestmove", 10000);
  ASSERT_FALSE(lines.empty());
  EXPECT_LT(msSince(start), 1100 + 2000);
  expectLegalBestmove(MIDDLEGAME, lines.back());

  // A ponderhit is no stop: with ten minutes on the clock (a budget of about 20 s) the search
  // goes on after it until its time, or a stop, ends it.
  goFrom(MIDDLEGAME, "go ponder wtime 600000 btime 600000");
  engine.send("ponderhit");
  expectNoBestmoveFor(800, "a ponderhit with a long budget");
  engine.send("stop");
  lines = engine.readUntil("bestmove", 10000);
  ASSERT_FALSE(lines.empty());
  expectLegalBestmove(MIDDLEGAME, lines.back());
}

TEST_F(Ponder, StopEndsAPonderSearchWithALegalMove) {
  goFrom(MIDDLEGAME, "go ponder wtime 10000 btime 10000");
  ASSERT_FALSE(engine.readUntil("info depth 5 ", 20000).empty());
  engine.send("stop");
  const std::vector<std::string> lines = engine.readUntil("bestmove", 10000);
  ASSERT_FALSE(lines.empty());
  expectLegalBestmove(MIDDLEGAME, lines.back());
  // The stop went to that search alone: the engine searches on as usual.
  engine.send(MIDDLEGAME);
  const std::vector<std::string> next = search("go depth 4");
  ASSERT_FALSE(next.empty());
  expectLegalBestmove(MIDDLEGAME, next.back());
}

TEST_F(Ponder, APonderSearchThatEndsByItselfHoldsItsMoveUntilPonderhit) {
  const struct {
    const char* position;
    const char* go;
    const char* bestmove;  // "" for any legal move
  } cases[] = {
      {"position startpos moves e2e4", "go ponder depth 3", ""},
      {"position startpos moves e2e4", "go ponder nodes 2000", ""},
      // A mate found ends the iterations.
      {"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 30", "go ponder wtime 60000 btime 60000",
       "a1a8"},
      // The only legal move ends them after depth 1.
      {"position fen 7k/8/8/8/8/8/6r1/7K w - - 0 1", "go ponder wtime 60000 btime 60000", "h1g2"},
      // No legal move: nothing to search.
      {"position fen 6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1", "go ponder wtime 60000 btime 60000",
       "0000"},
  };
  for (const auto& c : cases) {
    goFrom(c.position, c.go);
    expectNoBestmoveFor(1000, c.go);
    const Clock::time_point start = Clock::now();
    engine.send("ponderhit");
    const std::vector<std::string> lines = engine.readUntil("bestmove", 10000);
    ASSERT_FALSE(lines.empty()) << c.go;
    EXPECT_LT(msSince(start), 2000) << c.go << ": the search had ended";
    if (*c.bestmove) {
      EXPECT_EQ(field(lines.back(), "bestmove"), c.bestmove) << c.position;
    }
    if (std::string(c.bestmove) != "0000") expectLegalBestmove(c.position, lines.back());
  }
}

TEST_F(Ponder, PonderInfiniteWaitsForStopEvenAfterPonderhit) {
  goFrom("position startpos", "go ponder infinite");
  engine.send("ponderhit");
  expectNoBestmoveFor(800, "go ponder infinite after ponderhit");
  engine.send("stop");
  const std::vector<std::string> lines = engine.readUntil("bestmove", 10000);
  ASSERT_FALSE(lines.empty());
  expectLegalBestmove("position startpos", lines.back());
}

TEST_F(Ponder, StopAndPonderhitWithoutAPonderSearchChangeNothing) {
  EXPECT_TRUE(reply("stop").empty());
  EXPECT_TRUE(reply("ponderhit").empty());
  reply(MIDDLEGAME);
  ASSERT_FALSE(search("go depth 3").empty());
  // After the search's bestmove, and after a ponder search already stopped.
  EXPECT_TRUE(reply("ponderhit").empty());
  engine.send("go ponder depth 2");
  engine.send("stop");
  ASSERT_FALSE(engine.readUntil("bestmove", 10000).empty());
  EXPECT_TRUE(reply("ponderhit").empty());
  EXPECT_TRUE(reply("stop").empty());
  // A ponderhit during a search that does not ponder does not end it.
  engine.send("go infinite");
  engine.send("ponderhit");
  expectNoBestmoveFor(500, "go infinite after ponderhit");
  engine.send("stop");
  ASSERT_FALSE(engine.readUntil("bestmove", 10000).empty());
}

TEST_F(Ponder, BestmoveNamesALegalExpectedReplyOnlyWhenPonderIsOn) {
  engine.send(MIDDLEGAME);
  std::vector<std::string> lines = search("go depth 6");
  ASSERT_FALSE(lines.empty());
  ASSERT_FALSE(field(lines.back(), "ponder").empty()) << lines.back();
  expectLegalBestmove(MIDDLEGAME, lines.back());
  // Mate in one: the line ends with the move, and no reply is named.
  const std::string mate = "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 30";
  reply(mate);
  lines = search("go depth 4");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "bestmove a1a8");

  reply("setoption name Ponder value false");
  engine.send(MIDDLEGAME);
  lines = search("go depth 6");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "bestmove " + field(lines.back(), "bestmove")) << "two words";
}

TEST_F(Ponder, AdaptiveKeepsItsGameThroughPonderHitsAndMisses) {
  // Adaptive decides from what it carries from move to move: the player's level steps once a
  // move ("follow"), and each decision adds the player's last reply to its history
  // ("samples"). A ponder search is of a position the game may not reach: a miss must leave
  // both as they were, a hit must count as the move itself.
  ASSERT_EQ(reply("setoption name Adaptive value true").size(), 1u);
  std::string position = "position startpos moves";
  // Black's answers, the first legal one played: enough for ten moves whatever White does.
  const char* const replies[] = {"h7h6", "a7a6", "g7g6", "b7b6", "h6h5", "a6a5", "g6g5", "b6b5",
                                 "c7c6", "d7d6", "e7e6", "f7f6", "g8f6", "b8c6", "g8h6", "b8a6",
                                 "e8f7", "e8d7", "f7e8", "d7e8", "h8g8", "a8b8", "g8h8", "b8a8"};
  const std::string clock = " wtime 20000 btime 20000";
  reply(position);
  std::vector<std::string> lines = search("go" + clock);
  ASSERT_FALSE(lines.empty());
  int samples = std::stoi(field(lineStarting(lines, "info string adaptive "), "samples"));
  // The first legal answer of the list but `not`, from the game's position.
  const auto answerBut = [&](const std::string& notThis) {
    for (const char* candidate : replies)
      if (candidate != notThis && legalAfter(position, candidate)) return std::string(candidate);
    return std::string();
  };
  // Until two hits and two misses: a move Adaptive plays outside its candidates' lines names
  // no reply, and the GUI then has nothing to ponder on. The history holds twelve replies, so
  // ten moves keep every count below its cap.
  int hits = 0, misses = 0;
  for (int move = 1; move <= 10 && (hits < 2 || misses < 2); ++move) {
    const std::string ours = field(lines.back(), "bestmove");
    const std::string expected = field(lines.back(), "ponder");
    position += ' ' + ours;
    std::string kind = "plain move";
    if (expected.empty()) {
      const std::string answer = answerBut("");
      ASSERT_NE(answer, "");
      position += ' ' + answer;
      lines = search("go" + clock);
    } else {
      goFrom(position + ' ' + expected, "go ponder" + clock);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (hits <= misses) {
        // The player answers as expected.
        kind = "ponder hit";
        ++hits;
        position += ' ' + expected;
        engine.send("ponderhit");
        lines = engine.readUntil("bestmove", 30000);
      } else {
        // Another answer; the first legal one leaves the engine in the game's position.
        kind = "ponder miss";
        ++misses;
        engine.send("stop");
        ASSERT_FALSE(engine.readUntil("bestmove", 30000).empty());
        const std::string answer = answerBut(expected);
        ASSERT_NE(answer, "");
        position += ' ' + answer;
        lines = search("go" + clock);
      }
    }
    ASSERT_FALSE(lines.empty());
    const std::string level = lineStarting(lines, "info string player level ");
    EXPECT_EQ(field(level, "rule"), "follow") << "move " << move << ": " << level;
    const std::string decision = lineStarting(lines, "info string adaptive ");
    ASSERT_FALSE(decision.empty()) << "move " << move;
    const int now = std::stoi(field(decision, "samples"));
    EXPECT_EQ(now, samples + 1) << "move " << move << ", a " << kind << ": " << decision;
    samples = now;
  }
  EXPECT_GE(hits, 1) << "the engine named a reply to ponder on too seldom";
  EXPECT_GE(misses, 1) << "the engine named a reply to ponder on too seldom";
}

}  // namespace

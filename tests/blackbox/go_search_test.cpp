// Searches through the UCI protocol, as a GUI runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <sstream>

#include "engine_process.h"

namespace {

// Plays the part of a GUI: sets a position, starts a search and checks the info and bestmove lines
// that come back. The helpers split those lines into words, pick out the variation and run one
// search from start to bestmove in its own process. Tests that care about timing or about commands
// sent during a search drive a session step by step, while those that need commands packed close
// together pipe one long script. The rule behind most checks is that a search answers with exactly
// one bestmove, whatever ends it.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> result;
  std::string w;
  while (in >> w) result.push_back(w);
  return result;
}

// Returns the words after the first "pv", or nothing when the line has none. Whole words are
// compared, so "multipv" earlier in the line does not match.
std::vector<std::string> pvOf(const std::string& line) {
  const auto w = words(line);
  const auto at = std::find(w.begin(), w.end(), "pv");
  return at == w.end() ? std::vector<std::string>{} : std::vector<std::string>(at + 1, w.end());
}

// Runs one search to completion and returns every line up to and including "bestmove".
std::vector<std::string> searchLines(const std::string& setup, const std::string& go,
                                     const std::vector<std::string>& options = {}) {
  EngineSession engine;
  for (const auto& option : options) engine.send(option);
  engine.send(setup);
  engine.send(go);
  // The wait is bounded at 60 seconds, so a search that never ends fails the test instead of
  // blocking it. Callers must be ready for an empty result.
  auto lines = engine.readUntil("bestmove", 60000);
  engine.send("quit");
  // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_EQ(engine.finish(), 0);
  return lines;
}

std::string bestMove(const std::vector<std::string>& lines) {
  // The emptiness check keeps back() off an empty vector, which would be undefined behaviour.
  return lines.empty() ? "" : field(lines.back(), "bestmove");
}

std::vector<std::string> infoDepthLines(const std::vector<std::string>& lines) {
  std::vector<std::string> result;
  for (const auto& line : lines)
    if (startsWith(line, "info depth")) result.push_back(line);
  return result;
}

// "score cp <n>" or "score mate <moves>" of an info line, as the two words after "score".
std::string scoreOf(const std::string& line) {
  const auto w = words(line);
  const auto at = std::find(w.begin(), w.end(), "score");
  return w.end() - at < 3 ? "" : *(at + 1) + " " + *(at + 2);
}

// A GUI reads a mate only as "score mate <moves>", negative for the side being mated; every
// line that is no mate keeps centipawns within the normal range.
void expectScoresInUciForm(const std::vector<std::string>& infos) {
  for (const auto& line : infos) {
    const auto w = words(scoreOf(line));
    ASSERT_EQ(w.size(), 2u) << line;
    if (w[0] == "cp") EXPECT_LE(std::abs(std::stoi(w[1])), 30000) << line;
    else EXPECT_EQ(w[0], "mate") << line;
  }
}

TEST(GoSearch, MateScoresAreReportedInMoves) {
  const struct {
    const char* fen;
    const char* best;
    const char* score;
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "mate 1"},   // back-rank mate
      {"7k/8/8/8/8/8/1R6/R5K1 w - - 0 1", "a1a7", "mate 2"},     // two rooks: Ra7, Rb8#
      {"7k/R7/8/8/8/8/1R6/6K1 b - - 0 1", "h8g8", "mate -1"},    // Kg8 is forced, then Rb8#
  };
  for (const auto& c : cases) {
    const auto lines = searchLines(std::string("position fen ") + c.fen, "go depth 20");
    EXPECT_EQ(bestMove(lines), c.best) << c.fen;
    const auto infos = infoDepthLines(lines);
    ASSERT_FALSE(infos.empty()) << c.fen;
    expectScoresInUciForm(infos);
    EXPECT_EQ(scoreOf(infos.back()), c.score) << c.fen;
    EXPECT_LE(std::stoi(field(infos.back(), "depth")), 4) << "a mate score ends the deepening";
  }
  // Every principal variation of a MultiPV search, and the final line after the opening's
  // choice among near-equal moves (a clock in the first moves), use the same form.
  const auto multi = infoDepthLines(searchLines("position fen 7k/8/8/8/8/8/1R6/R5K1 w - - 0 1",
                                                "go depth 3", {"setoption name MultiPV value 3"}));
  expectScoresInUciForm(multi);
  const auto best = std::find_if(multi.rbegin(), multi.rend(),
                                 [](const std::string& line) { return field(line, "multipv") == "1"; });
  ASSERT_NE(best, multi.rend());
  EXPECT_EQ(scoreOf(*best), "mate 2") << *best;
  const auto scholar = infoDepthLines(searchLines(
      "position startpos moves e2e4 e7e5 f1c4 b8c6 d1h5 g8f6", "go wtime 60000 btime 60000"));
  ASSERT_FALSE(scholar.empty());
  EXPECT_EQ(field(scholar.back(), "multipv"), "") << "the final line: " << scholar.back();
  EXPECT_EQ(scoreOf(scholar.back()), "mate 1") << scholar.back();
  EXPECT_EQ(field(scholar.back(), "pv"), "h5f7");
}

TEST(GoSearch, TakesTheHangingQueen) {
  EXPECT_EQ(bestMove(searchLines("position fen 4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1", "go depth 6")),
            "d2d5");
}

TEST(GoSearch, NoLegalMoveAnswersNullMove) {
  // The first position is stalemate and the second is checkmate. Both must give the same answer.
  for (const char* fen : {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1"}) {
    const auto lines = searchLines(std::string("position fen ") + fen, "go depth 5");
    // One line means the bestmove stands alone, with no info line before it.
    EXPECT_EQ(lines.size(), 1u) << fen;
    EXPECT_EQ(bestMove(lines), "0000") << fen;
  }
}

TEST(GoSearch, EveryPrintedLineReplaysLegally) {
  const std::string setup =
      "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  // The second command allows three root moves while MultiPV is also 3, so the move filter and the
  // several printed lines are tested together.
  for (const char* go : {"go depth 7", "go depth 5 searchmoves e2a6 d5e6 a2a3"}) {
    const auto lines = searchLines(setup, go, {"setoption name MultiPV value 3"});
    for (const auto& line : infoDepthLines(lines)) {
      const auto pv = pvOf(line);
      ASSERT_FALSE(pv.empty()) << line;
      std::string replay = setup + " moves";
      for (const auto& move : pv) replay += " " + move;
      // A fresh process replays the variation from the same position. The engine reports a move it
      // cannot play, so an output of just "readyok" shows that the whole line is legal.
      const ProcessResult r = runEngine({}, replay + "\nisready\n");
      EXPECT_EQ(r.output, "readyok\n") << "illegal move in " << line;
    }
    if (std::string(go).find("searchmoves") != std::string::npos) {
      for (const auto& line : infoDepthLines(lines)) {
        // Taking element 0 is valid because the loop above has already asserted that each of these
        // variations is non-empty.
        const std::string first = pvOf(line)[0];
        EXPECT_TRUE(first == "e2a6" || first == "d5e6" || first == "a2a3") << line;
      }
    }
  }
}

TEST(GoSearch, DepthAndNodeLimits) {
  const auto depthLines = infoDepthLines(searchLines("position startpos", "go depth 4"));
  ASSERT_FALSE(depthLines.empty());
  EXPECT_EQ(field(depthLines.back(), "depth"), "4");
  // Depth 0 is raised to 1, so the search still completes one iteration and prints one line.
  const auto zeroDepth = infoDepthLines(searchLines("position startpos", "go depth 0"));
  ASSERT_EQ(zeroDepth.size(), 1u);
  EXPECT_EQ(field(zeroDepth.back(), "depth"), "1");

  const auto nodeLines = searchLines("position startpos", "go nodes 20000",
                                     {"setoption name Threads value 1"});
  EXPECT_FALSE(bestMove(nodeLines).empty());
  // The limit may be overrun by up to 256 nodes, so 20256 still passes and 20257 fails.
  for (const auto& line : infoDepthLines(nodeLines))
    EXPECT_LE(std::stoull(field(line, "nodes")), 20000u + 256u) << line;
}

TEST(GoSearch, SearchMovesAreFilteredAndReported) {
  // The list holds a bad move, a repeated move and then another keyword. The bad one must be
  // reported and skipped, and "depth" must end the list and still be obeyed.
  const auto lines = searchLines("position startpos", "go searchmoves e2e4 zz9 d2d4 e2e4 depth 5");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "info string ignored illegal searchmove zz9");
  const std::string best = bestMove(lines);
  EXPECT_TRUE(best == "e2e4" || best == "d2d4") << best;
  EXPECT_EQ(field(infoDepthLines(lines).back(), "depth"), "5");

  const auto none = searchLines("position startpos", "go searchmoves e2e5 depth 3");
  // When the filter leaves no move, the answer is the null move, not a fall back to all legal
  // moves.
  EXPECT_EQ(bestMove(none), "0000");
}

TEST(GoSearch, MultiPvPrintsOneLinePerVariation) {
  // White has nine legal moves here, eight by the king and one by the pawn, so five variations can
  // be filled.
  const auto lines = searchLines("position fen 7k/7p/8/8/3P4/8/6K1/8 w - - 0 1", "go depth 6",
                                 {"setoption name MultiPV value 5"});
  int lastDepthLines = 0;
  for (const auto& line : infoDepthLines(lines))
    if (field(line, "depth") == "6") {
      ++lastDepthLines;
      // The counter rises before the comparison, so the lines of the last depth must come numbered
      // 1 to 5 in that order.
      EXPECT_EQ(field(line, "multipv"), std::to_string(lastDepthLines));
      EXPECT_EQ(field(line, "nps"), "") << "multipv lines carry no nps";
    }
  EXPECT_EQ(lastDepthLines, 5);
}

TEST(GoSearch, OnlyLegalMoveStopsAfterDepthOne) {
  // The king cannot go to g1 or h2, which the rook covers, so capturing it on g2 is the one move.
  // The reason line must appear although five seconds were granted.
  const auto lines = searchLines("position fen 7k/8/8/8/8/8/6r1/7K w - - 0 1", "go movetime 5000");
  EXPECT_EQ(bestMove(lines), "h1g2");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "info string early move: only legal move"),
            lines.end());
}

TEST(GoSearch, InfiniteAndPonderWaitForStop) {
  for (const char* stopWord : {"stop", "ponderhit"}) {
    EngineSession engine;
    engine.send("position startpos");
    // Each way of starting is paired with the word that ends it: stop for infinite, ponderhit for
    // ponder.
    engine.send(std::string(stopWord) == "stop" ? "go infinite" : "go ponder");
    engine.send("isready");
    ASSERT_FALSE(engine.readUntil("readyok", 10000).empty()) << "isready answered during search";
    // Here an empty result is the success: 1.5 seconds pass without a bestmove.
    const auto early = engine.readUntil("bestmove", 1500);
    EXPECT_TRUE(early.empty()) << "no bestmove before " << stopWord;
    engine.send(stopWord);
    const auto rest = engine.readUntil("bestmove", 10000);
    ASSERT_FALSE(rest.empty());
    // Asking isready again gives a fixed end point, so a second bestmove printed late would be
    // among the lines read before readyok.
    engine.send("isready");
    const auto after = engine.readUntil("readyok", 10000);
    for (const auto& line : after) EXPECT_FALSE(startsWith(line, "bestmove")) << "one bestmove";
    engine.send("quit");
    EXPECT_EQ(engine.finish(), 0);
  }
}

TEST(GoSearch, CommandsThatWaitEndAnEndlessSearch) {
  // Searches that no limit ends: a command that needs a quiet engine must stop them, or the
  // loop would wait for ever and never read the "stop" behind it.
  const char* endlessGoLines[] = {
      "go infinite",
      "go ponder",
      "go mate 2",
      "go mate 3 searchmoves e2e4 d2d4",
      "go searchmoves g1f3 mate 1",
      "go mate 2 btime 60000",  // White to move: only the other side's clock
      "go mate 4 winc 100 binc 100 movestogo 3",
  };
  const char* waitingCommands[] = {
      "position startpos moves e2e4", "go depth 1", "see e2e4", "bench 1",
      "setoption name Hash value 16", "ucinewgame", "performance prepare",
  };
  for (const char* go : endlessGoLines) {
    std::string input = "setoption name LivePerformance value true\n";
    int searches = 0;
    for (const char* command : waitingCommands) {
      // The position is set again for each pair, because the first waiting command leaves another
      // one behind and the move lists in the go lines are meant for White.
      input += std::string("position startpos\n") + go + "\n" + command + "\n";
      // A waiting command that is itself a go brings its own bestmove and counts twice. With seven
      // commands, one of them "go depth 1", the sum is 8.
      searches += 1 + startsWith(command, "go ");
    }
    input += "position startpos\nisready\nquit\n";
    const ProcessResult r = runEngine({}, input, 30000);
    ASSERT_EQ(r.exitStatus, 0) << "hung behind an endless search:\n" << input;
    const auto lines = splitLines(r.output);
    // The readyok line splits the output in two: all the bestmoves must lie before it and none
    // after it.
    const auto ready = std::find(lines.begin(), lines.end(), "readyok");
    ASSERT_NE(ready, lines.end()) << input;
    EXPECT_EQ(std::count_if(lines.begin(), ready,
                            [](const std::string& l) { return startsWith(l, "bestmove"); }),
              searches)
        << "one bestmove per search, all before readyok:\n" << input;
    EXPECT_EQ(std::count_if(ready, lines.end(),
                            [](const std::string& l) { return startsWith(l, "bestmove"); }),
              0)
        << input;
  }
}

TEST(GoSearch, GoStopRacesWithHelperThreadsGiveOneBestmoveEach) {
  // Stops that land at every moment of a search, from before its threads start to after
  // its bestmove, with helpers sharing the table.
  EngineSession engine;
  engine.send("setoption name Threads value 3");
  int searches = 0;
  // The remainders mix the cases. Round 3 searches for 3 ms and gets a stop. Round 4 is infinite
  // and gets a ponderhit but no stop, so if that does not end it, the next position command must.
  for (int round = 0; round < 60; ++round) {
    engine.send(round % 2 ? "position startpos moves e2e4 e7e5" : "position startpos");
    engine.send(round % 3 ? "go infinite" : "go movetime " + std::to_string(round % 7));
    ++searches;
    if (round % 4) engine.send("stop");
    if (round % 5 == 0) engine.send("stop");
    if (round % 4 == 0) engine.send("ponderhit");
  }
  // Round 59 has already sent a stop, so this one may reach an idle engine, which must not answer
  // it with another bestmove.
  engine.send("stop");
  int bestmoves = 0;
  while (bestmoves < searches && !engine.readUntil("bestmove", 30000).empty()) ++bestmoves;
  EXPECT_EQ(bestmoves, searches);
  // Nothing more may follow.
  engine.send("isready");
  const auto rest = engine.readUntil("readyok", 10000);
  ASSERT_FALSE(rest.empty());
  for (const auto& line : rest) EXPECT_FALSE(startsWith(line, "bestmove")) << "extra bestmove";
  engine.send("quit");
  EXPECT_EQ(engine.finish(), 0);
}

TEST(GoSearch, StopsRightAfterGoAreNeverLost) {
  // A stop that lands while the search thread is still setting up must end the search: a
  // lost one leaves an infinite search running for ever.
  constexpr int SEARCHES = 5000;
  std::string input;
  for (int i = 0; i < SEARCHES; ++i) input += "go infinite\nstop\n";
  // A lost stop hangs for ever, so only a generous bound tells it from a busy machine: on one
  // loaded core the searches take about 90 s.
  const ProcessResult r = runEngine({}, input + "isready\nquit\n", 400000);
  ASSERT_EQ(r.exitStatus, 0) << "the engine hung behind a lost stop";
  const auto lines = splitLines(r.output);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return startsWith(l, "bestmove"); }),
            SEARCHES);
}

TEST(GoSearch, ClocksAreRespected) {
  using Clock = std::chrono::steady_clock;
  const struct {
    const char* go;
    int maxMs;
  } cases[] = {
      {"go wtime 1000 btime 1000", 600},   // early game with a one-second clock
      {"go movetime 300", 800},
      {"go wtime 0 btime 60000", 500},     // an empty clock still moves
      {"go wtime -100 btime 5000", 500},
  };
  for (const auto& c : cases) {
    EngineSession engine;
    // Ten half-moves leave White to move, so wtime is the engine's own clock in the cases above
    // and btime is the opponent's.
    engine.send("position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7");
    engine.send("isready");
    // Waiting for readyok keeps process start and the replay of the moves out of the measured
    // time.
    engine.readUntil("readyok");
    const auto start = Clock::now();
    engine.send(c.go);
    const auto lines = engine.readUntil("bestmove", 10000);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_FALSE(lines.empty()) << c.go;
    // The bounds cover the whole round trip through the pipes, not just the search itself.
    EXPECT_LT(ms, c.maxMs) << c.go;
    engine.send("quit");
    engine.finish();
  }
}

TEST(GoSearch, OtherSidesClockAloneGetsTheDefaultThinkTime) {
  // Black to move with only White's clock: a default budget applies, not an endless search.
  EngineSession engine;
  engine.send("position startpos moves e2e4");
  engine.send("go wtime 60000");
  // Nine seconds is the upper bound for the default budget. With "go mate", a one-sided clock like
  // this leaves the search endless, as the test of waiting commands expects.
  const auto lines = engine.readUntil("bestmove", 9000);
  EXPECT_FALSE(lines.empty());
  engine.send("quit");
  engine.finish();
}

}  // namespace

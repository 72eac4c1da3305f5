// Random and hostile command streams, mixed with real searches, as a broken or hostile host
// might send them: the engine must keep answering and exit cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "engine_process.h"

namespace {

const std::vector<std::string> FENS = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "8/8/8/8/8/8/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/8/8 b - - 0 1",
    "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/8/8/qqqqqqqq/k6K w - - 0 1",
    "PPPPPPPP/pppppppp/8/8/8/8/PPPPPPPP/pppppppp w KQkq e3 -5 0",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "kkkk/8/8/8/8/8/8/KKKK w - - 99999999999 -3",
    "x w - - 0 1",
    "8/8/8 w",
};
const std::vector<std::string> MOVES = {"e2e4", "e7e5", "e1g1", "a7a8q", "e7e8k", "zz", "0000",
                                        "a1a1", "h7h8N", "e2e4e2e4", "\x01\x02", "d7d5"};
const std::vector<std::string> OPTIONS = {
    "Hash", "Threads", "MultiPV", "Ponder", "Move Overhead", "UCI_LimitStrength", "UCI_Elo",
    "Style", "Boldness", "Bot", "Clear Hash", "ResetWeights", "Pawns.Isolated",
    "Group.KingSafety", "Material.Queen.Mg", "NoSuchOption", "LivePerformance", "Adaptive",
    "WeightsFile", "ReloadWeights", "ShowWeights", "ListBots"};
const std::vector<std::string> VALUES = {
    "0", "1", "-1", "64", "4096", "99999999999999999999", "-2147483649", "true", "false",
    "Thunder", "Lightning", "v1200-thunder", "v9999-none", "", "nan", "1e9", "2 words",
    "/dev/zero", "/tmp", "/nonexistent/weights.txt"};

std::string pick(std::mt19937& rng, const std::vector<std::string>& from) {
  return from[rng() % from.size()];
}

std::string randomLine(std::mt19937& rng) {
  switch (rng() % 15) {
    case 0: {
      std::string line = "position " + std::string(rng() % 2 ? "startpos" : "fen " + pick(rng, FENS));
      if (rng() % 2) {
        line += " moves";
        for (int i = int(rng() % 5); i > 0; --i) line.append(" ").append(pick(rng, MOVES));
      }
      return line;
    }
    case 1: return "go depth " + std::to_string(rng() % 4);
    case 2: return "go nodes " + std::to_string(rng() % 3000);
    case 3: return "go movetime " + std::to_string(int(rng() % 30) - 5);
    case 4: {
      // Unusable clocks fall back to the default think time, so the host stops those searches.
      const std::vector<std::string> clocks = {"0", "-1", "5", "30", "x", ""};
      return rng() % 4 ? "go wtime " + pick(rng, clocks) + " btime " + pick(rng, clocks) +
                             " winc " + pick(rng, VALUES) + " movestogo " + pick(rng, VALUES) +
                             "\nstop"
                       : "go wtime 99999999999999999999 btime -99999999999999999999 movetime 10";
    }
    case 5: return "go infinite";
    case 6: return rng() % 2 ? "stop" : "ponderhit";
    case 7: {
      // Gigabyte tables would only slow the streams down: every new game clears the table.
      const std::string option = pick(rng, OPTIONS);
      const std::string value = pick(rng, VALUES);
      return "setoption name " + option + " value " +
             (option == "Hash" && value.size() > 2 ? "99" : value);
    }
    case 8: return "go searchmoves " + pick(rng, MOVES) + " " + pick(rng, MOVES) + " depth 2";
    case 9: {
      std::string garbage;
      for (int i = int(rng() % 200); i > 0; --i) garbage += char(rng() % 256);
      std::replace(garbage.begin(), garbage.end(), '\n', ' ');  // one line of garbage
      return garbage;
    }
    case 10: return pick(rng, {"d", "eval", "sanity", "see " + pick(rng, MOVES), "perft 2", "ucinewgame"});
    case 11: return pick(rng, {"uci", "isready", "debug on", "debug off", "weights", "listbots"});
    case 12: return "go ponder movetime 5";
    case 13: {
      // No limit ends these: the next command that needs a quiet engine has to stop them.
      std::string line = "go mate " + std::to_string(int(rng() % 6) - 1);
      if (rng() % 2) line += " searchmoves " + pick(rng, MOVES) + " " + pick(rng, MOVES);
      if (rng() % 3 == 0) line += " winc 10 binc 10";
      if (rng() % 3 == 0) line += rng() % 2 ? " wtime 30" : " btime 30";  // one side's clock
      return line;
    }
    default:
      // A default-time search mostly meets a stop; now and then it has to run out its 5 s.
      return pick(rng, {"", "   ", rng() % 8 ? "go\nstop" : "go", "setoption", "setoption name",
                        "position fen", "perft -99999999999", "bench 0 extra",
                        "go nodes -5 depth -5"});
  }
}

// The streams are split over shards so that CTest can run them side by side. The total can be
// lowered for slow (sanitizer) builds with TALVEK_UCI_FUZZ_STREAMS.
constexpr int SHARDS = 8;
// Far beyond what a stream needs, even in a sanitizer build: a stream still running then hangs.
constexpr int STREAM_LIMIT_MS = 120000;

int streamsPerShard() {
  const char* text = std::getenv("TALVEK_UCI_FUZZ_STREAMS");
  const int total = text ? std::atoi(text) : 2000;
  return std::max(1, total / SHARDS);
}

class UciFuzz : public testing::TestWithParam<int> {};

TEST_P(UciFuzz, RandomStreamsAlwaysAnswerAndExitCleanly) {
  std::mt19937 rng(77 + GetParam());
  for (int stream = streamsPerShard(); stream > 0; --stream) {
    std::string input;
    for (int line = 1 + int(rng() % 40); line > 0; --line) {
      input += randomLine(rng) + "\n";
    }
    input += "stop\nisready\nquit\n";
    const ProcessResult r = runEngine({}, input, STREAM_LIMIT_MS);
    ASSERT_FALSE(r.timedOut) << "hung: no exit within " << STREAM_LIMIT_MS / 1000
                             << " s; input:\n" << input;
    ASSERT_EQ(r.exitStatus, 0) << "input:\n" << input;
    // The stopped search may still report after "readyok"; nothing else may follow it.
    auto lines = splitLines(r.output);
    while (!lines.empty() && (startsWith(lines.back(), "bestmove") || startsWith(lines.back(), "info")))
      lines.pop_back();
    ASSERT_FALSE(lines.empty()) << "input:\n" << input;
    ASSERT_EQ(lines.back(), "readyok") << "input:\n" << input;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, UciFuzz, testing::Range(0, SHARDS));

}  // namespace

// The games host uci_games: real games between UCI engines under a clock, the faults it must
// count (illegal moves, crashes, time forfeits) and its adjudication by the engines' scores,
// with scripted fake engines.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

// Starts the games host as a shell command, collects what it prints and checks how it scores and
// reports games between two engines. Healthy games use the real engine on both sides, while the
// fault cases put a script in seat A that misbehaves in a known way. Since the engines swap
// colours, a fault must be charged to the engine and not to the side it plays. The final summary
// line carries the totals that the tests compare.
struct HostRun {
  std::string output;
  int exitStatus = -1;
};

HostRun runHost(const std::vector<std::string>& args) {
  std::string command = UCI_GAMES_BINARY;
  // Single quotes protect spaces and "=" from the shell. An argument must not contain a single
  // quote itself.
  for (const std::string& arg : args) command += " '" + arg + "'";
  HostRun run;
  FILE* pipe = popen(command.c_str(), "r");
  // A failed start returns the initial status of -1, which matches no expected exit status.
  if (!pipe) return run;
  char buffer[4096];
  // The block is not null-terminated, so exactly the n bytes read are appended.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  // A host killed by a signal has no exit status of its own and is reported as -1.
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string fixture(const std::string& name) {
  // Goes up from this source file to the tests directory and into its fixtures, so the source tree
  // must be present when the test runs.
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / name).string();
}

std::string summaryOf(const std::string& output) {
  for (const std::string& line : splitLines(output))
    if (line.starts_with("summary: ")) return line;
  return "";
}

TEST(UciGames, TalvekAgainstItselfFinishesCleanGames) {
  const HostRun run =
      runHost({TALVEK_BINARY, TALVEK_BINARY, "--games", "2", "--tc", "1+0.05", "--max-plies", "40"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  const std::string summary = summaryOf(run.output);
  std::smatch m;
  // The pattern takes one digit for each count, which is enough for two games. Who wins is left
  // open, but wins, draws and losses must add up to 2.
  ASSERT_TRUE(std::regex_search(summary, m, std::regex(R"(^summary: 2 games  A \+(\d) =(\d) -(\d)  )")))
      << summary;
  EXPECT_EQ(std::stoi(m[1]) + std::stoi(m[2]) + std::stoi(m[3]), 2);
  EXPECT_TRUE(summary.ends_with(
      "  illegal moves A 0 B 0  crashes A 0 B 0  time forfeits A 0 B 0  (tc 1000+50 ms)"))
      << summary;
  // Both games use opening 1 with the colours swapped.
  EXPECT_TRUE(std::regex_search(run.output, std::regex(R"(\ngame 1/2: A white, B black, opening 1: )")));
  EXPECT_TRUE(std::regex_search(run.output, std::regex(R"(\ngame 2/2: B white, A black, opening 1: )")));
}

TEST(UciGames, BothEnginesPonderOnTheOpponentsTime) {
  // Every ponder search ends in a hit (ponderhit) or a miss (stop, its bestmove dropped); a
  // dropped bestmove taken for the next move would show as an illegal move.
  const HostRun run = runHost({TALVEK_BINARY, TALVEK_BINARY, "--games", "2", "--tc", "1+0.05",
                               "--max-plies", "40", "--ponder"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_TRUE(summaryOf(run.output).ends_with(
      "  illegal moves A 0 B 0  crashes A 0 B 0  time forfeits A 0 B 0  (tc 1000+50 ms)"))
      << run.output;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      run.output, m, std::regex(R"(
ponder: hits A (\d+) B (\d+)  misses A (\d+) B (\d+)\n)")))
      << run.output;
  EXPECT_GT(std::stoi(m[1]) + std::stoi(m[3]), 0) << "A pondered";
  EXPECT_GT(std::stoi(m[2]) + std::stoi(m[4]), 0) << "B pondered";
}

TEST(UciGames, Chess960GameIsPlayedAndLoggedFromItsStart) {
  const std::string pgnPath = "/tmp/uci_games_960_" + std::to_string(getpid()) + ".pgn";
  const HostRun run = runHost({TALVEK_BINARY, TALVEK_BINARY, "--games", "1", "--tc", "1+0.05",
                               "--max-plies", "30", "--chess960", "--pgn", pgnPath});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("\ngame 1/1: A white, B black, Chess960 start 0: "), std::string::npos)
      << run.output;
  EXPECT_TRUE(summaryOf(run.output).ends_with(
      "  illegal moves A 0 B 0  crashes A 0 B 0  time forfeits A 0 B 0  (tc 1000+50 ms)"))
      << run.output;
  std::ifstream in(pgnPath);
  std::string line, fen, moves;
  while (std::getline(in, line)) {
    if (line.starts_with("[FEN \"")) fen = line.substr(6, line.size() - 8);
    if (!line.empty() && line[0] != '[') moves = line;
  }
  std::remove(pgnPath.c_str());
  EXPECT_EQ(fen, "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1");
  // The engine replays the logged moves in Chess960 mode without an illegal move.
  const ProcessResult replay = runEngine(
      {}, "setoption name UCI_Chess960 value true\nposition fen " + fen + " moves " + moves +
              "\nisready\n");
  EXPECT_EQ(replay.output, "readyok\n") << moves;
}

TEST(UciGames, EngineFaultsAreCountedAgainstTheEngine) {
  const struct {
    const char* fixture;
    const char* tc;
    std::vector<std::string> options;
    const char* reason;
    const char* counts;
  } cases[] = {
      {"opponent_illegal_move.sh", "1+0", {}, "illegal move by A",
       "illegal moves A 2 B 0  crashes A 0 B 0  time forfeits A 0 B 0"},
      // One legal move per process, then it dies; it is restarted for the second game.
      {"opponent_crash.sh", "1+0", {}, "crash by A",
       "illegal moves A 0 B 0  crashes A 2 B 0  time forfeits A 0 B 0"},
      {"opponent_slow.sh", "0.3+0", {}, "time forfeit by A",
       "illegal moves A 0 B 0  crashes A 0 B 0  time forfeits A 2 B 0"},
      // Dies only when it got exactly its own option and no other setting.
      {"opponent_option_gate.sh", "1+0", {"--option-a", "Gate=open"}, "crash by A",
       "illegal moves A 0 B 0  crashes A 2 B 0  time forfeits A 0 B 0"},
      {"opponent_option_gate.sh", "1+0", {"--option-b", "Gate=open"}, "illegal move by A",
       "illegal moves A 2 B 0  crashes A 0 B 0  time forfeits A 0 B 0"},
  };
  // A commits the fault in both games, hence the counts of 2. The last two cases run the same
  // script: with the option sent to A it dies, with the option sent to B it stays alive and plays
  // an illegal move instead.
  for (const auto& c : cases) {
    std::vector<std::string> args = {fixture(c.fixture), TALVEK_BINARY, "--games", "2", "--tc", c.tc};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const HostRun run = runHost(args);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    // A loss by A reads 0-1 when it has White and 1-0 in the second game, when it has Black.
    EXPECT_NE(run.output.find(std::string("game 1/2: A white, B black, opening 1: 0-1 (") + c.reason),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(std::string("game 2/2: B white, A black, opening 1: 1-0 (") + c.reason),
              std::string::npos)
        << run.output;
    const std::string summary = summaryOf(run.output);
    EXPECT_TRUE(summary.starts_with("summary: 2 games  A +0 =0 -2  score A 0.0 %  ")) << summary;
    EXPECT_NE(summary.find(c.counts), std::string::npos) << summary;
  }
}

TEST(UciGames, BothEnginesScoresAdjudicate) {
  // Both sides play the same scripted moves and report the score they are told to claim, each
  // from its own side; a game that no verdict ends stops at the move cap.
  const struct {
    const char* margin;
    const char* claimA;
    const char* claimB;
    const char* game1;  // the end of game 1, A playing White
    const char* game2;  // the end of game 2, B playing White
  } cases[] = {
      {"mate", "mate 2", "mate -2", "1-0 (adjudicated: scores A mate 2, B mate -2, 8 plies)",
       "0-1 (adjudicated: scores B mate -2, A mate 2, 8 plies)"},
      // The cp form this engine's older builds printed for a mate still reads as one.
      {"mate", "cp -30998", "cp 30997", "0-1 (adjudicated: scores A mate -1, B mate 2, 8 plies)",
       "1-0 (adjudicated: scores B mate 2, A mate -1, 8 plies)"},
      {"400", "cp 500", "cp -450", "1-0 (adjudicated: scores A cp 500, B cp -450, 8 plies)",
       "0-1 (adjudicated: scores B cp -450, A cp 500, 8 plies)"},
      {"400", "cp 500", "mate -3", "1-0 (adjudicated: scores A cp 500, B mate -3, 8 plies)",
       "0-1 (adjudicated: scores B mate -3, A cp 500, 8 plies)"},
      {"600", "cp 500", "cp -500", "1/2-1/2 (move cap, 12 plies)", "1/2-1/2 (move cap, 12 plies)"},
      {"mate", "cp 500", "mate -3", "1/2-1/2 (move cap, 12 plies)", "1/2-1/2 (move cap, 12 plies)"},
      // Each claims the win: no agreement.
      {"mate", "mate 2", "mate 2", "1/2-1/2 (move cap, 12 plies)", "1/2-1/2 (move cap, 12 plies)"},
  };
  const std::string claimer = fixture("opponent_claims_score.sh");
  for (const auto& c : cases) {
    const HostRun run = runHost({claimer, claimer, "--games", "2", "--tc", "5+0", "--max-plies",
                                 "12", "--adjudicate-score", c.margin, "--option-a",
                                 std::string("Claim=") + c.claimA, "--option-b",
                                 std::string("Claim=") + c.claimB});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find(std::string("game 1/2: A white, B black, opening 1: ") + c.game1),
              std::string::npos)
        << c.margin << ' ' << c.claimA << ' ' << c.claimB << '\n' << run.output;
    EXPECT_NE(run.output.find(std::string("game 2/2: B white, A black, opening 1: ") + c.game2),
              std::string::npos)
        << c.margin << ' ' << c.claimA << ' ' << c.claimB << '\n' << run.output;
  }
}

TEST(UciGames, BadArgumentsPrintTheUsage) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {TALVEK_BINARY}, {TALVEK_BINARY, TALVEK_BINARY, "--tc", "x"},
        {TALVEK_BINARY, TALVEK_BINARY, "--option-a", "novalue"},
        {TALVEK_BINARY, TALVEK_BINARY, "--adjudicate-score", "0"},
        {TALVEK_BINARY, TALVEK_BINARY, "--adjudicate-score", "30001"},
        {TALVEK_BINARY, TALVEK_BINARY, "--adjudicate-score", "12cp"},
        {TALVEK_BINARY, TALVEK_BINARY, TALVEK_BINARY}}) {
    const HostRun run = runHost(args);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(run.output.starts_with("usage: uci_games ")) << run.output;
  }
}

}  // namespace

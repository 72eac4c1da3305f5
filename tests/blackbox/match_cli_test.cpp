// "--match" through the real binary: the usage, and a real match against Debian's Stockfish
// whose log replays legally.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine_process.h"

namespace {

namespace fs = std::filesystem;

// Runs the engine binary in match mode and checks its console text, its exit status and the log it
// writes. Three tests cover runs that end early: status 1 with the usage, 2 for an unknown bot and
// 4 for an opponent that gives no answer. The last test plays a short real match, splits its log
// into games with pgnGames, compares each game with the console line and feeds the moves back to
// the engine. That test needs an executable at this path and is skipped without one.
const char* STOCKFISH = "/usr/games/stockfish";

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(MatchCommandLine, WithoutOpponentPrintsTheUsage) {
  const ProcessResult r = runEngine({"--match"}, "");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.output,
            "usage: talvek --match <opponent.exe> [startElo] [step] [games/level] [ms/move] "
            "[maxElo] [ourBot] [logDir] [levels|up] [oppMs] [weightsFile] [ourThreads] "
            "[--chess960]\n"
            "example: talvek --match C:/engines/stockfish18.exe 2300 50 4 1000 2800 "
            "v2800-ausgeglichen reports\n"
            "  the tool starts at startElo and walks towards the level where the\n"
            "  score is 50 %% (down as well as up). 'up' forces a pure ascending\n"
            "  ladder, a number sets the maximum number of levels (default 12).\n"
            "  oppMs limits the opponent's time per move (Stockfish cannot be\n"
            "  limited below Elo 1320, less time is the only way further down).\n"
            "  --chess960 (anywhere after --match) plays Chess960 from the 960\n"
            "  start positions, the opponent with UCI_Chess960 on.\n");
}

// The bot id is the seventh positional argument, here "x". If the flag in the second list took a
// place, "x" would slide into the log directory's place and the message would name '2800' instead.
TEST(MatchCommandLine, UnknownBotEndsWithStatus2) {
  // The Chess960 flag may stand among the positional arguments without moving them.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--match", STOCKFISH, "2300", "50", "4", "100", "2800", "x"},
        std::vector<std::string>{"--match", STOCKFISH, "2300", "--chess960", "50", "4", "100",
                                 "2800", "x"}}) {
    const ProcessResult r = runEngine(args, "");
    EXPECT_EQ(r.exitStatus, 2);
    // Comparing the whole output also shows that the id is refused before any match banner is
    // printed.
    EXPECT_EQ(r.output, "match: unknown bot id 'x' (see --list-bots)\n");
  }
}

// An opponent that cannot start is reported as soon as it is gone, not after the handshake's
// whole time-out (60 s, which the run's limit here would catch).
TEST(MatchCommandLine, MissingOpponentIsReportedAtOnce) {
  // The bot id is a valid one here, so the run gets past the check that ends with status 2 and
  // reaches the opponent's start.
  const ProcessResult r =
      runEngine({"--match", "/nonexistent/engine", "2300", "50", "4", "100", "2800", "v1200-normal"},
                "", 20000);
  EXPECT_EQ(r.exitStatus, 4);
  EXPECT_NE(r.output.find("match: opponent did not answer 'uci'\n"), std::string::npos) << r.output;
}

// The games of a PGN log: result tag and movetext, in file order.
std::vector<std::pair<std::string, std::string>> pgnGames(const std::string& pgn) {
  // Only the first line after a game's tags is taken, so the log must keep the movetext of a game
  // on one line.
  std::vector<std::pair<std::string, std::string>> games;
  std::istringstream lines(pgn);
  std::string line, result;
  bool movetextNext = false;
  while (std::getline(lines, line)) {
    // The prefix is 9 characters long and the closing quote and bracket are 2 more, hence size
    // minus 11. For [Result "1-0"], 14 characters, that leaves 3: "1-0".
    if (line.starts_with("[Result \"")) result = line.substr(9, line.size() - 11);
    // The Termination tag arms the search for movetext. The file header has tags but no
    // Termination, so it yields no game.
    if (line.starts_with("[Termination ")) movetextNext = true;
    if (movetextNext && !line.empty() && line[0] != '[') {
      games.emplace_back(result, line);
      // Disarming here keeps later lines without a bracket, such as the "; overall" summary, from
      // being counted as games.
      movetextNext = false;
    }
  }
  return games;
}

TEST(MatchAgainstStockfish, PlaysALevelAndWritesALegalLog) {
  if (access(STOCKFISH, X_OK) != 0) GTEST_SKIP() << "no " << STOCKFISH;
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char pattern[] = "/tmp/talvek-match-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  // One level only: it starts at Elo 1350 with step 50, 2 games, 100 ms per move and a top of
  // 1400. The last argument, "1", is the maximum number of levels. The whole match gets 240
  // seconds.
  const ProcessResult r = runEngine({"--match", STOCKFISH, "1350", "50", "2", "100", "1400",
                                     "v2800-ausgeglichen", dir, "1"},
                                    "", 240000);
  const std::string& out = r.output;
  ASSERT_EQ(r.exitStatus, 0) << out;

  const std::string rule(65, '=');
  EXPECT_TRUE(out.starts_with(rule + "\n Talvek match\n   us      : v2800-ausgeglichen  (style "
                                     "'Normal', Elo profile 2800)\n   opponent: " +
                              STOCKFISH + "\n"))
      << out;
  EXPECT_TRUE(contains(out, "   id name Stockfish"));
  EXPECT_TRUE(contains(out, "\n--- level: opponent Elo 1350 with 100 ms/move (we play 100 ms) ---\n"));
  EXPECT_TRUE(contains(out, "\n      ply 1  white  us "));
  EXPECT_TRUE(contains(out, "  legal\n"));
  EXPECT_TRUE(contains(out, "  >>> level 1350: +"));
  EXPECT_TRUE(contains(out, "\n overall: +"));
  EXPECT_TRUE(contains(out, "\n verdict: "));
  // Two real games can end in different ways, so one of the three closing statements is enough.
  EXPECT_TRUE(contains(out, "\n SPOT: ") || contains(out, "\n Talvek beat every reference") ||
              contains(out, "\n Talvek is weaker than the weakest reference"))
      << out;
  EXPECT_TRUE(contains(out, " (1 levels, step 50, 2 games per level, opponent Elo range 1350..1400)\n"));
  // The name is built from the bot id, the start and top Elo and the move time, so it changes with
  // the arguments above.
  const std::string pgnPath = dir + "/match-v2800-ausgeglichen-1350-1400-100ms.pgn";
  EXPECT_TRUE(out.ends_with(rule + "\n match log: " + pgnPath + "\n")) << out;

  std::ifstream in(pgnPath);
  ASSERT_TRUE(in) << pgnPath;
  std::stringstream pgn;
  pgn << in.rdbuf();
  EXPECT_TRUE(pgn.str().starts_with(
      "[Event \"Talvek vs opponent\"]\n[Site \"local\"]\n[Date \"local\"]\n"
      "[TimeControl \"100 ms/move\"]\n[OurBot \"v2800-ausgeglichen\"]\n[Opponent \"" +
      std::string(STOCKFISH) + "\"]\n\n"));
  EXPECT_TRUE(contains(pgn.str(), "\n; overall +"));
  const auto games = pgnGames(pgn.str());
  // This must be an ASSERT, because the loop below indexes games[0] and games[1].
  ASSERT_EQ(games.size(), 2u) << pgn.str();

  // Each game line agrees with its log entry; we play White in game 1 and Black in game 2.
  const std::map<std::string, std::string> ourResult[2] = {
      {{"1-0", "WIN"}, {"0-1", "LOSS"}, {"1/2-1/2", "DRAW"}},
      {{"0-1", "WIN"}, {"1-0", "LOSS"}, {"1/2-1/2", "DRAW"}}};
  for (int g = 0; g < 2; ++g) {
    const auto& [result, movetext] = games[g];
    // Stops on an unknown result tag, such as "*", before at() below would throw on it.
    ASSERT_TRUE(ourResult[g].count(result)) << result;
    EXPECT_TRUE(contains(out, "  game " + std::to_string(g + 1) + "/2  [") ) << out;
    // The same tag means opposite things in the two games: "1-0" must read WIN in game 1 and LOSS
    // in game 2.
    EXPECT_TRUE(contains(out, std::string(g == 0 ? "we play white" : "we play black") +
                                  ", opening 1 -> " + ourResult[g].at(result) + " ("))
        << out;
    // The engine itself replays the movetext: an illegal move would draw an "info string".
    const ProcessResult replay = runEngine({}, "position startpos moves " + movetext + "\nisready\n");
    // The comparison is exact, so a single extra line from the replay fails the test.
    EXPECT_EQ(replay.output, "readyok\n") << movetext;
  }
  fs::remove_all(dir);
}

}  // namespace

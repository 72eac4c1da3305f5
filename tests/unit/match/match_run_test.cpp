// Whole matches against scripted fake opponents: every failure of the opponent or of our own
// move ends the game for the side at fault, the match finishes, and no child is left behind.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "bots/elo_profile.h"
#include "eval/weights.h"
#include "match/match_ladder.h"
#include "match_fixtures.h"
#include "search/thread_count.h"

using namespace talvek::bots;
using namespace talvek::core;
using namespace talvek::eval;
using namespace talvek::match;
using namespace talvek::search;

namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A file that cannot be opened yields an empty string, so a missing log shows up as a failed text
// check in the caller.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every game's movetext in the log replays legally from its start position (the FEN tag of a
// Chess960 game).
void expectLegalMovetexts(const std::string& pgn, int games) {
  std::istringstream lines(pgn);
  std::string line, chess960Start;
  int replayed = 0;
  // Set by a Round tag and cleared once a movetext is replayed. It limits the replay to the first
  // plain line after the tags, so other lines of the log, such as the closing summary, are not
  // taken for moves.
  bool afterTags = false;
  while (std::getline(lines, line)) {
    if (line.starts_with("[Round ")) afterTags = true;
    // Cuts out the text between the quotes: the opening part is 6 characters and the closing quote
    // and bracket are 2, hence size - 8. A 9-character line holding just X in quotes gives
    // substr(6, 1), which is X.
    if (line.starts_with("[FEN \"")) chess960Start = line.substr(6, line.size() - 8);
    if (!afterTags || line.empty() || line[0] == '[') continue;
    GameRecord game = new_game();
    std::string error;
    if (!chess960Start.empty()) {
      // A failed ASSERT returns from this helper alone; the calling test carries on after it.
      ASSERT_TRUE(parseFen(game.pos, chess960Start, error, true)) << error;
    }
    // Forgotten after use, so that a following game without a FEN tag is replayed from the normal
    // start position.
    chess960Start.clear();
    std::istringstream moves(line);
    for (std::string text; moves >> text;) {
      // The move is looked up in the position reached so far, so the tokens must be replayed in
      // order. Move numbers or a result token in the movetext would fail here too.
      const Move move = findLegalMove(game.pos, text);
      ASSERT_NE(move, NULL_MOVE) << text << " in " << line;
      play_move(game, move);
    }
    ++replayed;
    afterTags = false;
  }
  // Without this count, a log that holds no movetext would pass with nothing checked.
  EXPECT_EQ(replayed, games);
}

// Gives each test its own log directory and a descriptor count to compare against, then undoes the
// process-wide settings a match leaves behind.
class MatchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // is copied to logDir only afterwards.
    char pattern[] = "/tmp/talvek-match-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    logDir = pattern;
    // Counted before the match starts, so that TearDown can tell a descriptor left open by the
    // match from one that was there already.
    descriptors = openDescriptorCount();
  }
  void TearDown() override {
    fs::remove_all(logDir);
    // EXPECT rather than ASSERT, so the resets below still run when a child or descriptor is left
    // over.
    EXPECT_TRUE(noChildLeft());
    EXPECT_EQ(openDescriptorCount(), descriptors);
    // The match applied its bot; later tests expect the defaults.
    reset_weights();
    fullStrength();
    set_thread_count(0);
  }

  // A match of one level at Elo 1500 with 10 ms for our moves. The expected texts in the tests
  // spell out these numbers, so a change here has to be made there as well.
  MatchConfig config(const std::string& opponent, int games) const {
    MatchConfig c;
    c.opponentPath = opponent;
    c.startElo = 1500;
    c.maxElo = 1600;
    c.gamesPerLevel = games;
    c.ourMs = 10;
    c.logDir = logDir;
    c.maxLevels = 1;
    c.ourThreads = 1;
    return c;
  }

  std::string logDir;
  int descriptors = 0;
};

// The opening supplies 6 plies. Our move makes 7, and the opponent then fails; the crashing one
// replies first, so the count is 6 + our move + its reply + our move = 9. The failed move itself
// is not counted.
TEST_F(MatchRun, OpponentFailuresLoseTheGameForIt) {
  const struct {
    const char* fixture;
    const char* plyEnd;  // how the failing ply's line ends
    const char* gameLine;
    const char* termination;
  } cases[] = {
      {"opponent_no_bestmove.sh", "sf TIMEOUT\n", "-> WIN (7 plies, opponent timeout)",
       "opponent timeout"},
      {"opponent_empty_bestmove.sh", ") -> bestmove  -> unparsable\n",
       "-> WIN (7 plies, opponent sent no move)", "opponent sent no move"},
      {"opponent_illegal_move.sh", ") -> bestmove a1h8  -> ILLEGAL\n",
       "-> WIN (7 plies, opponent played an illegal move)", "opponent played an illegal move"},
      // One legal reply, then the opponent dies in the middle of the game.
      {"opponent_crash.sh", "sf TIMEOUT\n", "-> WIN (9 plies, opponent timeout)",
       "opponent timeout"},
  };
  for (const auto& c : cases) {
    const MatchConfig match = config(fixturePath(c.fixture), 1);
    std::ostringstream out;
    // An opponent that fails during a game still leaves the match with status 0; it costs the
    // opponent that game, not the run.
    ASSERT_EQ(run_match(match, out, fastTimeouts()), 0) << c.fixture;
    const std::string text = out.str();
    EXPECT_TRUE(contains(text, c.plyEnd)) << c.fixture << "\n" << text;
    EXPECT_TRUE(contains(text, "  game 1/1  [00:00]  we play white, opening 1 " +
                                   std::string(c.gameLine) + "\n"))
        << text;
    EXPECT_TRUE(contains(text, "  >>> level 1500: +1 =0 -0   score 100.0 %")) << text;
    EXPECT_TRUE(contains(text, " Talvek beat every reference (up to SF Elo 1500 with 10 ms/move)"));
    EXPECT_TRUE(contains(text, " match log: " + pgn_path(match) + "\n"));

    const std::string pgn = readFile(pgn_path(match));
    EXPECT_TRUE(contains(pgn, "[Round \"1500.1\"]\n[White \"v2800-ausgeglichen\"]\n"
                              "[Black \"opponent\"]\n[Result \"1-0\"]\n[Termination \"" +
                                  std::string(c.termination) + "\"]\n\n"))
        << pgn;
    // With no level lost, the summary gives the lost side as Elo 0 with 0 ms.
    EXPECT_TRUE(contains(pgn, "; overall +1 =0 -0, winnable up to SF Elo 1500 with 10 ms, "
                              "lost from SF Elo 0 with 0 ms\n"))
        << pgn;
    expectLegalMovetexts(pgn, 1);
  }
}

// We are on move right after the 6 opening plies and fail there, so the loss is reported with 6
// plies and the opponent is not asked for a move.
TEST_F(MatchRun, OurOwnFailuresLoseTheGameForUs) {
  const struct {
    Move move;
    const char* plyLine;
    const char* termination;
  } cases[] = {
      {NULL_MOVE, "      ply 1  white  us 0000 (score 0, depth 0)  -> no move\n",
       "no move available"},
      {makeMoveCode(0, 63), "      ply 1  white  us a1h8 (score 0, depth 0)  -> ILLEGAL\n",
       "we played an illegal move"},
  };
  for (const auto& c : cases) {
    const MatchConfig match = config(fixturePath("opponent_illegal_move.sh"), 1);
    std::ostringstream out;
    // Takes the place of our search and gives the same broken move whatever the position is.
    const OurMover broken = [&](const Position&, const std::vector<uint64_t>&) {
      return OurMove{c.move, 0, 0};
    };
    ASSERT_EQ(run_match(match, out, fastTimeouts(), broken), 0);
    const std::string text = out.str();
    EXPECT_TRUE(contains(text, c.plyLine)) << text;
    EXPECT_TRUE(contains(text, "opening 1 -> LOSS (6 plies, " + std::string(c.termination) + ")"))
        << text;
    EXPECT_TRUE(contains(readFile(pgn_path(match)), "[Result \"0-1\"]\n"));
  }
}

// After two losses in four games, 2 of 4 points or 50 % can still be reached, so game 3 is played.
// After the third loss at most 1 of 4, 25 %, is left and the level stops.
TEST_F(MatchRun, HopelessLevelIsAbortedButCountsAllItsGames) {
  // We never find a move; the opponent answers once as White in game 2 before we fail again.
  MatchConfig match = config(fixturePath("opponent_crash.sh"), 4);
  std::ostringstream out;
  const OurMover none = [](const Position&, const std::vector<uint64_t>&) { return OurMove{}; };
  ASSERT_EQ(run_match(match, out, fastTimeouts(), none), 0);
  const std::string text = out.str();
  EXPECT_TRUE(contains(text, "  game 1/4  [00:00]  we play white, opening 1 -> LOSS")) << text;
  // Six opening plies and the opponent's single reply make 7.
  EXPECT_TRUE(contains(text, "  game 2/4  [00:00]  we play black, opening 1 -> LOSS (7 plies"));
  EXPECT_TRUE(contains(text, "  game 3/4  [00:00]  we play white, opening 2 -> LOSS"));
  EXPECT_FALSE(contains(text, "  game 4/4"));
  EXPECT_TRUE(contains(text, "  -> 50 % unreachable, level aborted after 3 games\n"));
  // The unplayed fourth game counts in the total of 4, although just three losses are listed.
  EXPECT_TRUE(contains(text, " overall: +0 =0 -3   4 games   score 0.0 %\n")) << text;
  EXPECT_TRUE(contains(text, " Talvek is weaker than the weakest reference: SF Elo 1500 with 10 ms/move\n"));
  expectLegalMovetexts(readFile(pgn_path(match)), 3);
}

// Each stage of the set-up has its own status: 2 for the bot id, 3 for starting the opponent, 4
// for its answer to uci and 5 for its answer to isready.
TEST_F(MatchRun, SetUpFailuresEndWithTheirStatus) {
  MatchConfig unknown = config(fixturePath("opponent_no_bestmove.sh"), 1);
  unknown.botId = "v1200";
  std::ostringstream out;
  EXPECT_EQ(run_match(unknown, out, fastTimeouts()), 2);
  // The whole output is compared, so the bot id must be rejected before the banner is printed.
  EXPECT_EQ(out.str(), "match: unknown bot id 'v1200' (see --list-bots)\n");

  // No descriptors left for the opponent's pipes: it cannot be started. (Not in sanitizer
  // builds: their runtime itself needs a pipe to check memory, and misreports without one.)
#ifndef __SANITIZE_ADDRESS__
  std::ostringstream unstarted;
  // A pipe takes two descriptors, so with one left the first pipe already fails.
  withDescriptorsLeft(1, [&] {
    EXPECT_EQ(run_match(config(fixturePath("opponent_no_bestmove.sh"), 1), unstarted,
                        fastTimeouts()),
              3);
  });
  EXPECT_TRUE(unstarted.str().ends_with("match: cannot start opponent engine '" +
                                        fixturePath("opponent_no_bestmove.sh") + "'\n"))
      << unstarted.str();
#endif

  const struct {
    const char* opponent;
    int status;
    const char* message;
  } cases[] = {
      {"/nonexistent/engine", 4, "match: opponent did not answer 'uci'\n"},
      {"opponent_no_readyok.sh", 5, "match: opponent did not answer 'isready'\n"},
  };
  for (const auto& c : cases) {
    // Absolute paths are used as they stand, other names are looked up among the fixtures. The
    // absent program gives status 4, not 3: it shows up as silence after uci, not as a failed
    // start.
    const std::string path = c.opponent[0] == '/' ? c.opponent : fixturePath(c.opponent);
    MatchConfig failing = config(path, 1);
    // A missing weights file is reported but does not stop the match, so the status still comes
    // from the opponent.
    failing.weightsFile = logDir + "/missing.txt";
    std::ostringstream text;
    EXPECT_EQ(run_match(failing, text, fastTimeouts()), c.status) << c.opponent;
    EXPECT_TRUE(contains(text.str(), "match: cannot load weights file " + failing.weightsFile +
                                         " (cannot open '" + failing.weightsFile + "')\n"));
    EXPECT_TRUE(contains(text.str(), "   opponent: " + path + "\n"));
    EXPECT_TRUE(text.str().ends_with(c.message)) << text.str();
    // A failed handshake must not leave a game log behind.
    EXPECT_FALSE(fs::exists(pgn_path(failing)));
  }
}

TEST_F(MatchRun, Chess960GamesStartFromTheirPositionAndCastleKingTakesRook) {
  MatchConfig match = config(fixturePath("opponent_chess960.sh"), 1);
  match.chess960 = true;
  // We free f1 and castle as the opponent does; then we find no move, which ends the game.
  int ply = 0;
  // The counter lives outside the lambda and moves on with each call. The rook leaves f1 because
  // king-side castling puts it back there; g1h1 is then the king taking its own rook. The test ply
  // < 3 keeps the index within the array.
  const OurMover scripted = [&](const Position& pos, const std::vector<uint64_t>&) {
    const char* moves[] = {"f2f3", "f1f2", "g1h1"};
    return OurMove{ply < 3 ? findLegalMove(pos, moves[ply++]) : NULL_MOVE, 0, 0};
  };
  std::ostringstream out;
  ASSERT_EQ(run_match(match, out, fastTimeouts(), scripted), 0);
  const std::string text = out.str();
  EXPECT_TRUE(contains(text, "   variant : Chess960, from the 960 start positions\n")) << text;
  EXPECT_TRUE(contains(text, "      ply 5  white  us g1h1 (score 0, depth 0)  legal\n")) << text;
  EXPECT_TRUE(contains(text, "(...Qkq - 0 1 moves f2f3 f7f6 f1f2 f8f7 g1h1) -> bestmove g8h8  "
                             "legal\n"))
      << text;
  // No opening is played here: our three moves and the three replies are the 6 plies.
  EXPECT_TRUE(contains(text, "we play white, Chess960 start 0 -> LOSS (6 plies, no move "
                             "available)"))
      << text;
  const std::string pgn = readFile(pgn_path(match));
  EXPECT_TRUE(contains(pgn, "[Result \"0-1\"]\n[Termination \"no move available\"]\n"
                            "[Variant \"Chess960\"]\n[SetUp \"1\"]\n"
                            "[FEN \"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1\"]\n"))
      << pgn;
  EXPECT_TRUE(contains(pgn, "\nf2f3 f7f6 f1f2 f8f7 g1h1 g8h8\n")) << pgn;
  // The replay starts from the FEN tag checked above; from the normal start position these moves
  // would not be legal.
  expectLegalMovetexts(pgn, 1);
}

TEST_F(MatchRun, BannerNamesTheLadderMode) {
  const struct {
    bool up;
    int opponentMs;
    const char* levels;
    const char* mode;
  } cases[] = {
      {false, 0, "   levels  : start 1500, step 50, 1 games/level, 10 ms/move\n",
       "   mode    : spot search - Elo first, then opponent time down to 30 ms, at most 1 levels, "
       "hopeless levels aborted early\n"},
      {false, 40, "   levels  : start 1500, step 50, 1 games/level, 10 ms/move (opponent 40 ms)\n",
       "   mode    : single level (opponent time fixed at 40 ms), at most 1 levels\n"},
      {true, 0, "   levels  : start 1500, step 50, 1 games/level, 10 ms/move\n",
       "   mode    : ascending ladder up to Elo 1600\n"},
  };
  for (const auto& c : cases) {
    // This opponent fails the handshake after the banner is out, so the text can be checked
    // without playing a game. The status of run_match is of no interest here.
    MatchConfig match = config(fixturePath("opponent_no_readyok.sh"), 1);
    match.up = c.up;
    match.opponentMs = c.opponentMs;
    std::ostringstream out;
    run_match(match, out, fastTimeouts());
    // Parentheses matter: braces would build a two-character string from 65 and the equals sign.
    const std::string rule(65, '=');
    EXPECT_TRUE(contains(out.str(), rule + "\n Talvek match\n   us      : v2800-ausgeglichen  "
                                           "(style 'Normal', Elo profile 2800)\n"))
        << out.str();
    // Joined into one string, so the levels line, the mode line and the closing rule must follow
    // each other directly.
    EXPECT_TRUE(contains(out.str(), std::string(c.levels) + c.mode + rule + "\n")) << out.str();
  }
}

}  // namespace

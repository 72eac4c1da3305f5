// Match games without an opponent: openings and their seeded extension, the rules that end a
// game, move checking, adjudication, the early level abort and the log file name.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/movegen.h"
#include "eval/weights.h"
#include "match/match_game.h"
#include "test_position.h"

using namespace talvek::core;
using namespace talvek::eval;
using namespace talvek::match;

namespace {

// Tests the parts of a match game that need no running opponent. Games are built either from move
// texts, through new_game and play_move, or by game_start from an opening line and a seed; a
// GameRecord carries the position, the move texts and the position keys that the end rules work
// on. The remaining tests feed tables of positions, move texts and scores to the functions that
// judge moves, adjudicate games, give up on a level and name the log.
GameRecord playedGame(const std::vector<std::string>& moves) {
  GameRecord game = new_game();
  for (const std::string& text : moves) {
    // The text is looked up in the position reached so far, so the order of the list matters.
    const Move move = findLegalMove(game.pos, text);
    // EXPECT is used because the fatal ASSERT form needs a function that returns void.
    EXPECT_NE(move, NULL_MOVE) << text;
    play_move(game, move);
  }
  return game;
}

TEST(MatchOpenings, UnseededPairsStartExactlyAfterTheirLine) {
  for (int pair = 0; pair < 2 * OPENING_LINE_COUNT; ++pair) {
    // Seed 0 switches the random extension off.
    const GameRecord game = game_start(pair, 0);
    const auto& line = OPENING_LINES[pair % OPENING_LINE_COUNT];
    ASSERT_EQ(game.moves, std::vector<std::string>(line.begin(), line.end())) << "pair " << pair;
    // The key list begins with the start position and gains one key per move, so it is one longer
    // than the moves. Threefold detection needs that first key.
    ASSERT_EQ(game.keys.size(), game.moves.size() + 1);
    EXPECT_EQ(game.keys.back(), game.pos.key);
    // White to move after the line means that its number of plies is even.
    EXPECT_EQ(game.pos.sideToMove, WHITE);
  }
}

TEST(MatchOpenings, SeededExtensionIsSharedByAPairAndVariesWithTheSeed) {
  std::set<std::vector<std::string>> starts;
  // The last seed is above the range of a signed 32-bit int, so it has to travel as unsigned.
  for (uint32_t seed : {1u, 2u, 77u, 4000000000u}) {
    for (int pair = 0; pair < 4; ++pair) {
      const GameRecord game = game_start(pair, seed);
      // A non-zero seed adds exactly four plies after the fixed line.
      ASSERT_EQ(game.moves.size(), size_t(OPENING_LINE_PLIES + 4)) << seed << "/" << pair;
      const auto& line = OPENING_LINES[pair];
      EXPECT_TRUE(std::equal(line.begin(), line.end(), game.moves.begin()));
      EXPECT_TRUE(hasLegalMove(game.pos));
      // The extension may not hand over a pawn: the limit of 60 is below the 100 of a middlegame
      // pawn.
      EXPECT_LE(std::abs(material_balance(game.pos, WHITE)), 60);
      // The same seed and pair always give the same start, so both colours play it.
      EXPECT_EQ(game_start(pair, seed).moves, game.moves);
      starts.insert(game.moves);
    }
  }
  // At least 13 of the 16 starts must differ, which leaves room for a few chance repeats.
  EXPECT_GT(starts.size(), 12u);  // 16 starts; seeds and pairs do not collapse onto a few
}

TEST(MatchOpenings, MaterialBalanceCountsMiddlegameValuesFromOurSide) {
  const EvalParams& params = evalParams();
  // The expected values are built from the current parameters, so a new default for a piece does
  // not break the table. With pawn 100 and queen 1225 the third row is 3 * 100 + 1225 = 1525.
  const struct {
    const char* fen;
    int white;  // balance from White's side
  } cases[] = {
      {START_FEN, 0},
      {"rnbqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", params.materialMg[KNIGHT]},
      {"4k3/8/8/8/8/8/PPP5/3QK3 w - - 0 1", 3 * params.materialMg[PAWN] + params.materialMg[QUEEN]},
      {"r3k3/1b6/8/8/8/8/8/4K3 b - - 0 1", -params.materialMg[ROOK] - params.materialMg[BISHOP]},
  };
  for (const auto& c : cases) {
    const Position pos = fromFen(c.fen);
    EXPECT_EQ(material_balance(pos, WHITE), c.white) << c.fen;
    // The side to move plays no part; changing the side asked about just flips the sign.
    EXPECT_EQ(material_balance(pos, BLACK), -c.white) << c.fen;
  }
}

TEST(MatchGames, RulesEndGamesInTheirOrder) {
  // The clock is the FEN's fifth field and counts half-moves: 100 ends the game and 99 does not.
  // Having no legal move is judged first, so the stalemate with clock 120 stays a stalemate.
  const struct {
    const char* fen;
    RuleEnd end;
  } cases[] = {
      {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", RuleEnd::Checkmate},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", RuleEnd::Stalemate},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 120 80", RuleEnd::Stalemate},  // no move beats the clock
      {"8/8/4k3/8/8/4K3/8/7R w - - 100 80", RuleEnd::FiftyMoves},
      {"8/8/4k3/8/8/4K3/8/7R w - - 99 80", RuleEnd::None},
  };
  for (const auto& c : cases) {
    GameRecord game;
    game.pos = fromFen(c.fen);
    // A record built by hand needs the key of its own position, as new_game would have stored it.
    game.keys = {game.pos.key};
    EXPECT_EQ(rule_end(game), c.end) << c.fen;
  }
  // Four plies bring both knights home with the same side to move and the same castling rights, so
  // the position repeats exactly.
  const std::vector<std::string> shuffle = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::vector<std::string> moves = shuffle;
  EXPECT_EQ(rule_end(playedGame(moves)), RuleEnd::None);  // the start position twice
  moves.insert(moves.end(), shuffle.begin(), shuffle.end());
  // Eight plies reach the start position for the third time, counting the beginning of the game.
  EXPECT_EQ(rule_end(playedGame(moves)), RuleEnd::Threefold);
}

TEST(MatchGames, InsufficientMaterialOnlyWhenNoMateIsPossible) {
  // The question is whether a mate can arise at all, not whether it can be forced, so two knights
  // against a bare king play on. Bishops on d5 and f1 both stand on light squares and are dead; c5
  // is dark.
  const struct {
    const char* fen;
    bool dead;
  } cases[] = {
      {"8/8/4k3/8/8/4K3/8/8 w - - 0 1", true},
      {"8/8/4k3/8/8/4K3/8/5B2 w - - 0 1", true},
      {"8/8/4k3/8/8/4K3/8/5n2 w - - 0 1", true},
      {"8/8/4k3/3b4/8/4K3/8/5B2 w - - 0 1", true},   // bishops on one colour
      {"8/8/4k3/2b5/8/4K3/8/5B2 w - - 0 1", false},  // bishops on both colours
      {"8/8/4k3/8/8/4K3/8/4NN2 w - - 0 1", false},
      {"8/8/4k3/8/8/4K3/8/4NB2 w - - 0 1", false},
      {"8/8/4k3/8/8/4K3/4P3/8 w - - 0 1", false},
      {"8/8/4k3/8/8/4K3/8/7r w - - 0 1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(insufficient_material(fromFen(c.fen)), c.dead) << c.fen;
}

TEST(MatchGames, MoveTextsAreJudgedAgainstTheLegalMoves) {
  const Position start = fromFen(START_FEN);
  const Position promotion = fromFen("8/4P2k/8/8/8/8/8/4K3 w - - 0 1");
  // Illegal and NoMove are kept apart: the empty text, "(none)" and "0000" mean the engine offered
  // no move, while "e7e5" is a proper text that White cannot play. A promotion must name its
  // piece, so a bare "e7e8" is illegal.
  const struct {
    const Position& pos;
    const char* text;
    MoveCheck check;
  } cases[] = {
      {start, "e2e4", MoveCheck::Legal},     {start, "g1f3", MoveCheck::Legal},
      {start, "e2e5", MoveCheck::Illegal},   {start, "a1h8", MoveCheck::Illegal},
      {start, "e7e5", MoveCheck::Illegal},   {start, "", MoveCheck::NoMove},
      {start, "(none)", MoveCheck::NoMove},  {start, "0000", MoveCheck::NoMove},
      {promotion, "e7e8q", MoveCheck::Legal}, {promotion, "e7e8n", MoveCheck::Legal},
      {promotion, "e7e8", MoveCheck::Illegal},
  };
  for (const auto& c : cases) {
    // Cleared for each row, so a move left by an earlier row cannot satisfy the check below.
    Move legal = NULL_MOVE;
    EXPECT_EQ(check_move(c.pos, c.text, legal), c.check) << c.text;
    if (c.check == MoveCheck::Legal) {
      // The move handed back must print as the text that was given, promotion letter included.
      EXPECT_EQ(moveToUci(legal), c.text);
    }
  }
}

TEST(MatchGames, AdjudicationNeedsMoreThan150) {
  // The limit itself is still a draw: 150 gives 0 and 151 gives 1, with the same rule mirrored for
  // negative balances.
  const struct {
    int balance;
    int result;
    const char* termination;
  } cases[] = {
      {151, 1, "adjudicated: material up"},   {150, 0, "adjudicated: equal"},
      {0, 0, "adjudicated: equal"},           {-150, 0, "adjudicated: equal"},
      {-151, -1, "adjudicated: material down"},
  };
  for (const auto& c : cases) {
    const GameOutcome outcome = adjudicate(c.balance);
    EXPECT_EQ(outcome.result, c.result) << c.balance;
    EXPECT_EQ(outcome.termination, c.termination) << c.balance;
  }
}

TEST(MatchGames, LevelIsAbortedOnceHalfThePointsAreOutOfReach) {
  // The best reachable score is wins + draws / 2 + games left, and a level is hopeless when that
  // is below games / 2. One draw after 3 of 4 games reaches 1.5 of the 2 needed, so it is; two
  // losses after 2 of 4 can still reach 2, so it is not.
  const struct {
    int wins, draws, played, games;
    bool hopeless;
  } cases[] = {
      {0, 0, 3, 4, true},   // three losses
      {0, 1, 3, 4, true},   // two losses and a draw
      {0, 0, 2, 4, false},  // two losses, two games left
      {1, 0, 3, 4, false},  // a win keeps 2 of 4 reachable
      {0, 0, 1, 2, false},  {0, 0, 2, 2, true},  {0, 1, 2, 2, true},
      {1, 0, 2, 2, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(level_hopeless(c.wins, c.draws, c.played, c.games), c.hopeless)
        << c.wins << "/" << c.draws << " after " << c.played << " of " << c.games;
}

TEST(MatchGames, LogFileNameMakesTheBotIdSafe) {
  MatchConfig config;
  config.logDir = "logs";
  config.startElo = 1350;
  config.maxElo = 1400;
  config.ourMs = 100;
  // The bot id was not set, so this name shows its default.
  EXPECT_EQ(pgn_path(config), "logs/match-v2800-ausgeglichen-1350-1400-100ms.pgn");
  config.botId = "a/b\\c:d";
  // Slash, backslash and colon each become an underscore, so an id cannot add a directory to the
  // path.
  EXPECT_EQ(pgn_path(config), "logs/match-a_b_c_d-1350-1400-100ms.pgn");
}

}  // namespace

// Games with a real engine process behind them: move checks, the engine's replies, time
// forfeits, a killed engine, the player's stated rating, the busy limit and idle expiry.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "core/movegen.h"
#include "server/game_registry.h"

using namespace talvek::core;
using namespace talvek::server;

namespace {

using namespace std::chrono_literals;

// Runs the real program, with 100 ms for each untimed move so that the replies come quickly.
EngineSettings quickEngine() {
  EngineSettings engine;
  engine.path = TALVEK_BINARY;
  engine.untimedMoveMs = 100;
  return engine;
}

// The defaults give an untimed game from the standard start, which is what an empty FEN stands
// for.
GameSetup setupFor(int playerColor, TimeControl control = {"untimed", 0, 0},
                   const std::string& fen = "") {
  GameSetup setup;
  setup.opponent = {"full", "Full strength", 0, ""};
  setup.playerColor = playerColor;
  setup.control = control;
  setup.startFen = fen;
  return setup;
}

// Waits until `done` holds for the game's snapshot, or ten seconds pass.
template <typename Done>
GameSnapshot waitFor(GameSession& game, Done done) {
  // Calls tick() itself because these games are made without a registry that would do it. That
  // makes 200 rounds of 50 ms. After a timeout the last snapshot is returned all the same, so
  // callers must check what they waited for.
  GameSnapshot shot = game.snapshot();
  for (int i = 0; i < 200 && !done(shot); ++i) {
    std::this_thread::sleep_for(50ms);
    game.tick();
    shot = game.snapshot();
  }
  return shot;
}

// Also true once the game is over, since a finished game is not thinking. Tests that need a move
// must check the move count as well.
bool playersTurn(const GameSnapshot& shot) { return !shot.thinking; }
bool ended(const GameSnapshot& shot) { return shot.end.reason != EndReason::None; }

// Malformed means that the text is no coordinate move at all, by its length or by a square off the
// board such as i2. Illegal means well formed but not playable here, including "e2e4q", a
// promotion by a pawn that does not reach the last rank.
TEST(GameSession, ChecksEveryPlayerMoveBeforeTheEngineSeesIt) {
  GameSession game("a", setupFor(WHITE), quickEngine());
  std::string error;
  ASSERT_EQ(game.begin(error), BeginOutcome::Started) << error;
  const struct {
    const char* text;
    MoveOutcome outcome;
  } refused[] = {{"", MoveOutcome::Malformed},       {"e2", MoveOutcome::Malformed},
                 {"e2e4e5", MoveOutcome::Malformed}, {"i2i4", MoveOutcome::Malformed},
                 {"e2e5", MoveOutcome::Illegal},     {"e1g1", MoveOutcome::Illegal},
                 {"e7e5", MoveOutcome::Illegal},     {"e2e4q", MoveOutcome::Illegal}};
  for (const auto& c : refused) EXPECT_EQ(game.playerMove(c.text), c.outcome) << c.text;
  // None of the eight refusals may leave a trace, or the engine would be given a different game.
  EXPECT_TRUE(game.snapshot().moves.empty());

  ASSERT_EQ(game.playerMove("e2e4"), MoveOutcome::Played);
  // Sent straight after the first move, while the engine still owes its reply.
  EXPECT_EQ(game.playerMove("d2d4"), MoveOutcome::NotPlayersTurn);
  const GameSnapshot shot = waitFor(game, playersTurn);
  ASSERT_EQ(shot.moves.size(), 2u);
  EXPECT_EQ(shot.san[0], "e4");
  EXPECT_EQ(shot.turn, WHITE);
  // The expected number is worked out afresh from the snapshot's own FEN, as the engine's reply
  // differs from run to run.
  EXPECT_EQ(shot.legal.size(), [&] {
    Position pos;
    std::string ignored;
    parseFen(pos, shot.fen, ignored);
    MoveList list;
    return size_t(legalMoves(pos, list));
  }());
}

// begin() alone must set the engine thinking when White is the engine's side. The player's move is
// refused until that first move is there.
TEST(GameSession, TheEngineOpensWhenThePlayerHasBlack) {
  GameSession game("b", setupFor(BLACK), quickEngine());
  std::string error;
  ASSERT_EQ(game.begin(error), BeginOutcome::Started) << error;
  EXPECT_EQ(game.playerMove("e7e5"), MoveOutcome::NotPlayersTurn);
  const GameSnapshot shot = waitFor(game, playersTurn);
  ASSERT_EQ(shot.moves.size(), 1u);
  EXPECT_EQ(shot.turn, BLACK);
  EXPECT_FALSE(shot.legal.empty());
}

// Nobody moves: White's 300 ms run out and a tick in waitFor notices it. The game is then closed
// for good, so moves answer GameOver and resigning returns false.
TEST(GameSession, ThePlayersFlagFallsOnTheServerClock) {
  GameSession game("c", setupFor(WHITE, {"tiny", 300, 0}), quickEngine());
  std::string error;
  ASSERT_EQ(game.begin(error), BeginOutcome::Started) << error;
  const GameSnapshot shot = waitFor(game, ended);
  EXPECT_EQ(shot.end.reason, EndReason::Time);
  EXPECT_EQ(shot.end.result, "0-1");
  EXPECT_EQ(shot.clockMs[WHITE], 0);
  EXPECT_EQ(shot.clockRunning, -1);
  EXPECT_TRUE(shot.legal.empty());
  EXPECT_EQ(game.playerMove("e2e4"), MoveOutcome::GameOver);
  EXPECT_FALSE(game.resign());
}

TEST(GameSession, EndsByTheRulesAndByResignation) {
  // A back-rank mate in one: after a1a8 the black king is shut in by its own pawns on f7, g7 and
  // h7.
  GameSession mate("d", setupFor(WHITE, {"untimed", 0, 0}, "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1"),
                   quickEngine());
  std::string error;
  ASSERT_EQ(mate.begin(error), BeginOutcome::Started) << error;
  ASSERT_EQ(mate.playerMove("a1a8"), MoveOutcome::Played);
  // Taken without a tick or a wait, so playerMove itself must find the mate and not ask the engine
  // for a reply.
  GameSnapshot shot = mate.snapshot();
  EXPECT_EQ(shot.end.reason, EndReason::Checkmate);
  EXPECT_EQ(shot.end.result, "1-0");
  EXPECT_FALSE(shot.thinking);

  GameSession resigned("e", setupFor(BLACK), quickEngine());
  ASSERT_EQ(resigned.begin(error), BeginOutcome::Started) << error;
  EXPECT_TRUE(resigned.resign());  // also while the engine thinks
  shot = waitFor(resigned, playersTurn);
  EXPECT_EQ(shot.end.reason, EndReason::Resignation);
  EXPECT_EQ(shot.end.result, "1-0");
  // The engine may or may not have delivered its opening move before the resignation, and both are
  // right.
  EXPECT_TRUE(shot.moves.empty() || shot.moves.size() == 1u);
  EXPECT_FALSE(resigned.resign());
}

// Text that is no FEN, a board without kings, and positions where the side to move has no legal
// move are all refused with the same outcome. The pid of -1 shows that the refused game has no
// engine process.
TEST(GameSession, RefusesStartPositionsThatCannotBePlayed) {
  for (const char* fen : {"garbage", "8/8/8/8/8/8/8/8 w - - 0 1",
                          "R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1",  // already mate
                          "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {     // already stalemate
    GameSession game("f", setupFor(WHITE, {"untimed", 0, 0}, fen), quickEngine());
    std::string error;
    EXPECT_EQ(game.begin(error), BeginOutcome::BadPosition) << fen;
    EXPECT_TRUE(error.starts_with("invalid fen")) << error;
    EXPECT_EQ(game.enginePid(), -1) << fen;
  }
}

TEST(GameSession, AKilledEngineEndsOnlyItsOwnGame) {
  // The player's color picks the state of each engine: with Black for the player the engine
  // searches at once, with White it sits idle until the first move.
  GameSession thinking("g", setupFor(BLACK), quickEngine());
  GameSession waiting("h", setupFor(WHITE), quickEngine());
  GameSession bystander("i", setupFor(WHITE), quickEngine());
  std::string error;
  ASSERT_EQ(thinking.begin(error), BeginOutcome::Started) << error;
  ASSERT_EQ(waiting.begin(error), BeginOutcome::Started) << error;
  ASSERT_EQ(bystander.begin(error), BeginOutcome::Started) << error;
  // One engine dies while it searches, the other while the player thinks.
  kill(thinking.enginePid(), SIGKILL);
  // SIGKILL cannot be caught, so the engine gets no chance to say goodbye and the session has to
  // notice the loss itself.
  kill(waiting.enginePid(), SIGKILL);
  for (GameSession* game : {&thinking, &waiting}) {
    const GameSnapshot shot = waitFor(*game, ended);
    EXPECT_EQ(shot.end.reason, EndReason::Engine) << shot.id;
    // The empty result turns into "*" in the PGN, which is the mark for a game without a result.
    EXPECT_EQ(shot.end.result, "") << shot.id;
    EXPECT_NE(shot.end.message.find("engine"), std::string::npos) << shot.end.message;
    EXPECT_EQ(game->playerMove("e2e4"), MoveOutcome::GameOver);
    EXPECT_NE(game->pgn().find("[Result \"*\"]"), std::string::npos);
  }
  // The third game must still take a move and get its answer, so two moves on the board show that
  // its engine was left alone.
  bystander.tick();
  ASSERT_EQ(bystander.playerMove("e2e4"), MoveOutcome::Played);
  const GameSnapshot shot = waitFor(bystander, playersTurn);
  EXPECT_EQ(shot.moves.size(), 2u);
  EXPECT_EQ(shot.end.reason, EndReason::None);
}

TEST(GameSession, AnEngineThatBreaksTheProtocolEndsTheGameWithAReason) {
  const std::string fixtures = std::string(TESTS_DIR) + "/fixtures/";
  const struct {
    const char* script;
    // Part of the expected end message, or null for the script that already fails in begin(),
    // where no game exists that could end.
    const char* messagePart;
  } cases[] = {{"opponent_illegal_move.sh", "illegal move 'a1h8'"},
               {"opponent_no_bestmove.sh", "did not answer in time"},
               {"opponent_no_readyok.sh", nullptr}};
  for (const auto& c : cases) {
    EngineSettings engine = quickEngine();
    engine.path = fixtures + c.script;
    // Short limits, so that the silent scripts are given up well within the ten seconds that
    // waitFor allows.
    engine.graceMs = 300;
    engine.startMs = 500;
    GameSession game("j", setupFor(BLACK), engine);
    std::string error;
    if (!c.messagePart) {  // no answer to the handshake: the game is not created
      EXPECT_EQ(game.begin(error), BeginOutcome::EngineFailed) << c.script;
      // The error names the command that got no answer.
      EXPECT_NE(error.find("isready"), std::string::npos) << error;
      continue;
    }
    ASSERT_EQ(game.begin(error), BeginOutcome::Started) << c.script << ": " << error;
    const GameSnapshot shot = waitFor(game, ended);
    EXPECT_EQ(shot.end.reason, EndReason::Engine) << c.script;
    EXPECT_NE(shot.end.message.find(c.messagePart), std::string::npos) << shot.end.message;
    // The illegal a1h8 is reported in the message but never entered in the move list.
    EXPECT_TRUE(shot.moves.empty()) << c.script;
  }
}

// The fixture engine makes the stated rating visible: the game opens with e2e4 only for 1560. For
// 1561, one point off, and for no prior at all it ends as an engine failure, so the exact number
// has to arrive before the first search.
TEST(GameSession, APriorIsStatedToTheEngineBeforeTheGameBegins) {
  const struct {
    std::optional<PlayerPrior> prior;
    bool opensWithE4;
  } cases[] = {{PlayerPrior{1560, 140}, true}, {PlayerPrior{1561, 140}, false}, {std::nullopt, false}};
  for (const auto& c : cases) {
    EngineSettings engine = quickEngine();
    engine.path = std::string(TESTS_DIR) + "/server/fixtures/opponent_stated_elo.sh";
    GameSetup setup = setupFor(BLACK);
    setup.prior = c.prior;
    GameSession game("k", setup, engine);
    std::string error;
    ASSERT_EQ(game.begin(error), BeginOutcome::Started) << error;
    // Not thinking covers both outcomes, a move played or a game ended by the engine, so the cases
    // can share one wait.
    const GameSnapshot shot = waitFor(game, [](const GameSnapshot& s) { return !s.thinking; });
    const std::string what = c.prior ? std::to_string(c.prior->elo) : "no prior";
    if (c.opensWithE4) {
      ASSERT_EQ(shot.moves.size(), 1u) << what << ": " << shot.end.message;
      EXPECT_EQ(shot.moves[0], "e2e4") << what;
    } else {
      EXPECT_EQ(shot.end.reason, EndReason::Engine) << what;
      EXPECT_TRUE(shot.moves.empty()) << what;
    }
  }
}

// The registry ticks its games every 50 ms, so idle games are dropped soon after their time
// without the test calling tick().
RegistrySettings registrySettings(int maxGames, int64_t idleMs) {
  RegistrySettings settings;
  settings.maxGames = maxGames;
  settings.idleMs = idleMs;
  settings.tickMs = 50;
  settings.engine = quickEngine();
  return settings;
}

// The limit counts games in progress, not stored ones. With room for two, the third is refused
// until one ends.
TEST(GameRegistry, BoundsTheGamesInProgress) {
  GameRegistry games(registrySettings(2, 600000));
  std::shared_ptr<GameSession> first, second, third;
  std::string error;
  ASSERT_EQ(games.create(setupFor(WHITE), first, error), CreateOutcome::Created) << error;
  ASSERT_EQ(games.create(setupFor(WHITE), second, error), CreateOutcome::Created) << error;
  EXPECT_EQ(games.create(setupFor(WHITE), third, error), CreateOutcome::Busy);
  EXPECT_EQ(games.create(setupFor(WHITE, {"untimed", 0, 0}, "bad"), third, error),
            CreateOutcome::Busy);  // the limit is checked before anything else
  EXPECT_EQ(games.find(first->snapshot().id), first);
  EXPECT_EQ(games.find("0000000000000000"), nullptr);

  ASSERT_TRUE(second->resign());  // a finished game frees its place but stays for its PGN
  // A refused position must not use up the freed place, since the next create has to succeed.
  ASSERT_EQ(games.create(setupFor(WHITE, {"untimed", 0, 0}, "bad"), third, error),
            CreateOutcome::BadPosition);
  ASSERT_EQ(games.create(setupFor(WHITE), third, error), CreateOutcome::Created) << error;
  EXPECT_EQ(games.find(second->snapshot().id), second);
  // The first, the resigned second and the third. The refused requests left nothing behind.
  EXPECT_EQ(games.size(), 3u);
}

TEST(GameRegistry, DropsGamesNobodyLooksAtWithTheirEngines) {
  GameRegistry games(registrySettings(4, 2000));
  std::shared_ptr<GameSession> idle, watched;
  std::string error;
  ASSERT_EQ(games.create(setupFor(WHITE), idle, error), CreateOutcome::Created) << error;
  ASSERT_EQ(games.create(setupFor(WHITE), watched, error), CreateOutcome::Created) << error;
  // Pid and id are noted now, because the pointer to the idle game is given up below.
  const int idlePid = idle->enginePid();
  const std::string idleId = idle->snapshot().id, watchedId = watched->snapshot().id;
  // Lets go of the test's own reference. While it was held, the session and its engine could
  // outlive their removal from the registry.
  idle.reset();
  // find() must not count as looking at a game: the idle one is looked up every 50 ms here and
  // still has to expire after 2000 ms. It is snapshot() that keeps the other one alive.
  for (int i = 0; i < 200 && games.find(idleId); ++i) {
    std::this_thread::sleep_for(50ms);
    watched->snapshot();  // the page polling its game
  }
  EXPECT_EQ(games.find(idleId), nullptr);
  EXPECT_EQ(games.find(watchedId), watched);
  // kill() treats 0 and -1 as whole groups of processes, so the check below makes sense only with
  // a real pid.
  ASSERT_GT(idlePid, 0);
  // The sweep drops the game under the registry lock and ends its engine just after.
  bool engineGone = false;
  for (int i = 0; i < 100 && !engineGone; ++i) {
    // Signal 0 sends nothing and only asks whether the process exists. A zombie still exists, so
    // this turns true only when the engine has ended and has also been waited for.
    engineGone = kill(idlePid, 0) != 0;
    if (!engineGone) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(engineGone) << "the idle game's engine still runs";
}

}  // namespace

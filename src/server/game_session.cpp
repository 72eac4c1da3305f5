/*
 * Plays one game between the player and an engine, with a worker thread for each engine move. The
 * worker waits for the engine without holding lock_, then takes it to apply the answer; functions
 * ending in Locked expect the caller to hold it. While thinking_ is true the worker alone uses
 * engine_, so ending a game then only raises cancel_ and leaves the engine to the worker. A reason
 * in end_ is final: from then on no move is recorded.
 */
#include "server/game_session.h"

#include <chrono>

#include "core/movegen.h"
#include "core/san.h"
#include "core/pgn.h"

namespace talvek::server {

using namespace core;
using namespace match;

int64_t monotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

GameSession::GameSession(std::string id, GameSetup setup, const EngineSettings& engine)
    : id_(std::move(id)),
      setup_(std::move(setup)),
      untimedMoveMs_(engine.untimedMoveMs),
      engine_(engine) {
  touch();
}

GameSession::~GameSession() {
  // The order matters: cancel_ makes the worker's search end, the join waits until it has let go
  // of the engine, and destroying a thread that is still joinable would terminate the program.
  cancel_.store(true);
  if (worker_.joinable()) worker_.join();
  engine_.stop();
}

BeginOutcome GameSession::begin(std::string& error) {
  std::lock_guard guard(lock_);
  const std::string fen = setup_.startFen.empty() ? START_FEN : setup_.startFen;
  if (!parseFen(record_.pos, fen, error) || !isSane(record_.pos, error)) {
    error = "invalid fen: " + error;
    return BeginOutcome::BadPosition;
  }
  record_.keys = {record_.pos.key};
  if (ruleEnd(record_).reason != EndReason::None) {
    error = "invalid fen: the game is already over in that position";
    return BeginOutcome::BadPosition;
  }
  const EngineRole role{setup_.opponent.id, setup_.liveEstimate,
                        setup_.prior ? std::optional<int>(setup_.prior->elo) : std::nullopt};
  if (!engine_.start(role, error)) {
    engine_.stop();
    return BeginOutcome::EngineFailed;
  }
  // The clock starts after the engine is ready, so its set-up costs neither side time.
  clock_ = startClock(setup_.control);
  runClock(clock_, record_.pos.sideToMove, monotonicMs());
  if (record_.pos.sideToMove != setup_.playerColor) startEngineMoveLocked();
  touch();  // idle time counts from the end of the set-up, which may take a while
  return BeginOutcome::Started;
}

void GameSession::recordMoveLocked(Move move) {
  // The notation is made before the move is played, since SAN depends on the position the move is
  // made from.
  san_.push_back(moveToSan(record_.pos, move));
  play_move(record_, move);
  const GameEnd end = ruleEnd(record_);
  if (end.reason != EndReason::None) finishLocked(end);
}

MoveOutcome GameSession::playerMove(const std::string& text) {
  touch();
  std::lock_guard guard(lock_);
  checkFlagLocked();
  if (end_.reason != EndReason::None) return MoveOutcome::GameOver;
  if (thinking_ || record_.pos.sideToMove != setup_.playerColor) return MoveOutcome::NotPlayersTurn;
  Move move = NULL_MOVE;
  switch (check_move(record_.pos, text, move)) {
    case MoveCheck::NoMove:
      return MoveOutcome::Malformed;
    case MoveCheck::Illegal:
      return MoveOutcome::Illegal;
    case MoveCheck::Legal:
      break;
  }
  // Comes after the legality check, so a refused move neither stops the player's clock nor earns
  // the increment. Time can still run out between the flag check above and this reading, hence the
  // second place to forfeit.
  if (!completeMove(clock_, monotonicMs())) {
    finishLocked(timeForfeit(record_.pos, setup_.playerColor));
    return MoveOutcome::GameOver;
  }
  recordMoveLocked(move);
  if (end_.reason == EndReason::None) startEngineMoveLocked();
  return MoveOutcome::Played;
}

bool GameSession::resign() {
  touch();
  std::lock_guard guard(lock_);
  checkFlagLocked();
  if (end_.reason != EndReason::None) return false;
  finishLocked(resignation(setup_.playerColor));
  return true;
}

// Does not call touch(), so the registry's regular ticks do not keep an abandoned game alive. An
// engine that dies during a search is reported by the worker instead.
void GameSession::tick() {
  std::lock_guard guard(lock_);
  checkFlagLocked();
  if (end_.reason == EndReason::None && !thinking_ && !engine_.running())
    finishLocked(engineFailure("its process ended"));
}

void GameSession::checkFlagLocked() {
  if (end_.reason != EndReason::None || !flagFallen(clock_, monotonicMs())) return;
  finishLocked(timeForfeit(record_.pos, clock_.running));
}

void GameSession::finishLocked(const GameEnd& end) {
  end_ = end;
  stopClock(clock_, monotonicMs());
  cancel_.store(true);
  // A searching engine is stopped by its worker, which owns it until the search returns.
  if (!thinking_) engine_.stop();
}

std::string GameSession::positionCommandLocked() const {
  std::string command =
      setup_.startFen.empty() ? "position startpos" : "position fen " + setup_.startFen;
  if (!record_.moves.empty()) command += " moves";
  for (const std::string& move : record_.moves) command += ' ' + move;
  return command;
}

// `budgetMs` is how long think() is told the engine may take. With a clock it is all the engine
// has left: for an engine playing Black with 175000 ms against 180000 and an increment of 2000,
// the budget is 175000 and the command "go wtime 180000 btime 175000 winc 2000 binc 2000".
std::string GameSession::goCommandLocked(int64_t& budgetMs) const {
  const int engineColor = 1 - setup_.playerColor;
  if (!setup_.control.timed()) {
    budgetMs = untimedMoveMs_;
    return "go movetime " + std::to_string(budgetMs);
  }
  const int64_t now = monotonicMs();
  budgetMs = timeLeft(clock_, engineColor, now);
  const std::string increment = std::to_string(setup_.control.incrementMs);
  return "go wtime " + std::to_string(timeLeft(clock_, WHITE, now)) + " btime " +
         std::to_string(timeLeft(clock_, BLACK, now)) + " winc " + increment + " binc " + increment;
}

void GameSession::startEngineMoveLocked() {
  // The previous worker has applied its move (that is what made it the player's turn) and
  // takes the lock no more, so joining it here cannot wait for us.
  if (worker_.joinable()) worker_.join();
  thinking_ = true;
  int64_t budgetMs = 0;
  std::string goCommand = goCommandLocked(budgetMs);
  worker_ = std::thread(&GameSession::engineTurn, this, positionCommandLocked(),
                        std::move(goCommand), budgetMs);
}

void GameSession::engineTurn(std::string positionCommand, std::string goCommand, int64_t budgetMs) {
  EngineReply reply;
  const ThinkEnd outcome = engine_.think(positionCommand, goCommand, budgetMs, cancel_, reply);
  // The engine's clock stops when its move arrives, not after the estimate has been asked.
  const int64_t answeredMs = monotonicMs();
  std::optional<PerformanceFigures> figures;
  // Asked while thinking_ is still true, so no other thread stops or uses the engine meanwhile.
  if (outcome == ThinkEnd::Move && setup_.liveEstimate) figures = engine_.performance();

  std::lock_guard guard(lock_);
  thinking_ = false;
  touch();
  if (figures) updateEstimateLocked(*figures);
  // The game may have ended during the search, by resignation or on time; the engine's move is
  // then dropped.
  if (end_.reason == EndReason::None) {
    if (outcome == ThinkEnd::Move)
      applyEngineMoveLocked(reply.move, answeredMs);
    else
      finishLocked(engineFailure(outcome == ThinkEnd::Died ? "its process ended"
                                                           : "it did not answer in time"));
  }
  // finishLocked leaves the engine running when it ends a game during a search; this is where it
  // is stopped.
  if (end_.reason != EndReason::None) engine_.stop();
}

void GameSession::updateEstimateLocked(const PerformanceFigures& figures) {
  if (figures.population) population_ = figures.population;
  const int player = setup_.playerColor;
  const std::optional<EstimateRange>& range = figures.range[player];
  if (!range) return;  // nothing counted yet: the page keeps waiting
  PlayerEstimate estimate = estimate_.value_or(PlayerEstimate{});
  // The history grows only with the sample count: going from 3 samples to 4 adds a point, a repeat
  // at 4 adds none.
  if (figures.samples[player] > estimate.samples) estimate.history.push_back(range->estimate);
  estimate.elo = range->estimate;
  estimate.low = range->low;
  estimate.high = range->high;
  estimate.firm = range->firm;
  // A firm estimate of 1500 is labelled "1500", one that is not firm by its range, as in
  // "1400-1600".
  estimate.label = range->firm ? std::to_string(range->estimate)
                               : std::to_string(range->low) + "-" + std::to_string(range->high);
  estimate.samples = figures.samples[player];
  estimate.sigma = range->sigma;
  estimate.informative = range->informative;
  estimate.moves = range->moves;
  estimate_ = estimate;
}

void GameSession::applyEngineMoveLocked(const std::string& text, int64_t answeredMs) {
  Move move = NULL_MOVE;
  if (check_move(record_.pos, text, move) != MoveCheck::Legal) {
    finishLocked(engineFailure("it played the illegal move '" + text + "'"));
    return;
  }
  // Charged up to answeredMs, so the time spent on the performance line and on waiting for the
  // lock is not the engine's.
  if (!completeMove(clock_, answeredMs)) {
    finishLocked(timeForfeit(record_.pos, 1 - setup_.playerColor));
    return;
  }
  recordMoveLocked(move);
}

GameSnapshot GameSession::snapshot() {
  touch();
  std::lock_guard guard(lock_);
  checkFlagLocked();
  GameSnapshot shot;
  shot.id = id_;
  shot.setup = setup_;
  shot.fen = toFen(record_.pos);
  shot.startFen = setup_.startFen.empty() ? START_FEN : setup_.startFen;
  shot.turn = record_.pos.sideToMove;
  shot.moves = record_.moves;
  shot.san = san_;
  shot.check = inCheck(record_.pos);
  shot.thinking = thinking_;
  const int64_t now = monotonicMs();
  for (int color : {WHITE, BLACK}) shot.clockMs[color] = timeLeft(clock_, color, now);
  shot.clockRunning = clock_.running;
  shot.estimate = estimate_;
  shot.population = population_;
  shot.end = end_;
  // Legal moves are listed only when it is the player's turn in a live game, so the list is empty
  // while the engine thinks and after the end.
  if (end_.reason == EndReason::None && !thinking_ && shot.turn == setup_.playerColor) {
    MoveList legal;
    legalMoves(record_.pos, legal);
    for (int i = 0; i < legal.count; ++i) shot.legal.push_back(moveToUci(legal.moves[i]));
  }
  return shot;
}

// Neither touches the session nor checks the flag, so counting games in the registry does not keep
// them alive.
bool GameSession::over() {
  std::lock_guard guard(lock_);
  return end_.reason != EndReason::None;
}

std::string GameSession::pgn() {
  touch();
  std::lock_guard guard(lock_);
  checkFlagLocked();
  PgnGame game;
  game.date = pgnDateToday();
  const std::string bot = setup_.opponent.id + " (" + setup_.opponent.name + ")";
  game.white = setup_.playerColor == WHITE ? "Player" : bot;
  game.black = setup_.playerColor == BLACK ? "Player" : bot;
  game.result = end_.result;
  // Base and increment in seconds: 180000 and 2000 ms give "180+2".
  game.timeControl = setup_.control.timed() ? std::to_string(setup_.control.baseMs / 1000) + '+' +
                                                  std::to_string(setup_.control.incrementMs / 1000)
                                            : "-";
  game.startFen = setup_.startFen;
  // record_.pos has moved on with the game, so the start is parsed again for its move number and
  // side to move; begin() has already accepted the same text.
  Position start;
  std::string error;
  parseFen(start, setup_.startFen.empty() ? START_FEN : setup_.startFen, error);
  game.firstMoveNumber = start.fullmoveNumber;
  game.blackMovesFirst = start.sideToMove == BLACK;
  game.san = san_;
  if (end_.reason != EndReason::None) game.termination = end_.message;
  if (estimate_) game.playerEstimate = estimate_->label;
  return writePgn(game);
}

}  // namespace talvek::server

#pragma once
// One game on the play page: the server's record of it, the clocks, and the engine child
// that plays the other side. Every method may be called from any request thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "match/game_record.h"
#include "server/engine_link.h"
#include "server/game_clock.h"
#include "server/game_end.h"

namespace talvek::server {

struct Opponent {
  std::string id;  // bot id, "full" or "adaptive"
  std::string name;
  int elo = 0;  // 0 when the opponent has no fixed rating
  std::string style;
};

// What the page knows of the player from earlier games: where Adaptive starts.
struct PlayerPrior {
  int elo = 0;
  int sigma = 0;
};

struct GameSetup {
  Opponent opponent;
  int playerColor = core::WHITE;
  TimeControl control;
  bool liveEstimate = false;
  std::string startFen;  // empty for the standard start position
  std::optional<PlayerPrior> prior;
};

// The player's whole-game estimate as the page shows it.
struct PlayerEstimate {
  int elo = 0;
  int low = 0, high = 0;  // the range that holds the player's rating
  bool firm = false;      // more moves would hardly narrow the range
  std::string label;      // "1650" once firm, the range "1450-1850" before
  int samples = 0;
  std::optional<int> sigma;  // none from an engine that does not say it
  bool informative = false;  // the range is narrower than the population's spread
  int moves = 0;             // the moves the estimate counted
  std::vector<int> history;  // one entry per rise in the player's rated moves
};

// A copy of everything the page shows, taken under the game's lock.
struct GameSnapshot {
  std::string id;
  GameSetup setup;
  std::string fen, startFen;
  int turn = core::WHITE;
  std::vector<std::string> moves, san, legal;
  bool check = false, thinking = false;
  int64_t clockMs[2] = {0, 0};
  int clockRunning = -1;
  std::optional<PlayerEstimate> estimate;
  std::optional<Population> population;  // the last the engine printed
  GameEnd end;
};

enum class MoveOutcome { Played, Malformed, Illegal, NotPlayersTurn, GameOver };

// Milliseconds on the monotonic clock.
int64_t monotonicMs();

// Why a game could not begin: the player's start position, or our own engine.
enum class BeginOutcome { Started, BadPosition, EngineFailed };

class GameSession {
 public:
  GameSession(std::string id, GameSetup setup, const EngineSettings& engine);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // Checks the start position, starts the engine and, when it moves first, its search. On
  // failure `error` says why.
  BeginOutcome begin(std::string& error);
  MoveOutcome playerMove(const std::string& text);
  // The player gives up; false when the game was already over.
  bool resign();
  // Ends the game when the running clock has run out or the idle engine has died.
  void tick();
  GameSnapshot snapshot();
  std::string pgn();
  bool over();
  int64_t lastTouchedMs() const { return lastTouched_.load(); }
  int enginePid() const { return engine_.pid(); }

 private:
  void touch() { lastTouched_.store(monotonicMs()); }
  void startEngineMoveLocked();
  void engineTurn(std::string positionCommand, std::string goCommand, int64_t budgetMs);
  void applyEngineMoveLocked(const std::string& text, int64_t answeredMs);
  void updateEstimateLocked(const PerformanceFigures& figures);
  void recordMoveLocked(core::Move move);
  void finishLocked(const GameEnd& end);
  void checkFlagLocked();
  std::string positionCommandLocked() const;
  std::string goCommandLocked(int64_t& budgetMs) const;

  const std::string id_;
  const GameSetup setup_;
  const int untimedMoveMs_;
  std::mutex lock_;
  match::GameRecord record_;
  std::vector<std::string> san_;
  GameClock clock_;
  GameEnd end_;
  bool thinking_ = false;
  std::optional<PlayerEstimate> estimate_;
  std::optional<Population> population_;
  EngineLink engine_;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  std::atomic<int64_t> lastTouched_;
};

}  // namespace talvek::server

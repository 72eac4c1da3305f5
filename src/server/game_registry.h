#pragma once
// The games the server holds: created up to a limit of running games, found by id, and
// dropped with their engine processes once nobody has looked at them for a while.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/game_session.h"

namespace talvek::server {

struct RegistrySettings {
  int maxGames = 8;         // games in progress at once
  int64_t idleMs = 600000;  // a game nobody asked about for this long is dropped
  int tickMs = 100;         // how often clocks and engines are checked
  EngineSettings engine;
};

enum class CreateOutcome { Created, Busy, BadPosition, EngineFailed };

class GameRegistry {
 public:
  explicit GameRegistry(const RegistrySettings& settings);
  ~GameRegistry();  // ends every game and its engine

  // A new started game, or Busy past the limit, or why it could not begin, with the reason
  // in `error`.
  CreateOutcome create(const GameSetup& setup, std::shared_ptr<GameSession>& game,
                       std::string& error);
  std::shared_ptr<GameSession> find(const std::string& id);
  // Ends time forfeits and dead engines, and drops idle games; run by the ticker thread.
  void sweep();
  size_t size();

 private:
  size_t gamesInProgressLocked();
  void tickLoop();

  RegistrySettings settings_;
  std::mutex lock_;
  std::map<std::string, std::shared_ptr<GameSession>> games_;
  int starting_ = 0;  // games being set up outside the lock, counted against the limit
  bool stopping_ = false;
  std::condition_variable wake_;
  std::thread ticker_;
};

}  // namespace talvek::server

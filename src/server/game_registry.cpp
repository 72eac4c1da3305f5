/*
 * Keeps the sessions in one map under one lock and does the slow work outside it. create()
 * reserves a place, starts the engine unlocked and then files the session, while a ticker thread
 * sweeps at intervals. Sessions are shared, so one that is dropped here lives on while a caller
 * still holds it.
 */
#include "server/game_registry.h"

#include <vector>

#include "server/session_id.h"

namespace talvek::server {

namespace {

// Finished games are kept for their PGN; this many per allowed running game at most.
constexpr size_t KEPT_GAMES_PER_SLOT = 4;

}  // namespace

GameRegistry::GameRegistry(const RegistrySettings& settings) : settings_(settings) {
  ticker_ = std::thread(&GameRegistry::tickLoop, this);
}

// The ticker is joined before the map is emptied, so no sweep of its own is under way by then.
// Swapping the map into a local lets the registry's references go after the lock is released.
GameRegistry::~GameRegistry() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  ticker_.join();
  std::map<std::string, std::shared_ptr<GameSession>> games;
  {
    std::lock_guard guard(lock_);
    games.swap(games_);
  }
}

size_t GameRegistry::gamesInProgressLocked() {
  size_t count = size_t(starting_);
  for (const auto& [id, game] : games_)
    if (!game->over()) ++count;
  return count;
}

CreateOutcome GameRegistry::create(const GameSetup& setup, std::shared_ptr<GameSession>& game,
                                   std::string& error) {
  std::string id;
  {
    std::lock_guard guard(lock_);
    // Games still starting count too: with a limit of 8, seven running and one starting make the
    // next request Busy.
    if (gamesInProgressLocked() >= size_t(settings_.maxGames)) return CreateOutcome::Busy;
    ++starting_;
    do id = randomSessionId();
    while (games_.count(id));
  }
  // Starting the engine takes a while; other requests go on meanwhile.
  auto session = std::make_shared<GameSession>(id, setup, settings_.engine);
  const BeginOutcome begun = session->begin(error);
  // Declared outside the locked block so that a session dropped for room is released after the
  // lock.
  std::shared_ptr<GameSession> dropped;
  {
    std::lock_guard guard(lock_);
    --starting_;
    if (begun == BeginOutcome::BadPosition) return CreateOutcome::BadPosition;
    if (begun == BeginOutcome::EngineFailed) return CreateOutcome::EngineFailed;
    games_[id] = session;
    // With 8 games allowed, the 33rd entry triggers this. Only a finished game may go; a running
    // one is never evicted for room.
    if (games_.size() > KEPT_GAMES_PER_SLOT * size_t(settings_.maxGames)) {
      // The least recently used finished game makes room.
      auto oldest = games_.end();
      for (auto it = games_.begin(); it != games_.end(); ++it)
        if (it->second->over() && (oldest == games_.end() ||
                                   it->second->lastTouchedMs() < oldest->second->lastTouchedMs()))
          oldest = it;
      if (oldest != games_.end()) {
        dropped = oldest->second;
        games_.erase(oldest);
      }
    }
  }
  game = session;
  return CreateOutcome::Created;
}

std::shared_ptr<GameSession> GameRegistry::find(const std::string& id) {
  std::lock_guard guard(lock_);
  const auto found = games_.find(id);
  return found == games_.end() ? nullptr : found->second;
}

size_t GameRegistry::size() {
  std::lock_guard guard(lock_);
  return games_.size();
}

void GameRegistry::sweep() {
  std::vector<std::shared_ptr<GameSession>> games, idle;
  {
    std::lock_guard guard(lock_);
    const int64_t now = monotonicMs();
    for (auto it = games_.begin(); it != games_.end();) {
      // Running games are dropped as well as finished ones; tick() does not count as a look at a
      // game.
      if (now - it->second->lastTouchedMs() > settings_.idleMs) {
        idle.push_back(it->second);
        it = games_.erase(it);
      } else {
        games.push_back(it->second);
        ++it;
      }
    }
  }
  // Sessions are ticked and destroyed (their engines ended) outside the registry lock.
  for (const auto& game : games) game->tick();
}

void GameRegistry::tickLoop() {
  std::unique_lock guard(lock_);
  while (!stopping_) {
    wake_.wait_for(guard, std::chrono::milliseconds(settings_.tickMs));
    if (stopping_) break;
    // sweep() takes this same lock, which is not recursive.
    guard.unlock();
    sweep();
    guard.lock();
  }
}

}  // namespace talvek::server

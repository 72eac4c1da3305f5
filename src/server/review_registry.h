#pragma once
// The reviews the server holds: started up to a limit of reviews searching at once, found by
// id, cancelled when nobody asks about them any more, and dropped once they have ended.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/review_session.h"

namespace talvek::server {

struct ReviewRegistrySettings {
  int maxRunning = 2;     // reviews searching at once, each with an engine of its own
  // The page asks twice a second while a review runs; a browser may slow a hidden tab's
  // timers to one a minute.
  int64_t idleMs = 180000;
  int depth = REVIEW_DEPTH;
  EngineSettings engine;
};

class ReviewRegistry {
 public:
  explicit ReviewRegistry(const ReviewRegistrySettings& settings) : settings_(settings) {}
  ~ReviewRegistry();  // cancels every review and ends its engine

  // A new started review; nullptr while the limit of running reviews is reached.
  std::shared_ptr<ReviewSession> create(ReviewGame game);
  std::shared_ptr<ReviewSession> find(const std::string& id);
  int maxRunning() const { return settings_.maxRunning; }

 private:
  // Cancels the reviews left alone too long, and moves those that have ended and are idle or
  // beyond the kept number to `dropped`, to be destroyed outside the lock.
  void sweepLocked(std::vector<std::shared_ptr<ReviewSession>>& dropped);

  const ReviewRegistrySettings settings_;
  std::mutex lock_;
  std::map<std::string, std::shared_ptr<ReviewSession>> reviews_;
};

}  // namespace talvek::server

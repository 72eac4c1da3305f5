/*
 * Keeps the reviews in a map under one lock. There is no timer: create() and find() each sweep
 * first, so idle reviews are cancelled and ended ones dropped only when a request comes in.
 * Destroying a session joins its thread, so sessions are taken out of the map under the lock and
 * let go after it.
 */
#include "server/review_registry.h"

#include <algorithm>

#include "server/game_session.h"
#include "server/session_id.h"

namespace talvek::server {

namespace {

// Ended reviews are kept for the page to read; this many per allowed running review at most.
constexpr size_t KEPT_REVIEWS_PER_SLOT = 4;

}  // namespace

ReviewRegistry::~ReviewRegistry() {
  std::map<std::string, std::shared_ptr<ReviewSession>> reviews;
  {
    std::lock_guard guard(lock_);
    reviews.swap(reviews_);
  }
  // Cancelling all of them first lets the engines wind down side by side; the local map then joins
  // the threads one by one as it is destroyed.
  for (auto& [id, review] : reviews) review->cancel();
}

void ReviewRegistry::sweepLocked(std::vector<std::shared_ptr<ReviewSession>>& dropped) {
  const int64_t now = monotonicMs();
  std::vector<std::map<std::string, std::shared_ptr<ReviewSession>>::iterator> ended;
  for (auto it = reviews_.begin(); it != reviews_.end(); ++it) {
    const bool idle = now - it->second->lastTouchedMs() > settings_.idleMs;
    if (!it->second->finished()) {
      // A running review is only cancelled here, as its thread still has to stop the engine.
      // cancel() also renews the last-touched time, so the ended review stays readable for a
      // further idle period.
      if (idle) it->second->cancel();
    } else {
      ended.push_back(it);
    }
  }
  // The least recently seen first.
  std::sort(ended.begin(), ended.end(), [](const auto& a, const auto& b) {
    return a->second->lastTouchedMs() < b->second->lastTouchedMs();
  });
  // With maxRunning at 2 this keeps 8. Of 10 ended reviews, i = 0 and 1 leave 10 and 9 and are
  // dropped; i = 2 leaves 8 and stays.
  const size_t kept = KEPT_REVIEWS_PER_SLOT * size_t(settings_.maxRunning);
  for (size_t i = 0; i < ended.size(); ++i) {
    const bool idle = now - ended[i]->second->lastTouchedMs() > settings_.idleMs;
    if (idle || ended.size() - i > kept) {
      dropped.push_back(ended[i]->second);
      // Erasing from a std::map leaves the other iterators valid, so the rest of `ended` can still
      // be used.
      reviews_.erase(ended[i]);
    }
  }
}

std::shared_ptr<ReviewSession> ReviewRegistry::create(ReviewGame game) {
  // Declared before the guard, so the dropped reviews are destroyed after it is released.
  std::vector<std::shared_ptr<ReviewSession>> dropped;
  std::lock_guard guard(lock_);
  sweepLocked(dropped);
  // Counted by finished() and not by status: a cancelled review holds its place until its engine
  // has stopped, which keeps the number of engines within the limit.
  const auto running = std::count_if(reviews_.begin(), reviews_.end(),
                                     [](const auto& entry) { return !entry.second->finished(); });
  if (running >= settings_.maxRunning) return nullptr;
  std::string id;
  do id = randomSessionId();
  while (reviews_.count(id));
  auto review =
      std::make_shared<ReviewSession>(id, std::move(game), settings_.engine, settings_.depth);
  review->begin();
  reviews_[id] = review;
  return review;
}

std::shared_ptr<ReviewSession> ReviewRegistry::find(const std::string& id) {
  std::vector<std::shared_ptr<ReviewSession>> dropped;
  std::lock_guard guard(lock_);
  sweepLocked(dropped);
  const auto found = reviews_.find(id);
  return found == reviews_.end() ? nullptr : found->second;
}

}  // namespace talvek::server

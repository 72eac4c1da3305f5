#include "adaptive/tracker_phase.h"

#include <algorithm>
#include <optional>
#include <ostream>

#include "adaptive/full_strength.h"
#include "adaptive/performance_tracker.h"
#include "core/clock.h"
#include "search/threads.h"

namespace talvek::adaptive {

using namespace core;
using namespace search;

namespace {

constexpr int64_t MAX_BUDGET_MS = 100;
constexpr int64_t MIN_BUDGET_MS = 8;  // below this no search says anything useful
constexpr int TRACKER_DEPTH = 8;

int64_t nowMs() { return nowNanoseconds() / 1000000; }

bool stopped(const SearchRequest& request) {
  return request.callerStop && request.callerStop->load();
}

const RootMove* findCandidate(const std::vector<RootMove>& candidates, Move move) {
  for (const RootMove& candidate : candidates)
    if (candidate.move == move) return &candidate;
  return nullptr;
}

// A short search of the entry's position; its "info" lines go nowhere. No move overhead:
// the time is the engine's own, with no GUI in between.
SearchResult trackerSearch(const PendingMove& entry, const SearchRequest& parent, int multiPv,
                           int64_t movetime, const std::vector<Move>* restriction) {
  static std::ostream discard(nullptr);
  SearchRequest request;
  request.limits.multiPV = multiPv;
  request.limits.depth = TRACKER_DEPTH;
  request.limits.movetime = movetime;
  request.limits.moveOverhead = 0;
  request.callerStop = parent.callerStop;
  if (restriction) {
    request.hasSearchMoves = true;
    request.searchMoves = *restriction;
  }
  SearchResult result;
  run_search(result, entry.before, request, entry.keys, discard);
  return result;
}

// The first three candidates and the played move, each once.
std::vector<Move> restrictionFor(const std::vector<RootMove>& candidates, Move played) {
  std::vector<Move> moves;
  for (size_t i = 0; i < std::min<size_t>(3, candidates.size()); ++i)
    moves.push_back(candidates[i].move);
  if (std::find(moves.begin(), moves.end(), played) == moves.end()) moves.push_back(played);
  return moves;
}

// Searches the entry at full strength within its share of the time; the candidate list
// afterwards holds the played move unless time or a stop cut the searches short.
bool analyse(const PendingMove& entry, const SearchRequest& request, int64_t perMoveMs,
             std::vector<RootMove>& candidates) {
  const int64_t start = nowMs();
  FullStrengthScope fullStrength;
  int depth = 1;
  if (candidates.empty()) {
    const SearchResult first =
        trackerSearch(entry, request, 3, std::max<int64_t>(2, perMoveMs / 3), nullptr);
    candidates = root_moves(first);
    depth = first.depth;
  }
  if (!stopped(request) && !candidates.empty()) {
    const std::vector<Move> restriction = restrictionFor(candidates, entry.move);
    const int64_t left = perMoveMs - (nowMs() - start);
    const SearchResult second = trackerSearch(entry, request, int(restriction.size()),
                                              std::max<int64_t>(2, left), &restriction);
    candidates = root_moves(second);
    depth = second.depth;
  }
  return !stopped(request) && depth > 0 && findCandidate(candidates, entry.move);
}

}  // namespace

int64_t tracker_budget_ms(const SearchLimits& limits, const Position& root) {
  int64_t budget;
  if (limits.movetime >= 1) {
    budget = limits.movetime / 10;
  } else {
    const int64_t clock = root.sideToMove == WHITE ? limits.wtime : limits.btime;
    budget = clock < 0 ? MAX_BUDGET_MS : clock / 100;
  }
  return std::min(budget, MAX_BUDGET_MS);
}

void run_tracker_phase(const SearchRequest& request, const Position& root) {
  const int64_t budget = tracker_budget_ms(request.limits, root);
  if (budget < MIN_BUDGET_MS || !tracker_enabled()) return;
  const int64_t deadline = nowMs() + budget;
  PerformanceTracker& tracker = performance_tracker();

  while (!stopped(request)) {
    PendingMove entry;
    std::vector<RootMove> candidates;
    size_t pendingCount;
    {
      std::lock_guard lock(tracker_mutex());
      if (tracker.pending.empty()) return;
      entry = tracker.pending.front();
      // Pondering: the position's last move is the reply the engine expects, not yet played.
      if (request.ponder && entry.ply + 1 == tracker.game_moves.size()) return;
      if (toFen(entry.before) == tracker.cache_fen) candidates = tracker.cache_moves;
      pendingCount = tracker.pending.size();
    }

    if (!findCandidate(candidates, entry.move)) {
      const int64_t remaining = deadline - nowMs();
      if (remaining < MIN_BUDGET_MS) return;
      const int64_t searches =
          std::max<int64_t>(1, int64_t(pendingCount) - (request.ponder && pendingCount > 1));
      int64_t perMove = remaining / searches;
      if (perMove < 5) perMove = 4;
      if (!analyse(entry, request, perMove, candidates)) return;
    }

    int best = candidates[0].score;
    for (const RootMove& candidate : candidates) best = std::max(best, candidate.score);
    const int played = findCandidate(candidates, entry.move)->score;
    // The UCI thread changes the game only between searches, so the front is still the entry.
    std::lock_guard lock(tracker_mutex());
    tracker.rate_front(best, played);
  }
}

}  // namespace talvek::adaptive

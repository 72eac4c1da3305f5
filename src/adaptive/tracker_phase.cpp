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

int64_t nowMs() { return nowNanoseconds() / 1000000; }

bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(); }

const RootMove* findCandidate(const std::vector<RootMove>& candidates, Move move) {
  for (const RootMove& candidate : candidates)
    if (candidate.move == move) return &candidate;
  return nullptr;
}

// A short search of the entry's position; its "info" lines go nowhere. No move overhead:
// the time is the engine's own, with no GUI in between. A move time of 0 searches to the
// depth alone.
SearchResult trackerSearch(const PendingMove& entry, const std::atomic<bool>* stop, int depth,
                           int multiPv, int64_t movetime, const std::vector<Move>* restriction) {
  static std::ostream discard(nullptr);
  SearchRequest request;
  request.limits.multiPV = multiPv;
  request.limits.depth = depth;
  request.limits.movetime = movetime;
  request.limits.moveOverhead = 0;
  request.callerStop = stop;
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

// Searches the entry at full strength, within its share of the time when perMoveMs > 0, else
// to the depth alone; the candidate list afterwards holds the played move unless time or a
// stop cut the searches short.
bool analyse(const PendingMove& entry, const std::atomic<bool>* stop, int depth,
             int64_t perMoveMs, std::vector<RootMove>& candidates) {
  const int64_t start = nowMs();
  const auto timeFor = [&](int64_t share) { return perMoveMs > 0 ? std::max<int64_t>(2, share) : 0; };
  FullStrengthScope fullStrength;
  int reached = 1;
  if (candidates.empty()) {
    const SearchResult first = trackerSearch(entry, stop, depth, 3, timeFor(perMoveMs / 3), nullptr);
    candidates = root_moves(first);
    reached = first.depth;
  }
  if (!stopped(stop) && !candidates.empty()) {
    const std::vector<Move> restriction = restrictionFor(candidates, entry.move);
    const SearchResult second =
        trackerSearch(entry, stop, depth, int(restriction.size()),
                      timeFor(perMoveMs - (nowMs() - start)), &restriction);
    candidates = root_moves(second);
    reached = second.depth;
  }
  return !stopped(stop) && reached > 0 && findCandidate(candidates, entry.move);
}

MoveScores scoresOf(const std::vector<RootMove>& candidates, Move played) {
  int best = candidates[0].score;
  for (const RootMove& candidate : candidates) best = std::max(best, candidate.score);
  return {best, findCandidate(candidates, played)->score};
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

  while (!stopped(request.callerStop)) {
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
      if (!analyse(entry, request.callerStop, TRACKER_DEPTH, perMove, candidates)) return;
    }

    const MoveScores scores = scoresOf(candidates, entry.move);
    // The UCI thread changes the game only between searches, so the front is still the entry.
    std::lock_guard lock(tracker_mutex());
    tracker.rate_front(scores.best, scores.played);
  }
}

std::optional<MoveScores> rate_to_depth(const PendingMove& entry, int depth) {
  std::vector<RootMove> candidates;
  if (!analyse(entry, nullptr, depth, 0, candidates)) return std::nullopt;
  return scoresOf(candidates, entry.move);
}

}  // namespace talvek::adaptive

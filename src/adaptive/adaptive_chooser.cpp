#include "adaptive/adaptive_chooser.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/movegen.h"

namespace talvek::adaptive {

using namespace core;
using namespace search;

namespace {

constexpr int32_t MATE_LIMIT = 30000;
constexpr int32_t GOOD_REPLY_MAX_DROP = 30;
constexpr int32_t CLEARLY_WINNING = 300;
constexpr int32_t TACTIC_GAIN = 250;
constexpr int32_t HOLD_TRIGGER = 200;
constexpr int32_t HELP_TRIGGER = 150;
constexpr int32_t SAFE_SWING = 100;  // a chosen line may lose at most this much material
constexpr int SWING_PLIES = 4;

// The chooser's swing counts minor pieces alike: a knight for a bishop is no material.
constexpr int32_t PIECE_VALUES[5] = {100, 300, 300, 500, 900};

int materialDifference(const Position& pos, int side) {
  return core::materialBalance(pos, side, PIECE_VALUES);
}

// A window end ply + length that stays in the 32-bit field.
int32_t windowEnd(int64_t ply, int length) {
  return int32_t(std::min<int64_t>(ply + length, INT32_MAX));
}

// One decision's view of the candidates: comparable scores and the sorted order.
struct Ranking {
  const Position& pos;
  const std::vector<RootMove>& candidates;
  std::vector<int32_t> value;  // comparable score per candidate
  std::vector<size_t> order;   // indices, best first, stable
  int32_t best = 0;
  size_t bestIdx = 0;

  Ranking(const Position& p, const std::vector<RootMove>& c) : pos(p), candidates(c) {
    for (const RootMove& candidate : c) value.push_back(comparable_score(candidate.score));
    for (size_t i = 0; i < c.size(); ++i) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t x, size_t y) { return value[x] > value[y]; });
    if (!order.empty()) {
      bestIdx = order[0];
      best = value[bestIdx];
    }
  }
  int64_t loss(size_t i) const { return int64_t(best) - value[i]; }
  bool safe(size_t i) const {
    return material_swing(pos, candidates[i], SWING_PLIES) <= SAFE_SWING;
  }
};

// Among the candidates that lose at most max_loss and no material, the one steering the
// engine's score toward -target; near-equal ones are varied now and then.
size_t pickToward(const Ranking& r, int32_t target, int32_t tolerance, int32_t max_loss,
                  double u1, double u2) {
  std::vector<size_t> kept;
  for (size_t i : r.order)
    if (r.loss(i) <= max_loss && (i == r.bestIdx || r.safe(i))) kept.push_back(i);
  if (kept.empty()) return r.bestIdx;
  const auto distance = [&](size_t i) { return std::llabs(int64_t(r.value[i]) + target); };
  std::stable_sort(kept.begin(), kept.end(),
                   [&](size_t x, size_t y) { return distance(x) < distance(y); });
  const int64_t limit = tolerance + distance(kept[0]);
  std::vector<size_t> near;
  for (size_t i : kept)
    if (distance(i) <= limit) near.push_back(i);
  if (near.size() >= 2 && u1 < 0.15) {
    const double u = std::isnan(u2) ? 0.0 : std::max(u2, 0.0);
    const double slot = std::min(std::floor(u * double(near.size())), double(near.size() - 1));
    return near[size_t(slot)];
  }
  return near[0];
}

// The first candidate in sorted order with the smallest key among those accepted.
template <typename Accept, typename Key>
bool closest(const Ranking& r, size_t limit, Accept accept, Key key, size_t& chosen) {
  bool found = false;
  int64_t bestKey = 0;
  for (size_t n = 0; n < std::min(limit, r.order.size()); ++n) {
    const size_t i = r.order[n];
    if (!accept(i)) continue;
    const int64_t k = key(i);
    if (!found || k < bestKey) {
      found = true;
      bestKey = k;
      chosen = i;
    }
  }
  return found;
}

bool concessionAllowed(const Ranking& r, const AdaptiveState& s, int64_t ply, int32_t c,
                       double share) {
  if (ply < 14 || !is_level(c) || s.calm < 3 || ply - s.last_adjust < 12 ||
      s.adjusts > 2 || r.candidates.size() < 4 || s.replies.size() < 6 || share < 0 ||
      share >= 0.9)
    return false;
  for (const RootMove& candidate : r.candidates)
    if (candidate.score < -MATE_LIMIT || candidate.score > MATE_LIMIT) return false;
  if (r.best - r.value[r.order.back()] >= 251) return false;
  for (size_t n = 1; n < r.order.size(); ++n)
    if (int64_t(r.value[r.order[n - 1]]) - r.value[r.order[n]] >= 71) return false;
  return true;
}

// Share of good replies in the history, -1 when it is empty.
double shareOfGood(const AdaptiveState& s) {
  if (s.replies.empty()) return -1;
  return double(std::count(s.replies.begin(), s.replies.end(), true)) / double(s.replies.size());
}

int32_t accuracyPercent(double share) {
  return share < 0 ? -1 : int32_t(std::floor(share * 100 + 0.5));
}

// Appends the verdict on the opponent's last reply (the score fell by at most 30 cp since the
// engine's previous move) and keeps the newest bits.
void updateReplies(AdaptiveState& s, int32_t best) {
  if (s.has_expected) s.replies.push_back(int64_t(best) + s.expected <= GOOD_REPLY_MAX_DROP);
  while (s.replies.size() > REPLY_HISTORY_BITS) s.replies.pop_front();
}

struct Choice {
  size_t index;
  const char* label;
};

// The rules in order of precedence; the first that fires decides.
Choice decide(const Ranking& r, AdaptiveState& s, int64_t ply, double u1, double u2,
              double share) {
  const int32_t c = -r.best;  // the player's view
  if (ply < 8) return {r.bestIdx, "eroeffnung"};
  if (r.best >= CLEARLY_WINNING) return {r.bestIdx, "volle_staerke"};
  s.calm = is_level(c) ? s.calm + 1 : 0;
  if (ply <= s.adjust_until) return {r.bestIdx, "anpassung_folge"};
  if (ply <= s.tactic_until) return {r.bestIdx, "taktik_folge"};

  const RootMove& top = r.candidates[r.bestIdx];
  const int lineLength = int(std::min<size_t>(std::max<size_t>(top.pv.size(), 1), 6)) & ~1;
  if (lineLength > 0 && material_swing(r.pos, top, lineLength) <= -TACTIC_GAIN) {
    s.tactic_until = windowEnd(ply, 4);
    return {r.bestIdx, "taktik"};
  }

  if (c >= HOLD_TRIGGER) s.hold = true;
  if (s.hold) return {pickToward(r, 200, 40, 250, u1, u2), "halten"};

  size_t chosen = r.bestIdx;
  if (concessionAllowed(r, s, ply, c, share) &&
      closest(
          r, r.order.size(),
          [&](size_t i) { return i != r.bestIdx && r.loss(i) >= 80 && r.loss(i) <= 130 && r.safe(i); },
          [&](size_t i) { return std::llabs(r.loss(i) - 120); }, chosen)) {
    s.last_adjust = int32_t(std::clamp<int64_t>(ply, INT32_MIN, INT32_MAX));
    s.adjust_until = windowEnd(ply, 8);
    ++s.adjusts;
    return {chosen, "anpassung"};
  }

  if (c <= -HELP_TRIGGER) {
    const bool found = closest(
        r, 5,
        [&](size_t i) {
          return i != r.bestIdx && r.value[i] >= -30 && r.loss(i) >= 1 && r.loss(i) <= 80 &&
                 r.safe(i);
        },
        [&](size_t i) { return std::llabs(int64_t(r.value[i]) - r.best + 80); }, chosen);
    if (!found) return {r.bestIdx, "helfen_keiner"};
    ++s.helped;
    return {chosen, "helfen"};
  }
  return {pickToward(r, 0, 30, 80, u1, u2), "ausgleich"};
}

}  // namespace

int32_t comparable_score(int32_t score) {
  if (score >= -MATE_LIMIT && score <= MATE_LIMIT) return score;
  const int64_t movesToMate = (31001 - std::llabs(int64_t(score))) / 2;
  return int32_t(score > 0 ? 100000 - movesToMate : movesToMate - 100000);
}

int32_t material_swing(const Position& pos, const RootMove& candidate, int plies) {
  const int side = pos.sideToMove;
  const std::vector<Move> line = candidate.pv.empty() ? std::vector<Move>{candidate.move} : candidate.pv;
  Position walk = pos;
  for (size_t n = 0; n < line.size() && int(n) < plies; ++n) {
    const Move move = findLegalMove(walk, moveToUci(line[n]));
    if (move == NULL_MOVE) break;
    makeMove(walk, move);
  }
  return materialDifference(pos, side) - materialDifference(walk, side);
}

AdaptiveDecision choose_adaptive_move(const Position& pos, const std::vector<RootMove>& candidates,
                                      int64_t ply, double u1, double u2, AdaptiveState& state) {
  AdaptiveDecision decision;
  if (candidates.empty()) {
    decision.label = "keine_kandidaten";
    decision.accuracy = accuracyPercent(shareOfGood(state));
    return decision;
  }
  const Ranking ranking(pos, candidates);
  updateReplies(state, ranking.best);
  const double share = shareOfGood(state);
  const Choice choice = decide(ranking, state, ply, u1, u2, share);
  const int32_t selected = -ranking.value[choice.index];
  decision.index = int32_t(choice.index);
  decision.label = choice.label;
  decision.best_for_player = -ranking.best;
  decision.selected_for_player = selected;
  decision.accuracy = accuracyPercent(share);
  state.has_expected = true;
  state.expected = selected;
  return decision;
}

}  // namespace talvek::adaptive

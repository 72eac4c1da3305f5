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
// A comparable mate: this much minus the moves to mate, above every normal score.
constexpr int32_t COMPARABLE_MATE = 100000;
// Mate in n plies scores MATE_SCORE - n; one more makes mate in one (one ply) a move.
constexpr int64_t MATE_PLY_BASE = 31001;
constexpr int32_t GOOD_REPLY_MAX_DROP = 30;
constexpr int64_t OPENING_PLIES = 8;
constexpr int32_t CLEARLY_WINNING = 300;
constexpr int32_t TACTIC_GAIN = 250;
constexpr size_t TACTIC_MAX_PLIES = 6;
constexpr int TACTIC_WINDOW = 4;
constexpr int32_t HOLD_TRIGGER = 200;
constexpr int32_t HELP_TRIGGER = 150;
constexpr int32_t SAFE_SWING = 100;  // a chosen line may lose at most this much material
constexpr int SWING_PLIES = 4;
// "halten" steers toward the player 200 ahead, "ausgleich" toward equality.
constexpr int32_t HOLD_TARGET = 200, HOLD_TOLERANCE = 40, HOLD_MAX_LOSS = 250;
constexpr int32_t EQUALISE_TARGET = 0, EQUALISE_TOLERANCE = 30, EQUALISE_MAX_LOSS = 80;
// The near-equal choices vary with this probability.
constexpr double VARY_CHANCE = 0.15;
// A concession ("anpassung"): when it may happen, and how much it gives.
constexpr int64_t ADJUST_FROM_PLY = 14;
constexpr int32_t ADJUST_CALM_MOVES = 3;
constexpr int64_t ADJUST_SPACING = 12;
constexpr int32_t ADJUST_MAX_BEFORE = 2;  // so at most three a game
constexpr size_t ADJUST_MIN_CANDIDATES = 4;
constexpr size_t ADJUST_MIN_REPLIES = 6;
constexpr double ADJUST_MAX_SHARE = 0.9;
constexpr int64_t ADJUST_MAX_SPREAD = 251;
constexpr int64_t ADJUST_MAX_GAP = 71;
constexpr int64_t ADJUST_LOSS_MIN = 80, ADJUST_LOSS_MAX = 130, ADJUST_LOSS_AIM = 120;
constexpr int ADJUST_WINDOW = 8;
// Giving back ("helfen"): among the first candidates, one that keeps the engine no worse than
// HELP_FLOOR and gives back up to HELP_MAX_LOSS, nearest HELP_AIM.
constexpr size_t HELP_CANDIDATES = 5;
constexpr int32_t HELP_FLOOR = -30;
constexpr int64_t HELP_MAX_LOSS = 80, HELP_AIM = 80;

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
  if (near.size() >= 2 && u1 < VARY_CHANCE) {
    const double u = std::isnan(u2) ? 0.0 : std::max(u2, 0.0);
    const double slot = std::min(std::floor(u * double(near.size())), double(near.size() - 1));
    return near[size_t(slot)];
  }
  return near[0];
}

// The first candidate in sorted order with the smallest key among those accepted.
template <typename Accept, typename Key>
bool closest(const Ranking& r, size_t limit, Accept accept, Key key, size_t& chosen) {
  // With nothing accepted, chosen keeps the caller's value. The strict comparison below leaves a
  // tie with the higher-ranked candidate.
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
  if (ply < ADJUST_FROM_PLY || !is_level(c) || s.calm < ADJUST_CALM_MOVES ||
      ply - s.last_adjust < ADJUST_SPACING || s.adjusts > ADJUST_MAX_BEFORE ||
      r.candidates.size() < ADJUST_MIN_CANDIDATES || s.replies.size() < ADJUST_MIN_REPLIES ||
      share < 0 || share >= ADJUST_MAX_SHARE)
    return false;
  for (const RootMove& candidate : r.candidates)
    if (candidate.score < -MATE_LIMIT || candidate.score > MATE_LIMIT) return false;
  if (r.best - r.value[r.order.back()] >= ADJUST_MAX_SPREAD) return false;
  for (size_t n = 1; n < r.order.size(); ++n)
    if (int64_t(r.value[r.order[n - 1]]) - r.value[r.order[n]] >= ADJUST_MAX_GAP) return false;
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
  // expected is the negated score of the engine's last choice, so the sum is the engine's gain
  // since then. After a move scored 20, a best of 45 gives 25, a good reply; a best of 60 gives
  // 40, a bad one.
  if (s.has_expected) s.replies.push_back(int64_t(best) + s.expected <= GOOD_REPLY_MAX_DROP);
  while (s.replies.size() > REPLY_HISTORY_BITS) s.replies.pop_front();
}

struct Choice {
  size_t index;
  AdaptiveRule rule;
};

// The rules in order of precedence; the first that fires decides.
Choice decide(const Ranking& r, AdaptiveState& s, int64_t ply, double u1, double u2,
              double share) {
  using enum AdaptiveRule;
  const int32_t c = -r.best;  // the player's view
  if (ply < OPENING_PLIES) return {r.bestIdx, Opening};
  if (r.best >= CLEARLY_WINNING) return {r.bestIdx, FullStrength};
  s.calm = is_level(c) ? s.calm + 1 : 0;
  if (ply <= s.adjust_until) return {r.bestIdx, AdjustFollowUp};
  if (ply <= s.tactic_until) return {r.bestIdx, TacticFollowUp};

  const RootMove& top = r.candidates[r.bestIdx];
  const int lineLength =
      int(std::min<size_t>(std::max<size_t>(top.pv.size(), 1), TACTIC_MAX_PLIES)) & ~1;
  if (lineLength > 0 && material_swing(r.pos, top, lineLength) <= -TACTIC_GAIN) {
    s.tactic_until = windowEnd(ply, TACTIC_WINDOW);
    return {r.bestIdx, Tactic};
  }

  if (c >= HOLD_TRIGGER) s.hold = true;
  if (s.hold) return {pickToward(r, HOLD_TARGET, HOLD_TOLERANCE, HOLD_MAX_LOSS, u1, u2), Hold};

  size_t chosen = r.bestIdx;
  if (concessionAllowed(r, s, ply, c, share) &&
      closest(
          r, r.order.size(),
          [&](size_t i) {
            return i != r.bestIdx && r.loss(i) >= ADJUST_LOSS_MIN && r.loss(i) <= ADJUST_LOSS_MAX &&
                   r.safe(i);
          },
          [&](size_t i) { return std::llabs(r.loss(i) - ADJUST_LOSS_AIM); }, chosen)) {
    s.last_adjust = int32_t(std::clamp<int64_t>(ply, INT32_MIN, INT32_MAX));
    s.adjust_until = windowEnd(ply, ADJUST_WINDOW);
    ++s.adjusts;
    return {chosen, Adjust};
  }

  if (c <= -HELP_TRIGGER) {
    const bool found = closest(
        r, HELP_CANDIDATES,
        [&](size_t i) {
          return i != r.bestIdx && r.value[i] >= HELP_FLOOR && r.loss(i) >= 1 &&
                 r.loss(i) <= HELP_MAX_LOSS && r.safe(i);
        },
        [&](size_t i) { return std::llabs(int64_t(r.value[i]) - r.best + HELP_AIM); }, chosen);
    if (!found) return {r.bestIdx, HelpNone};
    ++s.helped;
    return {chosen, Help};
  }
  return {pickToward(r, EQUALISE_TARGET, EQUALISE_TOLERANCE, EQUALISE_MAX_LOSS, u1, u2), Equalise};
}

}  // namespace

const char* adaptiveRuleLabel(AdaptiveRule rule) {
  switch (rule) {
    case AdaptiveRule::NoCandidates: return "keine_kandidaten";
    case AdaptiveRule::Opening: return "eroeffnung";
    case AdaptiveRule::OpeningVariant: return "eroeffnung_variante";
    case AdaptiveRule::FullStrength: return "volle_staerke";
    case AdaptiveRule::AdjustFollowUp: return "anpassung_folge";
    case AdaptiveRule::TacticFollowUp: return "taktik_folge";
    case AdaptiveRule::Tactic: return "taktik";
    case AdaptiveRule::Hold: return "halten";
    case AdaptiveRule::Adjust: return "anpassung";
    case AdaptiveRule::Help: return "helfen";
    case AdaptiveRule::HelpNone: return "helfen_keiner";
    case AdaptiveRule::Equalise: return "ausgleich";
  }
  return "?";
}

int32_t comparable_score(int32_t score) {
  if (score >= -MATE_LIMIT && score <= MATE_LIMIT) return score;
  const int64_t movesToMate = (MATE_PLY_BASE - std::llabs(int64_t(score))) / 2;
  return int32_t(score > 0 ? COMPARABLE_MATE - movesToMate : movesToMate - COMPARABLE_MATE);
}

int32_t material_swing(const Position& pos, const RootMove& candidate, int plies) {
  const int side = pos.sideToMove;
  const std::vector<Move> line = candidate.pv.empty() ? std::vector<Move>{candidate.move} : candidate.pv;
  Position walk = pos;
  for (size_t n = 0; n < line.size() && int(n) < plies; ++n) {
    const Move move = findLegalMove(walk, moveToUci(walk, line[n]));
    if (move == NULL_MOVE) break;
    makeMove(walk, move);
  }
  return materialDifference(pos, side) - materialDifference(walk, side);
}

AdaptiveDecision choose_adaptive_move(const Position& pos, const std::vector<RootMove>& candidates,
                                      int64_t ply, double u1, double u2, AdaptiveState& state) {
  AdaptiveDecision decision;
  if (candidates.empty()) {
    decision.rule = AdaptiveRule::NoCandidates;
    decision.accuracy = accuracyPercent(shareOfGood(state));
    return decision;
  }
  const Ranking ranking(pos, candidates);
  updateReplies(state, ranking.best);
  const double share = shareOfGood(state);
  const Choice choice = decide(ranking, state, ply, u1, u2, share);
  const int32_t selected = -ranking.value[choice.index];
  decision.index = int32_t(choice.index);
  decision.rule = choice.rule;
  decision.best_for_player = -ranking.best;
  decision.selected_for_player = selected;
  decision.accuracy = accuracyPercent(share);
  state.has_expected = true;
  state.expected = selected;
  return decision;
}

}  // namespace talvek::adaptive

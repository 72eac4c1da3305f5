#include "adaptive/player_level.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "adaptive/opponent.h"
#include "adaptive/performance_tracker.h"
#include "bots/elo_label.h"
#include "bots/elo_profile.h"
#include "search/tt.h"

namespace talvek::adaptive {

using namespace bots;

namespace {

AdaptiveStrength strengthMode = AdaptiveStrength::Player;

// gain * (|standing| - from), counted up to cap, with the standing's sign; 0 up to `from`.
double beyond(double standing, double from, double cap, double gain) {
  const double past = std::abs(standing) - from;
  if (past <= 0) return 0;
  return std::copysign(gain * std::min(past, cap - from), standing);
}

// The estimate's weight 1 / sigma^2, estimate_spread added to its sigma in quadrature.
double estimateWeight(const GameEstimate& estimate, const AdaptiveParams& p) {
  const double sigma = std::hypot(estimate.sigma, p.estimateSpread);
  return 1 / (sigma * sigma);
}

// The weight 1 / sigma^2 of prior and estimate together.
double anchorWeight(double priorSigma, const std::optional<GameEstimate>& estimate,
                    const AdaptiveParams& p) {
  const double priorWeight = 1 / (priorSigma * priorSigma);
  return estimate ? priorWeight + estimateWeight(*estimate, p) : priorWeight;
}

// How much a witness of the board weighs against the anchor's 1/sigma^2: the standing's scatter
// in Elo of the level.
double witnessWeight(const AdaptiveParams& p) {
  const double sigma = p.driftSigma / p.driftPerElo;
  return 1 / (sigma * sigma);
}

// The highest level: full strength, which plays as full_strength_label; one past the map's last
// row at least, so that the bridge between them never has a negative width.
double topLevel(int lastMeasuredLabel, const AdaptiveParams& p) {
  return std::max(p.fullStrengthLabel, double(lastMeasuredLabel) + 1);
}

}  // namespace

AdaptiveStrength adaptive_strength() { return strengthMode; }

void set_adaptive_strength(AdaptiveStrength strength) { strengthMode = strength; }

bool parse_adaptive_strength(const std::string& text, AdaptiveStrength& strength) {
  if (text == "player") strength = AdaptiveStrength::Player;
  else if (text == "full") strength = AdaptiveStrength::Full;
  else return false;
  return true;
}

const char* adaptive_strength_name(AdaptiveStrength strength) {
  return strength == AdaptiveStrength::Player ? "player" : "full";
}

const char* levelRuleName(LevelRule rule) {
  switch (rule) {
    case LevelRule::Start: return "start";
    case LevelRule::Follow: return "follow";
    case LevelRule::Repeat: return "repeat";
  }
  return "?";
}

double targetLevel(double prior, double priorSigma, const std::optional<GameEstimate>& estimate,
                   const AdaptiveParams& p) {
  if (!estimate) return prior;
  const double priorWeight = 1 / (priorSigma * priorSigma);
  const double weight = estimateWeight(*estimate, p);
  return (prior * priorWeight + estimate->estimate * weight) / (priorWeight + weight);
}

double edgeShift(double standing, const AdaptiveParams& p) {
  if (standing > 0) return beyond(standing, p.standingDeadZone, p.standingCap, p.edgeGain);
  return beyond(standing, p.engineLeadFrom, p.engineLeadCap, p.engineEdgeGain);
}

double concessions(const AdaptiveParams& p) { return p.driftAtPar / p.driftPerElo; }

double witnessedStrength(double level, double before, double after, const AdaptiveParams& p) {
  const double drift = std::clamp(after - before, -p.driftCap, p.driftCap);
  return level + (drift - p.driftAtPar) / p.driftPerElo;
}

LevelStep nextLevel(const LevelState& state, const LevelInput& in, const AdaptiveParams& p) {
  LevelStep step{state, {}};
  LevelState& s = step.state;
  LevelTerms& terms = step.terms;
  const bool newMove = !s.started || in.ply != s.ply;
  // A tracker reset with the game starts the count again.
  if (s.taken > in.standings.size()) {
    s.taken = 0;
    s.edge = 0;
    s.witnessSum = 0;
    s.witnesses = 0;
  }
  const double edgeBefore = s.edge;
  if (newMove && s.taken < in.standings.size()) {
    // Each new rated move but the game's first, read at the level the engine played before it.
    // Decided standings count too: a player far weaker than the level is only read there.
    if (s.started)
      for (size_t i = std::max<size_t>(s.taken, 1); i < in.standings.size(); ++i) {
        s.witnessSum += witnessedStrength(s.level, in.standings[i - 1], in.standings[i], p);
        ++s.witnesses;
      }
    s.taken = in.standings.size();
    s.edge = edgeShift(in.standings.back(), p);
  }
  terms.anchor = targetLevel(in.prior, in.priorSigma, in.estimate, p);
  {
    const double anchored = anchorWeight(in.priorSigma, in.estimate, p);
    const double w = witnessWeight(p);
    const double strength = (terms.anchor * anchored + s.witnessSum * w) /
                            (anchored + s.witnesses * w);
    const double before = s.balance;
    s.strength = strength;
    s.balance = strength - terms.anchor;
    terms.balanceChange = s.balance - before;
  }
  // The level that plays even with the player stands the chooser's concessions above them.
  const double top = topLevel(in.lastMeasuredLabel, p);
  terms.target = std::clamp(terms.anchor + s.balance + concessions(p) + s.edge, 0.0, top);
  if (!s.started) {
    s.level = std::clamp(in.prior + concessions(p), 0.0, top);
    terms.rule = LevelRule::Start;
  } else if (newMove) {
    const double before = s.level;
    // What the edge adds or takes this move applies at once, the rest of the target a step at
    // a time: a decided lead is given back, and a player pulling ahead met, only at once.
    const double edgeMove = s.edge - edgeBefore;
    s.level = before + std::clamp(terms.target - before, -p.levelStep + std::min(edgeMove, 0.0),
                                  p.levelStep + std::max(edgeMove, 0.0));
    terms.rule = LevelRule::Follow;
  } else {
    terms.rule = LevelRule::Repeat;
  }
  s.fullStrength = double(std::lround(s.level)) >= top;
  s.started = true;
  s.ply = in.ply;
  return step;
}

double bridgedInternal(double level, int lastMeasuredLabel, double lastInternal,
                       const AdaptiveParams& p) {
  const double top = topLevel(lastMeasuredLabel, p);
  if (level >= top) return INTERNAL_ELO_MAX;
  const double share = (level - lastMeasuredLabel) / (top - lastMeasuredLabel);
  return std::round(lastInternal + share * (INTERNAL_ELO_MAX - lastInternal));
}

double readingShift(const LevelState& level, const std::optional<GameEstimate>& estimate) {
  return level.started && estimate ? level.strength - estimate->estimate : 0;
}

double readingSpread(double sigma, double zscore, const AdaptiveParams& p) {
  return zscore * (std::hypot(sigma, p.readingSpread) - sigma);
}

LevelState& player_level() {
  static LevelState level;
  return level;
}

void reset_player_level() { player_level() = LevelState{}; }

void follow_player(int opponent, int64_t ply, std::ostream& out) {
  const AdaptiveParams& params = adaptiveParams();
  const std::optional<int> stated = stated_opponent_elo();
  LevelInput input;
  input.prior = stated ? double(*stated) : params.neutralPrior;
  input.priorSigma = stated ? params.statedPriorSigma : params.neutralPriorSigma;
  input.ply = ply;
  input.lastMeasuredLabel = lastMeasuredLabel();
  LevelStep step;
  {
    std::lock_guard lock(tracker_mutex());
    const PerformanceTracker& tracker = performance_tracker();
    input.estimate = tracker.estimate(opponent);
    for (const RatedMove& move : tracker.rated[opponent]) input.standings.push_back(move.played);
    step = nextLevel(player_level(), input, params);
    step.state.colour = opponent;
  }
  LevelState& level = step.state;
  const int label = int(std::lround(level.level));
  const int last = input.lastMeasuredLabel;
  const double internal = label <= last
                              ? internalEloOfLabel(label)
                              : bridgedInternal(label, last, internalEloOfLabel(last), params);
  applyElo(internal);
  // Table entries hold scores of the other level's evaluation.
  if (level.internal >= 0 && internal != level.internal) search::tt().clear();
  level.internal = internal;
  {
    std::lock_guard lock(tracker_mutex());
    player_level() = level;
  }
  const LevelTerms& t = step.terms;
  out << "info string player level " << label << " internal " << internalLevelText(internal)
      << " estimate ";
  if (input.estimate)
    out << std::lround(input.estimate->estimate) << " range " << std::lround(input.estimate->low)
        << ".." << std::lround(input.estimate->high);
  else
    out << "none";
  out << " balance " << std::lround(level.balance) << " anchor " << std::lround(t.anchor)
      << " change " << std::lround(t.balanceChange) << " witnesses " << level.witnesses
      << " edge " << std::lround(level.edge) << " target " << std::lround(t.target) << " rule "
      << levelRuleName(t.rule) << '\n';
}

}  // namespace talvek::adaptive

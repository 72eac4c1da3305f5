#include "adaptive/player_level.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
#include <ostream>
#include <sstream>

#include "adaptive/performance_tracker.h"
#include "bots/elo_label.h"
#include "bots/elo_profile.h"
#include "bots/label_map.h"
#include "search/tt.h"

namespace talvek::adaptive {

using namespace bots;

namespace {

AdaptiveStrength strengthMode = AdaptiveStrength::Player;
std::optional<int> statedElo;

const char* const TITLES[] = {"GM", "IM", "FM", "WGM", "WIM", "none"};

bool readElo(const std::string& word, std::optional<int>& elo) {
  if (word == "none") {
    elo.reset();
    return true;
  }
  if (word.empty() || word.size() > 4 || word.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int value = std::stoi(word);
  if (value > LABEL_ELO_MAX) return false;
  elo = value;
  return true;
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

bool parse_uci_opponent(const std::string& value, Opponent& opponent, std::string& error) {
  std::istringstream words(value);
  std::string title, elo, kind, name;
  words >> title >> elo >> kind;
  std::getline(words >> std::ws, name);
  Opponent parsed;
  if (std::find(std::begin(TITLES), std::end(TITLES), title) == std::end(TITLES)) {
    error = "title '" + title + "' is not GM, IM, FM, WGM, WIM or none";
    return false;
  }
  if (!readElo(elo, parsed.elo)) {
    error = "elo '" + elo + "' is not a whole number from 0 to " + std::to_string(LABEL_ELO_MAX) +
            " or none";
    return false;
  }
  if (kind != "computer" && kind != "human") {
    error = "'" + kind + "' is not computer or human";
    return false;
  }
  if (name.empty()) {
    error = "no name";
    return false;
  }
  parsed.title = title;
  parsed.computer = kind == "computer";
  parsed.name = name;
  opponent = parsed;
  return true;
}

void set_stated_opponent_elo(std::optional<int> elo) { statedElo = elo; }

std::optional<int> stated_opponent_elo() { return statedElo; }

double target_level(double prior, double priorSigma, const std::optional<GameEstimate>& estimate) {
  if (!estimate) return prior;
  const double priorWeight = 1 / (priorSigma * priorSigma);
  const double estimateWeight = 1 / (estimate->sampling_sigma * estimate->sampling_sigma);
  return (prior * priorWeight + estimate->estimate * estimateWeight) /
         (priorWeight + estimateWeight);
}

namespace {

// gain * (|standing| - deadZone), counted up to cap, with the standing's sign; 0 inside the
// dead zone.
double beyondDeadZone(double standing, double deadZone, double cap, double gain) {
  const double beyond = std::abs(standing) - deadZone;
  if (beyond <= 0) return 0;
  return std::copysign(gain * std::min(beyond, cap - deadZone), standing);
}

}  // namespace

double edge_shift(double standing, double estimate) {
  if (standing > 0) return beyondDeadZone(standing, EDGE_DEAD_ZONE, EDGE_CAP, EDGE_GAIN);
  if (estimate >= CLIMB_END_ESTIMATE) return 0;
  return beyondDeadZone(standing, ENGINE_EDGE_FROM, ENGINE_EDGE_CAP, ENGINE_EDGE_GAIN);
}

double balance_shift(double standing) {
  return beyondDeadZone(standing, BALANCE_DEAD_ZONE, BALANCE_CAP, BALANCE_GAIN / 100);
}

double balance_shift_at(const std::vector<RatedMove>& rated, size_t index, double level,
                        double estimate) {
  const double standing = rated[index].played;
  if (std::abs(standing) <= BALANCE_DEAD_ZONE) {
    const bool stoodBehind =
        std::any_of(rated.begin(), rated.begin() + long(index) + 1,
                    [](const RatedMove& move) { return move.played <= -CLIMB_END; });
    const bool ended = stoodBehind && estimate < CLIMB_END_ESTIMATE;
    return level >= CLIMB_FROM && !ended ? CLIMB_GAIN : 0;
  }
  if (index >= BALANCE_LOOKBACK) {
    const double before = rated[index - BALANCE_LOOKBACK].played;
    const bool sameSide = (standing > 0) == (before > 0);
    if (sameSide && std::abs(standing) < std::abs(before) - BALANCE_CLOSING) return 0;
  }
  return balance_shift(standing);
}

double step_toward(double level, double target, double maxStep) {
  return level + std::clamp(target - level, -maxStep, maxStep);
}

bool full_strength_holds(bool fullStrength, double target,
                         const std::optional<GameEstimate>& estimate) {
  const bool readsStrong = !estimate || estimate->estimate >= CLIMB_END_ESTIMATE;
  return fullStrength && readsStrong &&
         beyondLabelMap(int(std::lround(target + FULL_STRENGTH_HOLD)));
}

double reading_balance(const PlayerLevel& level) {
  const int below = level.recent - std::popcount(level.recent_full);
  const double share = level.recent > 0 ? double(below) / level.recent : 1.0;
  return level.balance - READING_CONCESSIONS * share;
}

double reading_spread(double sigma, double zscore) {
  return zscore * (std::hypot(sigma, READING_SPREAD) - sigma);
}

PlayerLevel& player_level() {
  static PlayerLevel level;
  return level;
}

void reset_player_level() { player_level() = PlayerLevel{}; }

void follow_player(int opponent, int64_t ply, std::ostream& out) {
  PlayerLevel& player = player_level();
  const bool newMove = !player.started || ply != player.ply;  // a position searched again
                                                               // keeps its level
  const double prior = statedElo ? double(*statedElo) : NEUTRAL_PRIOR_ELO;
  const double sigma = statedElo ? STATED_PRIOR_SIGMA : NEUTRAL_PRIOR_SIGMA;
  std::optional<GameEstimate> estimate;
  double estimateTarget = prior;
  {
    std::lock_guard lock(tracker_mutex());
    const PerformanceTracker& tracker = performance_tracker();
    estimate = tracker.estimate(opponent);
    estimateTarget = target_level(prior, sigma, estimate);
    const std::vector<RatedMove>& rated = tracker.rated[opponent];
    player.colour = opponent;
    // A tracker reset with the game starts the count again.
    if (player.balanced > rated.size()) {
      player.balanced = 0;
      player.edge = 0;
    }
    if (newMove && player.balanced < rated.size()) {
      const double readElo =
          estimate ? estimate->estimate : std::numeric_limits<double>::infinity();
      player.edge = edge_shift(rated.back().played, readElo);
      const bool caughtUp =
          std::abs(estimateTarget + player.balance + player.edge - player.level) < LEVEL_STEP;
      for (; player.balanced < rated.size(); ++player.balanced)
        if (caughtUp)
          player.balance += balance_shift_at(rated, player.balanced, player.level, readElo);
      player.balance = std::clamp(player.balance, BALANCE_MIN, BALANCE_MAX);
    }
  }
  const double target = estimateTarget + player.balance + player.edge;
  if (!player.started)
    player.level = prior;
  else if (newMove) {
    const double before = player.level;
    player.level = step_toward(player.level, target, LEVEL_STEP);
    if (full_strength_holds(player.full_strength, target, estimate))
      player.level = std::max(player.level, before);
  }
  player.started = true;
  player.ply = ply;

  const int label = int(std::lround(player.level));
  // Beyond the strongest level measured, full strength (which measured above it) plays.
  const bool beyond = beyondLabelMap(label);
  const double internal = beyond ? double(INTERNAL_ELO_MAX) : internalEloOfLabel(label);
  applyElo(internal);
  // Table entries hold scores of the other level's evaluation.
  if (player.internal >= 0 && internal != player.internal) search::tt().clear();
  player.internal = internal;
  player.full_strength = beyond;
  if (newMove) {
    std::lock_guard lock(tracker_mutex());
    player.recent_full =
        ((player.recent_full << 1) | (beyond ? 1u : 0u)) & ((1u << READING_WINDOW) - 1);
    player.recent = std::min(player.recent + 1, READING_WINDOW);
  }
  out << "info string player level " << label << " internal " << internalLevelText(internal)
      << " estimate ";
  if (estimate)
    out << std::lround(estimate->estimate) << " range " << std::lround(estimate->low) << ".."
        << std::lround(estimate->high);
  else
    out << "none";
  out << " balance " << std::lround(player.balance) << '\n';
}

}  // namespace talvek::adaptive

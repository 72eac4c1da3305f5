#include "bots/elo_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "botdata/knowledge_table.h"
#include "eval/weights.h"

namespace talvek::bots {

using namespace botdata;
using namespace eval;
using namespace search;

namespace {

// The knowledge entry a term fades, or -1 for a term no group stands for.
int knowledgeEntry(const std::string& name) {
  if (name.starts_with("Group.")) {
    const int index = weight_index(name);
    return index >= FIRST_GROUP_WEIGHT && index < FIRST_GROUP_WEIGHT + GROUP_WEIGHT_COUNT
               ? index - FIRST_GROUP_WEIGHT
               : -1;
  }
  if (name.starts_with("Material.")) return GW_MATERIAL;
  if (name.starts_with("Pawns.")) return GW_PAWNS;
  if (name.starts_with("Rooks.")) return GW_ROOKS;
  return -1;
}

int knowledgePercent(const KnowledgeTerm& term, int elo, int floor) {
  // Below the weakest level the floor itself fades toward the bottom internal level, but
  // never to 0, which the weight registry would read as "unset" and restore to 100.
  if (elo < ELO_MIN) return std::min(floor, std::max(1, floor * elo / ELO_MIN));
  if (elo <= term.start) return floor;
  if (elo >= term.full) return 100;
  return floor + (100 - floor) * (elo - term.start) / (term.full - term.start);
}

// Whether the search depth rises between this whole level and the next.
bool depthStepsAfter(int whole) {
  return whole < ELO_MAX && eloLevel(whole + 1).maxDepth > eloLevel(whole).maxDepth;
}

EloLevel bridgeLevel(int elo) {
  EloLevel level = eloLevel(ELO_MAX);
  level.maxDepth = 64;
  level.nodeLimit =
      elo >= INTERNAL_ELO_MAX
          ? 0
          : int(std::lround(BRIDGE_FIRST_NODES *
                            std::exp2(double(elo - ELO_MAX - 1) / BRIDGE_LEVELS_PER_DOUBLING)));
  level.moveError = 0;
  level.blunderPct = 0;
  level.moveNoise = 0;
  return level;
}

}  // namespace

EloLevel eloLevel(int elo) {
  if (elo > ELO_MAX) return bridgeLevel(elo);
  const double t = (elo - ELO_MIN) / double(ELO_MAX - ELO_MIN);
  EloLevel level;
  // Below ELO_MIN t is negative: the power of t has no real value there, so the depth falls
  // on a straight line from 2 instead; every other formula continues unchanged (its base
  // stays positive), which keeps each field continuous and monotone through ELO_MIN.
  level.maxDepth = int(std::round(t >= 0 ? 20 * std::pow(t, 0.85) + 2 : 2 + 3 * t));
  level.nodeLimit = int(std::round(5000 * std::pow(4000.0, t)));
  level.moveError = int(std::round(87 * std::pow(1 - t, 1.6) + 3));
  level.blunderPct = std::round(10 * (10.7 * std::pow(1 - t, 1.3) + 0.3)) / 10;
  level.npsTarget = int(std::round(800 * std::pow(325.0, t)));
  level.moveNoise = std::max(0, int(std::round(0.35 * level.moveError)));
  return level;
}

std::vector<int> eloLevels() {
  std::vector<int> levels;
  for (int elo = ELO_MIN; elo <= ELO_MAX; elo += ELO_STEP) levels.push_back(elo);
  return levels;
}

double snapInternalLevel(double level) {
  const int whole = int(std::floor(level));
  if (!depthStepsAfter(whole)) return double(std::lround(level));
  return std::round(level * 100) / 100;
}

std::string internalLevelText(double level) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", std::round(level * 100) / 100);
  std::string shown = text;
  while (shown.back() == '0') shown.pop_back();
  if (shown.back() == '.') shown.pop_back();
  return shown;
}

void applyElo(double internal) {
  const int elo = int(std::floor(internal));
  apply_weights();
  const int floor = std::clamp(weight_value("Elo.KnowledgeFloor"), 0, 100);
  int32_t* scale = evalParams().KnowledgeScale;
  std::fill(scale, scale + GROUP_WEIGHT_COUNT, 100);
  for (const KnowledgeTerm& term : KNOWLEDGE_TERMS) {
    const int entry = knowledgeEntry(std::string(term.name));
    if (entry >= 0) scale[entry] = knowledgePercent(term, elo, floor);
  }

  const EloLevel level = eloLevel(elo);
  StrengthLimits limits;
  limits.maxDepth = level.maxDepth;
  limits.nodeLimit = uint64_t(level.nodeLimit);
  limits.evalNoise = level.moveError / 2;
  limits.moveNoise = level.moveNoise;
  limits.blunder = int(std::round(level.blunderPct));
  const int permille = int(std::lround((internal - elo) * 1000));
  limits.deeperDepth = depthStepsAfter(elo) && permille > 0 ? eloLevel(elo + 1).maxDepth : 0;
  limits.deeperPermille = limits.deeperDepth ? permille : 0;
  setStrengthLimits(limits);
}

std::string appliedDepthText() {
  const StrengthLimits& limits = strengthLimits();
  std::string text = std::to_string(limits.maxDepth);
  if (limits.deeperPermille > 0)
    text += " (" + std::to_string(limits.deeperDepth) + " on " +
            internalLevelText(limits.deeperPermille / 10.0) + "% of positions)";
  return text;
}

void fullStrength() {
  setStrengthLimits(StrengthLimits{});
  int32_t* scale = evalParams().KnowledgeScale;
  std::fill(scale, scale + GROUP_WEIGHT_COUNT, 100);
}

}  // namespace talvek::bots

/*
 * Turns style text or a boldness number into evaluation weights. The weights are shared state
 * outside this code, and a style replaces what was set before: a reset, then its overrides.
 * Boldness applies the lower of two neighbouring styles first and then moves weights towards the
 * upper one.
 */
#include "bots/styles.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "eval/weights.h"

namespace talvek::bots {

using namespace botdata;
using namespace eval;

namespace {

// Levels count from 1 and the table from 0; the range is not checked here.
const StyleProfile& styleOfLevel(int level) { return STYLE_PROFILES[level - 1]; }

const WeightOverride* findOverride(const StyleProfile& style, std::string_view name) {
  for (const WeightOverride& entry : style.overrides)
    if (entry.name == name) return &entry;
  return nullptr;
}

}  // namespace

const StyleProfile* findStyle(std::string_view text) {
  std::string lower(text);
  // The unsigned char parameter matters: std::tolower is undefined for a negative char.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  for (const StyleProfile& style : STYLE_PROFILES)
    if (style.id == lower || botStyleWord(style) == lower) return &style;
  return nullptr;
}

std::string_view botStyleWord(const StyleProfile& style) {
  return BOT_STYLE_WORDS[style.level - 1];
}

const std::array<std::string_view, BOT_NAMES_PER_STYLE>& botNames(const StyleProfile& style) {
  return BOT_NAMES[style.level - 1];
}

bool applyStyle(std::string_view text) {
  const StyleProfile* style = findStyle(text);
  if (!style) return false;
  // Without the reset, weights that only the former style overrides would stay in force.
  reset_weights();
  for (const WeightOverride& entry : style->overrides)
    set_weight(std::string(entry.name), entry.value);
  return true;
}

void applyBoldness(int boldness) {
  // 34 gives level 3 and blend 4; 50 gives level 5 and blend 0, so the return below comes before
  // level 6 is looked up.
  const int b = std::clamp(boldness, 10, 50);
  const int level = b / 10;
  const int blend = b - 10 * level;
  const StyleProfile& lower = styleOfLevel(level);
  applyStyle(lower.id);
  if (blend == 0) return;

  // The names of both styles: the lower style's in its order, then the upper style's others.
  const StyleProfile& upper = styleOfLevel(level + 1);
  std::vector<std::string_view> names;
  for (const WeightOverride& entry : lower.overrides) names.push_back(entry.name);
  for (const WeightOverride& entry : upper.overrides)
    if (!findOverride(lower, entry.name)) names.push_back(entry.name);

  for (std::string_view name : names) {
    const std::string weight(name);
    const int lo = weight_value(weight);
    const WeightOverride* target = findOverride(upper, name);
    const int hi = target ? target->value : lo;
    // Multiplied before dividing and cut towards zero: lo 20, hi 35 and blend 4 give 20 + 60 / 10
    // = 26.
    set_weight(weight, lo + blend * (hi - lo) / 10);
  }
}

}  // namespace talvek::bots

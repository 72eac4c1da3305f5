/*
 * Treats search limits, knowledge scales and thread count as one bundle that can be read, put back
 * and tested. The scope saves the bundle, switches the engine's shared settings to full strength,
 * and restores them at its end, so nested scopes must close in reverse order.
 */
#include "adaptive/full_strength.h"

#include <algorithm>

#include "bots/elo_profile.h"
#include "search/thread_count.h"

namespace talvek::adaptive {

using namespace bots;
using namespace eval;
using namespace search;

StrengthSettings current_strength() {
  StrengthSettings settings{strengthLimits(), {}, configured_thread_count()};
  const int32_t* scale = evalParams().KnowledgeScale;
  std::copy(scale, scale + GROUP_WEIGHT_COUNT, settings.knowledge.begin());
  return settings;
}

void restore_strength(const StrengthSettings& settings) {
  setStrengthLimits(settings.limits);
  std::copy(settings.knowledge.begin(), settings.knowledge.end(), evalParams().KnowledgeScale);
  set_thread_count(settings.threads);
}

// The thread count plays no part, and a single knowledge group at 99 percent is enough for false.
bool is_full_strength(const StrengthSettings& settings) {
  const StrengthLimits& l = settings.limits;
  return l.maxDepth >= 64 && l.nodeLimit == 0 && l.evalNoise == 0 && l.moveNoise == 0 &&
         l.blunder == 0 &&
         std::all_of(settings.knowledge.begin(), settings.knowledge.end(),
                     [](int32_t percent) { return percent == 100; });
}

bool at_full_strength() { return is_full_strength(current_strength()); }

FullStrengthScope::FullStrengthScope() : saved_(current_strength()) {
  if (!is_full_strength(saved_)) sideTable_.emplace();
  fullStrength();
  set_thread_count(1);
}

// The body runs before the members are destroyed, so the old settings are back before the side
// table is released.
FullStrengthScope::~FullStrengthScope() { restore_strength(saved_); }

}  // namespace talvek::adaptive

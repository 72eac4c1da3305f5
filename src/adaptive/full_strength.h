#pragma once
// The settings that make up the engine's playing strength, and a scope that runs a few
// searches at full strength on one thread in between the games' own settings.

#include <array>
#include <cstdint>

#include "eval/weights.h"
#include "search/strength.h"

namespace talvek::adaptive {

struct StrengthSettings {
  search::StrengthLimits limits;
  std::array<int32_t, eval::GROUP_WEIGHT_COUNT> knowledge;  // the KnowledgeScale percentages
  int threads;                                         // configured count, 0 = automatic
};

StrengthSettings current_strength();
void restore_strength(const StrengthSettings& settings);
// Depth cap at least 64, no handicap, all knowledge.
bool is_full_strength(const StrengthSettings& settings);
bool at_full_strength();

// Full strength and one search thread while it lives. The transposition table is cleared on
// entry and on exit when the saved settings were weaker: its scores belong to the other
// evaluation.
class FullStrengthScope {
 public:
  FullStrengthScope();
  ~FullStrengthScope();
  FullStrengthScope(const FullStrengthScope&) = delete;
  FullStrengthScope& operator=(const FullStrengthScope&) = delete;

 private:
  StrengthSettings saved_;
  bool savedFull_;
};

}  // namespace talvek::adaptive

#pragma once
// The settings that make up the engine's playing strength, and a scope that runs a few
// searches at full strength on one thread in between the games' own settings.

#include <array>
#include <cstdint>
#include <optional>

#include "eval/weights.h"
#include "search/strength.h"
#include "search/tt.h"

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

// Full strength and one search thread while it lives. When the saved settings were weaker, its
// searches use the side table: the game table's scores belong to the other evaluation, and
// the level's search keeps its table warm from move to move, as its bot's does.
class FullStrengthScope {
 public:
  FullStrengthScope();
  ~FullStrengthScope();
  FullStrengthScope(const FullStrengthScope&) = delete;
  FullStrengthScope& operator=(const FullStrengthScope&) = delete;

 private:
  StrengthSettings saved_;
  std::optional<search::SideTableScope> sideTable_;
};

}  // namespace talvek::adaptive

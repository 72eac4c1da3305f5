#pragma once
// The five compiled-in play styles, from cautious (level 1) to reckless (level 5), and the
// words and names that bots of each style carry.

#include <array>
#include <span>
#include <string_view>

namespace talvek::botdata {

// An absolute value for one evaluation weight.
struct WeightOverride {
  std::string_view name;
  int value;
};

struct StyleProfile {
  std::string_view id;    // lower case, used in bot ids and data files
  int level;              // boldness 1..5
  std::string_view name;  // display name, the "Style" option's choice
  std::string_view desc;     // as the data files have always carried it (German)
  std::string_view summary;  // the same in English, for the play page
  std::string_view tags;  // comma-separated, no spaces
  std::span<const WeightOverride> overrides;
};

constexpr int STYLE_COUNT = 5;
constexpr int BOT_NAMES_PER_STYLE = 5;

// In level order: Fortress, Stone, Normal, Fire, Thunder.
extern const std::array<StyleProfile, STYLE_COUNT> STYLE_PROFILES;
// The alternative style word of each level accepted in bot ids, index-aligned with the styles.
extern const std::array<std::string_view, STYLE_COUNT> BOT_STYLE_WORDS;
// Five bot names per style, index-aligned with the styles.
extern const std::array<std::array<std::string_view, BOT_NAMES_PER_STYLE>, STYLE_COUNT>
    BOT_NAMES;

}  // namespace talvek::botdata

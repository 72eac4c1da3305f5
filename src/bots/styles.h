#pragma once
// Looking up and applying the play styles, and blending neighbouring styles by boldness.

#include <string_view>

#include "botdata/style_table.h"

namespace talvek::bots {

// The style whose id or bot style word equals the lower-cased text; nullptr for none.
const botdata::StyleProfile* findStyle(std::string_view text);
// The alternative word for the style in bot ids ("stier" for Thunder).
std::string_view botStyleWord(const botdata::StyleProfile& style);
// The style's bot names, five per style.
const std::array<std::string_view, botdata::BOT_NAMES_PER_STYLE>& botNames(
    const botdata::StyleProfile& style);

// Restores every weight to its default, then writes the style's overrides. False, with
// nothing changed, when no style matches the text.
bool applyStyle(std::string_view text);
// Boldness 10..50 (clamped): tens pick the style level, units blend towards the next level.
void applyBoldness(int boldness);

}  // namespace talvek::bots

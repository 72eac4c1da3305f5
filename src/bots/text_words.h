#pragma once
// Reading the words of one line of a text data file.

#include <string_view>

namespace talvek::bots {

inline constexpr std::string_view BLANKS = " \t\r\n";

// The text without leading and trailing blanks.
std::string_view trim(std::string_view text);
// Reads the next blank-separated word at pos; empty when the text is used up.
std::string_view nextWord(std::string_view text, size_t& pos);
// A whole word of decimal digits with an optional sign, within int range.
bool parseInteger(std::string_view word, int& value);
// An unsigned number of at most four digits with up to two decimals: "727", "727.4", "727.45".
bool parseLevelNumber(std::string_view word, double& value);

}  // namespace talvek::bots

#pragma once
// The UCI option table: the fixed engine options followed by one spin option per evaluation
// weight, the "uci" option lines and the "setoption" handler.

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace talvek::uci {

struct UciOption {
  std::string name;  // exact, case-sensitive
  std::string type;  // spin, check, combo, string or button
  std::string defaultValue;
  std::string value;
  int min = 0;
  int max = 0;
  int weightIndex = -1;  // registry index of a weight option, -1 otherwise
  std::vector<std::string> vars;  // combo choices
};

std::vector<UciOption>& optionTable();
// Copy of the whole table kept while the Adaptive mode is on, so switching it off can
// restore every value; options that stay settable in that mode are mirrored into it.
std::optional<std::vector<UciOption>>& savedOptions();

void buildOptions();
UciOption* findOption(std::string_view name);
void printOptions(std::ostream& out);
// The words after "setoption": name <name words> [value <value words>].
void setOption(std::istream& words);
// Sets every weight option's value to its weight's current value.
void refreshWeightOptions();
// Applies the bot, mirrors its Elo, style and limited strength in the options and prints two
// confirmation lines; an id without a known style only prints a not-found line.
void selectBot(const std::string& id);

// Reads a weights file into the registry and reports the outcome as info lines.
void loadWeightsAndReport(const std::string& path);

// Milliseconds kept back from every move's time budget ("Move Overhead").
int moveOverhead();

// Whether "position" reads and the engine writes Chess960 ("UCI_Chess960").
bool chess960Enabled();

}  // namespace talvek::uci

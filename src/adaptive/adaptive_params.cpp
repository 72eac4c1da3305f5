#include "adaptive/adaptive_params.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "bots/data_dir.h"

namespace talvek::adaptive {

namespace {

AdaptiveParams paramsInForce;
std::string paramsFile;

using P = AdaptiveParams;

}  // namespace

const std::vector<AdaptiveParamEntry>& adaptive_param_table() {
  static const std::vector<AdaptiveParamEntry> table = {
      {"neutral_prior", &P::neutralPrior, 100, 3400, false,
       "where a player without a stated rating starts: against a weaker player the engine can "
       "always give back what it gained, against a stronger one a deficit stays"},
      {"neutral_prior_sigma", &P::neutralPriorSigma, 1, 2000, false,
       "how far such a player may be from it: anything but sure"},
      {"stated_prior_sigma", &P::statedPriorSigma, 1, 2000, false,
       "how far a player may be from the rating a GUI states (UCI_Opponent): fairly sure"},
      {"level_step", &P::levelStep, 1, 1000, false,
       "the most the level moves in one move of the engine, so one lucky or unlucky move "
       "cannot swing it"},
      {"standing_dead_zone", &P::standingDeadZone, 0, 1000, false,
       "a standing (cp, the player's view) within this much is a level game: the balance and "
       "the player's edge count only what lies beyond it"},
      {"standing_cap", &P::standingCap, 0, 5000, false,
       "standings count up to this much: beyond it the game is decided and counts no more"},
      {"balance_gain", &P::balanceGain, 0, 200, false,
       "Elo the balance learns per rated move for each 100 cp of standing beyond the dead "
       "zone: slow, since it keeps what it learns"},
      {"balance_min", &P::balanceMin, -3000, 0, false,
       "the balance goes no lower: an engine's early lead against a weak player wound it so "
       "far down (to -1200) that the player won most games once the lead was gone"},
      {"balance_max", &P::balanceMax, 0, 3000, false,
       "the balance goes no higher: what a lasting edge of the player can add"},
      {"balance_closing", &P::balanceClosing, 0, 1000, false,
       "nothing is added while the standing has shrunk by more than this over the lookback: "
       "the level in force is already closing it"},
      {"balance_lookback", &P::balanceLookback, 1, 20, true,
       "the rated moves over which the standing's shrinking is judged"},
      {"climb_from", &P::climbFrom, 0, 3400, false,
       "from this level up a game that stays level raises the balance: above it the short "
       "search can no longer tell a strong player from a stronger one"},
      {"climb_gain", &P::climbGain, 0, 500, false,
       "Elo the balance climbs per rated move in a game the engine has not won: no better than "
       "the dead zone for the player, and the engine never yet ahead by engine_lead_from"},
      {"engine_lead_from", &P::engineLeadFrom, 0, 5000, false,
       "balance and edge count only the engine's lead beyond this (cp), which the chooser no "
       "longer gives back, and the estimate lowers the level only once the engine has led by "
       "it: counting the smaller leads too sank the level twice over, and the strongest players "
       "took the game"},
      {"engine_lead_cap", &P::engineLeadCap, 0, 5000, false,
       "the engine's lead counts up to this much: beyond it the game is decided"},
      {"edge_gain", &P::edgeGain, 0, 10, false,
       "Elo per cp the level rises at once, beyond the step cap, while the player stands better "
       "than the dead zone, so a player who pulls ahead meets a stronger level before the lead "
       "is decisive"},
      {"engine_edge_gain", &P::engineEdgeGain, 0, 10, false,
       "Elo per cp the level falls at once while the engine leads by more than engine_lead_from, "
       "where the chooser plays its best move: the middle of the panel lost its games to one "
       "blunder, which the step-capped balance gave back too late"},
      {"full_strength_hold", &P::fullStrengthHold, 0, 2000, false,
       "full strength gives way only to a target this far below the map's last row: stepping "
       "down to the last row brings back all the chooser's concessions at once"},
      {"own_move_in_level_games_from", &P::ownMoveInLevelGamesFrom, 0, 3400, false,
       "from this level up the level plays its own move in a level game: players this strong "
       "keep every edge the chooser hands them there"},
      {"reading_concessions", &P::readingConcessions, 0, 2000, false,
       "what the chooser's concessions are worth: the performance line takes it off the "
       "balance as far as the recent levels played below full strength"},
      {"reading_window", &P::readingWindow, 1, 30, true,
       "how many recent levels that share is taken over"},
      {"reading_spread", &P::readingSpread, 0, 2000, false,
       "added in quadrature to the estimate's standard deviation for the reading's range: the "
       "balance differs from game to game by more than the player's strength"},
  };
  return table;
}

bool parseAdaptiveParams(std::istream& in, AdaptiveParams& params, std::string& error) {
  AdaptiveParams read = params;
  std::set<std::string> seen;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string name, value, extra;
    if (!(words >> name) || name[0] == '#') continue;
    const auto fail = [&](const std::string& problem) {
      error = "line " + std::to_string(number) + ": " + problem;
      return false;
    };
    const auto& table = adaptive_param_table();
    const auto entry = std::find_if(table.begin(), table.end(),
                                    [&](const AdaptiveParamEntry& e) { return name == e.name; });
    if (entry == table.end()) return fail("unknown name '" + name + "'");
    if (!seen.insert(name).second) return fail("'" + name + "' given twice");
    if (!(words >> value) || (words >> extra)) return fail("expected '" + name + " <value>'");
    double parsed = 0;
    const auto [rest, problem] =
        std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (problem != std::errc() || rest != value.data() + value.size() ||
        !std::isfinite(parsed))
      return fail("'" + value + "' is not a number");
    if (parsed < entry->min || parsed > entry->max ||
        (entry->whole && parsed != std::floor(parsed))) {
      std::ostringstream range;
      range << name << ' ' << value << " is outside " << entry->min << ".." << entry->max
            << (entry->whole ? " or not whole" : "");
      return fail(range.str());
    }
    read.*(entry->field) = parsed;
  }
  params = read;
  return true;
}

std::string adaptiveParamsText(const AdaptiveParams& params) {
  std::ostringstream out;
  out << "# Adaptive's level: every tuned number, each with its reason (docs/adaptive.md).\n"
         "# A name left out keeps its built-in value; unknown names, values out of range and\n"
         "# names given twice refuse the whole file.\n";
  for (const AdaptiveParamEntry& entry : adaptive_param_table())
    out << "\n# " << entry.reason << "\n" << entry.name << ' ' << params.*(entry.field) << '\n';
  return out.str();
}

const AdaptiveParams& adaptiveParams() { return paramsInForce; }

const std::string& adaptiveParamsFile() { return paramsFile; }

bool loadDataDirectoryAdaptiveParams(std::ostream& out) {
  const std::string path = bots::findDataFile(ADAPTIVE_FILE_NAME);
  if (path.empty()) {
    paramsInForce = AdaptiveParams{};
    paramsFile.clear();
    return false;
  }
  loadAdaptiveParams(path, out);
  return true;
}

bool loadAdaptiveParams(const std::string& path, std::ostream& out) {
  paramsInForce = AdaptiveParams{};
  paramsFile.clear();
  std::ifstream probe(path);
  if (!probe) {
    out << "info string adaptive parameters error: " << path
        << " cannot be read (built-in values in force)" << std::endl;
    return false;
  }
  if (!bots::loadDataFile(path, parseAdaptiveParams, paramsInForce, out, "adaptive parameters",
                          "built-in values in force"))
    return false;
  paramsFile = path;
  return true;
}

}  // namespace talvek::adaptive

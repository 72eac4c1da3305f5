/*
 * Holds the tuned numbers in force, together with the path they were read from, as state shared by
 * the whole process. One table ties each name in the file to a struct member, a range and a
 * reason; the parser looks names up in it and the writer walks it, so both speak of the same set.
 * Loading first puts the built-in values back, then parses over them, and notes the path only once
 * that has succeeded. Nothing here takes a lock, so a load must not overlap with a reader on
 * another thread.
 */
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

// Starts from the member initialisers in the struct, so the getters give the built-in values even
// before any load.
AdaptiveParams paramsInForce;
std::string paramsFile;

using P = AdaptiveParams;

}  // namespace

// A number without a row here can neither be set from a file nor appear in the written text. Both
// bounds are inclusive, and the order of the rows is the order in which adaptiveParamsText writes
// them. The built-in values themselves stay in the struct, so a changed default must still fit the
// range given here.
const std::vector<AdaptiveParamEntry>& adaptive_param_table() {
  static const std::vector<AdaptiveParamEntry> table = {
      {"neutral_prior", &P::neutralPrior, 100, 3400,
       "where a player without a stated rating starts: against a weaker player the engine can "
       "always give back what it gained, against a stronger one a deficit stays (from 2000, "
       "stockfish's limiter at 2000 led by move 20 in most games)"},
      {"neutral_prior_sigma", &P::neutralPriorSigma, 1, 2000,
       "how far such a player may be from it: anything but sure"},
      {"stated_prior_sigma", &P::statedPriorSigma, 1, 2000,
       "how far a player may be from the rating a GUI states (UCI_Opponent): fairly sure"},
      {"estimate_spread", &P::estimateSpread, 0, 3000,
       "added in quadrature to the estimate's standard deviation where the level weighs it: on "
       "the panel it read glaurung at depth 8 some 400 above its rating and stockfish's limiter "
       "at 2000 up to 500 below, further than its own range allows"},
      {"level_step", &P::levelStep, 1, 1000,
       "the most the level moves in one move of the engine, so one lucky or unlucky move "
       "cannot swing it"},
      {"standing_dead_zone", &P::standingDeadZone, 0, 1000,
       "a standing (cp, the player's view) within this much is a level game: the player's edge "
       "counts only what lies beyond it"},
      {"standing_cap", &P::standingCap, 0, 5000,
       "standings count up to this much: beyond it the game is decided and counts no more"},
      {"drift_per_elo", &P::driftPerElo, 0.001, 1,
       "cp a move the standing moves toward the player for each Elo the level stands below "
       "them: fitted on the games of the tuning half, each position scored by a depth-8 search"},
      {"drift_at_par", &P::driftAtPar, -100, 100,
       "cp a move the standing moves toward a player as strong as the level: the chooser's "
       "concessions, from the same fit"},
      {"drift_cap", &P::driftCap, 1, 3000,
       "a standing's move counts up to this much: one blunder is a witness, not the verdict (at "
       "100 one blunder took 640 off the level at once)"},
      {"drift_sigma", &P::driftSigma, 1, 1000,
       "how far one counted move may stray from the fit (cp): smaller than its scatter, since "
       "the moves of one game err alike; at 35 prior and estimate, near 1900 for every engine of "
       "the panel, still weighed a fifth of the reading at ply 80"},
      {"full_strength_label", &P::fullStrengthLabel, 0, 3400,
       "the level full strength plays at, as its standing's moves count: from the same fit, "
       "against the panel's strongest; past the map's last row the level bridges to it"},
      {"engine_lead_from", &P::engineLeadFrom, 0, 5000,
       "the engine's edge counts only its lead beyond this (cp), which the chooser no longer "
       "gives back on its own"},
      {"engine_lead_cap", &P::engineLeadCap, 0, 5000,
       "the engine's lead counts up to this much: beyond it the game is decided"},
      {"edge_gain", &P::edgeGain, 0, 10,
       "Elo per cp the level rises at once, beyond the step cap, while the player stands better "
       "than the dead zone, so a player who pulls ahead meets a stronger level before the lead "
       "is decisive"},
      {"engine_edge_gain", &P::engineEdgeGain, 0, 10,
       "Elo per cp the level falls at once while the engine leads by more than engine_lead_from, "
       "where the chooser plays its best move: the middle of the panel lost its games to one "
       "blunder, which a level a step at a time gave back too late"},
      {"own_move_in_level_games_from", &P::ownMoveInLevelGamesFrom, 0, 3400,
       "from this level up the level plays its own move in a level game: players this strong "
       "keep every edge the chooser hands them there"},
      {"reading_spread", &P::readingSpread, 0, 2000,
       "added in quadrature to the estimate's standard deviation for the reading's range: what "
       "the board reads differs from game to game by more than the player's strength"},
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
    // A '#' opens a comment only at the start of a line's first word. A remark after a value, as
    // in "level_step 100 # slow", counts as extra words and is refused below.
    if (!(words >> name) || name[0] == '#') continue;
    const auto fail = [&](const std::string& problem) {
      error = "line " + std::to_string(number) + ": " + problem;
      return false;
    };
    const auto& table = adaptive_param_table();
    const auto entry = std::find_if(table.begin(), table.end(),
                                    [&](const AdaptiveParamEntry& e) { return name == e.name; });
    if (entry == table.end()) return fail("unknown name '" + name + "'");
    // insert reports whether the name was new, so a second line for it is refused even if it
    // repeats the same value.
    if (!seen.insert(name).second) return fail("'" + name + "' given twice");
    if (!(words >> value) || (words >> extra)) return fail("expected '" + name + " <value>'");
    double parsed = 0;
    // from_chars ignores the locale, so the decimal sign is a point on every machine. It stops at
    // the first character that does not fit: "100cp" yields 100 with rest at 'c', which is why
    // rest must reach the end. It also accepts "inf" and "nan"; a NaN would slip through the range
    // test below, where both comparisons come out false.
    const auto [rest, problem] =
        std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (problem != std::errc() || rest != value.data() + value.size() ||
        !std::isfinite(parsed))
      return fail("'" + value + "' is not a number");
    // The bounds themselves are allowed: level_step 1 passes, level_step 0.5 is refused. The
    // message quotes the value as it was typed.
    if (parsed < entry->min || parsed > entry->max) {
      std::ostringstream range;
      range << name << ' ' << value << " is outside " << entry->min << ".." << entry->max;
      return fail(range.str());
    }
    read.*(entry->field) = parsed;
  }
  params = read;
  return true;
}

// The result can be read back by parseAdaptiveParams. Each reason is written behind a single '#',
// so it must not contain a line break, or its second line would be taken for a name. Numbers go
// out with the stream's default six significant digits, enough for the built-in values such as
// 0.032 and 2150.
std::string adaptiveParamsText(const AdaptiveParams& params) {
  std::ostringstream out;
  out << "# Adaptive's level: every tuned number, each with its reason (docs/adaptive.md).\n"
         "# A name left out keeps its built-in value; unknown names, values out of range and\n"
         "# names given twice refuse the whole file.\n";
  for (const AdaptiveParamEntry& entry : adaptive_param_table())
    out << "\n# " << entry.reason << "\n" << entry.name << ' ' << params.*(entry.field) << '\n';
  return out.str();
}

// The reference stays valid, but the next load changes the values behind it; a caller that needs a
// stable set must take a copy.
const AdaptiveParams& adaptiveParams() { return paramsInForce; }

const std::string& adaptiveParamsFile() { return paramsFile; }

// True means that a file was found, not that it was accepted: after a refused file the result is
// still true, while adaptiveParamsFile() is empty.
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
  // Opened only to find out whether the path can be read, so that this case gets its own message
  // and ends before the loader runs.
  std::ifstream probe(path);
  if (!probe) {
    out << "info string adaptive parameters error: " << path
        << " cannot be read (built-in values in force)" << std::endl;
    return false;
  }
  if (!bots::loadDataFile(path, parseAdaptiveParams, paramsInForce, out, "adaptive parameters",
                          "built-in values in force"))
    return false;
  // Set last, so a path that is not empty means the values in force came from that file.
  paramsFile = path;
  return true;
}

}  // namespace talvek::adaptive

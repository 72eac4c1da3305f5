#pragma once
// The tuned numbers of Adaptive's level, all in one place. The built-in values are the form in
// force; data/adaptive.txt states them again, each with its reason, and a campaign plays
// another form by naming another file (the AdaptiveFile option). The file's format:
//
//   # free comment lines
//   <name> <value>        one line per number, each name at most once; a name left out keeps
//                         its built-in value
//
// A file with an unknown name, a value out of its range or a name given twice is refused as a
// whole, and the built-in values stay in force.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace talvek::adaptive {

inline constexpr const char* ADAPTIVE_FILE_NAME = "adaptive.txt";

struct AdaptiveParams {
  // Where the level starts.
  double neutralPrior = 2150;
  double neutralPriorSigma = 600;
  double statedPriorSigma = 200;
  double estimateSpread = 600;  // added in quadrature to the estimate's sigma
  // How fast it moves.
  double levelStep = 100;
  // The player's standing (cp, the player's view) that counts.
  double standingDeadZone = 50;
  double standingCap = 400;
  // What the standing's moves teach about the player: at a level this far above the player, the
  // standing moves this much their way per move (cp), clipped, with this much scatter.
  double driftPerElo = 0.032;
  double driftAtPar = 3.7;
  double driftCap = 60;
  double driftSigma = 25;
  double fullStrengthLabel = 2560;  // the level full strength plays at: the bridge's end
  // The engine's lead that the edge counts: only what the chooser no longer gives back.
  double engineLeadFrom = 300;
  double engineLeadCap = 700;
  // The edges: the board's word for now, applied at once and gone once the game is level again.
  double edgeGain = 1.5;        // the player's lead
  double engineEdgeGain = 1;    // the engine's decided lead
  // From which level the level's own move is played in a level game.
  double ownMoveInLevelGamesFrom = 2000;
  // Reading the player from the level (the performance line).
  double readingSpread = 250;

  bool operator==(const AdaptiveParams&) const = default;
};

// One tuned number: its name in the file, its place, its range and why it has its value.
struct AdaptiveParamEntry {
  const char* name;
  double AdaptiveParams::*field;
  double min, max;
  const char* reason;
};
const std::vector<AdaptiveParamEntry>& adaptive_param_table();

// Reads a parameter file over the built-in values. On failure returns false with
// "line N: <reason>" (or "no line" problems) in error and leaves params alone.
bool parseAdaptiveParams(std::istream& in, AdaptiveParams& params, std::string& error);
// The file text for `params`: a header, then each number with its reason.
std::string adaptiveParamsText(const AdaptiveParams& params);

// The form in force, which the level reads at every move.
const AdaptiveParams& adaptiveParams();
// The file the form was read from; empty for the built-in values.
const std::string& adaptiveParamsFile();
// Puts the built-in values in force, then reads the file at `path` over them. A file that
// cannot be read or is broken prints one line on out and keeps the built-in values; returns
// whether the file was read.
bool loadAdaptiveParams(const std::string& path, std::ostream& out);
// The same for adaptive.txt of the data directory; false, with the built-in values in force and
// nothing printed, when there is none.
bool loadDataDirectoryAdaptiveParams(std::ostream& out);

}  // namespace talvek::adaptive

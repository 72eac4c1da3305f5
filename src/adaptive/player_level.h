#pragma once
// The level Adaptive plays at: the strength of the Normal bot whose Elo label is the level. All
// of it is here: the state one game carries, and one pure step that computes the next level
// from that state and what this move brings (the player's estimate, their standing after each
// rated move), with every term it took. The numbers come from adaptive_params.h.
//
// The level starts from a prior (the Elo a GUI states with UCI_Opponent, else a neutral one)
// and moves toward a target, by at most one step per move beyond what the edge changes:
//
//   target = strength + concessions + edge,   strength = anchor + balance
//
// - strength: what the level believes the player plays at, three witnesses weighed by 1/sigma^2:
//   the prior; the tracker's whole-game estimate, which rates how well the moves agree with a
//   short search (players of one rating differ in that, so it is one witness, never a limit,
//   weighed with estimate_spread on top of its own sigma); and every rated move of the game,
//   each a witness of its own: at a level this far from the player the standing moves so much
//   their way (drift_per_elo, drift_at_par), so the level played and what the standing did read
//   the player. The anchor is the first two, the balance what the board's witnesses add;
// - concessions: what the chooser gives away, the Elo by which a level plays below its label
//   (drift_at_par / drift_per_elo): the level that plays even with the player stands so much
//   above them;
// - edge: the board's word for now, applied at once and gone at once: the player's lead beyond
//   the dead zone raises the level, the engine's lead beyond engine_lead_from lowers it, so a
//   player who pulls ahead meets a stronger level and a blunder is given back before either
//   decides the game.
//
// Past the label map's last row the level bridges to full strength: its internal level runs
// evenly from the last row's to full strength's, which it reaches at full_strength_label, the
// level full strength plays at. So the level never jumps from the last row to full strength
// and back: a player a little stronger than the last row meets a level a little stronger.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "adaptive/adaptive_params.h"
#include "adaptive/game_estimate.h"

namespace talvek::adaptive {

// "player": the level follows the player; "full": full strength, the chooser alone decides
// how much to give (the earlier behaviour).
enum class AdaptiveStrength { Player, Full };

AdaptiveStrength adaptive_strength();
void set_adaptive_strength(AdaptiveStrength strength);
// "player" or "full"; false for anything else.
bool parse_adaptive_strength(const std::string& text, AdaptiveStrength& strength);
const char* adaptive_strength_name(AdaptiveStrength strength);

// Why the level is what it is after a step.
enum class LevelRule {
  Start,   // the game's first move: the prior
  Follow,  // one step toward the target
  Repeat,  // the same position searched again keeps its level
};
const char* levelRuleName(LevelRule rule);

struct LevelState {
  bool started = false;
  double level = 0;           // the Elo label played
  bool fullStrength = false;  // at the top of the bridge: the level plays every move
  int64_t ply = -1;           // game ply the level was last set for
  double balance = 0;         // what the board's witnesses add to the anchor
  double edge = 0;
  size_t taken = 0;           // the player's rated moves taken in
  double witnessSum = 0;      // the board's witnesses: the sum of the strengths they read
  int witnesses = 0;          // and how many
  double strength = 0;        // what the level reads the player at: anchor + balance
  // Set by the engine around the step, not by it:
  int colour = -1;            // the player's colour, -1 before the first level
  double internal = -1;       // the internal level applied, -1 = none yet
};

struct LevelInput {
  double prior = 0;
  double priorSigma = 1;
  std::optional<GameEstimate> estimate;  // the player's, none before a counted move
  // The player's standing (cp, their view) after each of their rated moves of the game so far.
  std::vector<double> standings;
  int64_t ply = 0;
  int lastMeasuredLabel = 0;  // labels above it play full strength
};

struct LevelTerms {
  LevelRule rule = LevelRule::Start;
  double anchor = 0;
  double balanceChange = 0;  // what this move's rated moves changed in the balance
  double target = 0;
};

struct LevelStep {
  LevelState state;
  LevelTerms terms;
};

// The next level. Pure: the same state, input and parameters give the same step.
LevelStep nextLevel(const LevelState& state, const LevelInput& input, const AdaptiveParams& params);

// Where the estimate points, weighing prior and estimate by their certainty: the mean of the
// two with weights 1 / sigma^2 (the prior alone without an estimate). The estimate's sigma is
// its whole one, the calibration's residual included, with estimate_spread added in
// quadrature: that is how far it may be from the player, and the board's witnesses are weighed
// against the same.
double targetLevel(double prior, double priorSigma, const std::optional<GameEstimate>& estimate,
                   const AdaptiveParams& params);
// The edge for a player who stands `standing` cp after their latest rated move.
double edgeShift(double standing, const AdaptiveParams& params);
// The Elo by which the chooser's concessions make a level play below its label.
double concessions(const AdaptiveParams& params);
// The strength a move of the game reads: the level played, and the standing before and after
// it (cp, the player's view).
double witnessedStrength(double level, double before, double after, const AdaptiveParams& params);

// The internal level of a level beyond the map's last row `lastMeasuredLabel`, whose internal
// level is `lastInternal`: the bridge's share of the way to INTERNAL_ELO_MAX, which it reaches
// at full_strength_label. Whole levels.
double bridgedInternal(double level, int lastMeasuredLabel, double lastInternal,
                       const AdaptiveParams& params);

// What the performance line adds to the player's estimate to read them as the level does: the
// strength less the estimate; 0 before the first level or without an estimate.
double readingShift(const LevelState& level, const std::optional<GameEstimate>& estimate);
// How much further the reading's range reaches on either side than the estimate's, whose
// standard deviation is `sigma` and whose range is `zscore` of them wide each way.
double readingSpread(double sigma, double zscore, const AdaptiveParams& params);

// The level of the game in force, under the tracker's lock while a search may run.
LevelState& player_level();
void reset_player_level();

// Once per search in the "player" mode: takes the player's newly rated moves, steps the level
// of the player of colour `opponent` (not again for the same game ply), applies its strength
// and prints one line, "info string player level L internal I estimate E range LOW..HIGH
// balance B anchor A change C witnesses N edge D target T rule R" (estimate none before there
// is one).
void follow_player(int opponent, int64_t ply, std::ostream& out);

}  // namespace talvek::adaptive

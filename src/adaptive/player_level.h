#pragma once
// The level Adaptive plays at: the strength of the Normal bot whose Elo label is the level. All
// of it is here: the state one game carries, and one pure step that computes the next level
// from that state and what this move brings (the player's estimate, their standing after each
// rated move), with every term it took. The numbers come from adaptive_params.h.
//
// The level starts from a prior (the Elo a GUI states with UCI_Opponent, else a neutral one)
// and moves toward a target, by at most one step per move beyond what the edge changes:
//
//   target = anchor + balance + edge   (balance + edge within the balance's bounds)
//
// - anchor: prior and the tracker's whole-game estimate, weighed by 1/sigma^2. The estimate
//   rates how well the moves agree with a short search, and players of one rating differ in
//   that (an engine that errs rarely but deeply, a full-width search that never errs within its
//   horizon), so it is where the level starts looking, never a limit. It lowers the anchor
//   below the prior only once the engine has led by engine_lead_from: it reads players of 1500
//   and 2200 alike, and a deficit against the stronger stays;
// - balance: what the board teaches, kept once learned. Each rated move adds in proportion to
//   the player's standing after it beyond the dead zone (the engine's lead beyond what the
//   chooser gives back on its own), for every player: a game that runs away from the player
//   lowers the level, one that runs away from the engine raises it. It waits while the level
//   is still on its way to its target and while the game is already on its way back. In a
//   game the engine has not won, from climb_from up, it climbs: while the player stands no
//   better than the dead zone and the engine has not yet led by engine_lead_from;
// - edge: the board's word for now, applied at once and gone at once: the player's lead beyond
//   the dead zone raises the level, the engine's lead beyond engine_lead_from lowers it, so a
//   player who pulls ahead meets a stronger level and a blunder is given back before either
//   decides the game.
//
// Past the label map's last row full strength plays; it holds until the target lies
// full_strength_hold below that row.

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
  Hold,    // full strength held above a lower target
  Repeat,  // the same position searched again keeps its level
};
const char* levelRuleName(LevelRule rule);

struct LevelState {
  bool started = false;
  double level = 0;           // the Elo label played
  bool fullStrength = false;  // beyond the label map's last row
  int64_t ply = -1;           // game ply the level was last set for
  double balance = 0;
  double edge = 0;
  size_t taken = 0;           // the player's rated moves taken into the balance
  bool engineLed = false;     // the engine has led by engine_lead_from: the estimate may lower
                              // the level, and the climb is over
  unsigned recentFull = 0;    // of the last `recent` levels, bit 0 the latest: full strength
  int recent = 0;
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
  double balanceChange = 0;  // added by this move's rated moves, the climb included
  double climb = 0;          // the climb's part of it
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
// its sampling part alone: the calibration's residual spread never shrinks within a game, and
// counting it would keep the level from ever reaching a firm estimate.
double targetLevel(double prior, double priorSigma, const std::optional<GameEstimate>& estimate);
// The edge for a player who stands `standing` cp after their latest rated move.
double edgeShift(double standing, const AdaptiveParams& params);
// The balance added for one rated move after which the player stands `standing` cp.
double balanceShift(double standing, const AdaptiveParams& params);

// What the performance line adds to the player's estimate: the balance less the chooser's
// concessions as far as the last reading_window levels played below full strength (all of
// them before the first level).
double readingBalance(const LevelState& level, const AdaptiveParams& params);
// How much further the reading's range reaches on either side than the estimate's, whose
// standard deviation is `sigma` and whose range is `zscore` of them wide each way.
double readingSpread(double sigma, double zscore, const AdaptiveParams& params);

// The level of the game in force, under the tracker's lock while a search may run.
LevelState& player_level();
void reset_player_level();

// Once per search in the "player" mode: takes the player's newly rated moves, steps the level
// of the player of colour `opponent` (not again for the same game ply), applies its strength
// and prints one line, "info string player level L internal I estimate E range LOW..HIGH
// balance B anchor A change C climb K edge D target T rule R" (estimate none before there is
// one).
void follow_player(int opponent, int64_t ply, std::ostream& out);

}  // namespace talvek::adaptive

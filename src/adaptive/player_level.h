#pragma once
// The level Adaptive plays at: the strength of the Normal bot whose Elo label is the player's
// estimate. It starts from a prior (the Elo a GUI states with UCI_Opponent, else a neutral
// 2000), moves toward the tracker's whole-game estimate as far as that estimate is sure, and
// by at most a small step per move, so one lucky or unlucky move cannot swing it.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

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

// The UCI_Opponent value: "<title> <elo> <computer|human> <name...>", title one of GM, IM, FM,
// WGM, WIM or none, elo a whole number up to 4000 or none. False with the reason otherwise.
struct Opponent {
  std::string title;
  std::optional<int> elo;
  bool computer = false;
  std::string name;
};
bool parse_uci_opponent(const std::string& value, Opponent& opponent, std::string& error);

constexpr double NEUTRAL_PRIOR_ELO = 2000;
// How far the player may be from the prior: a stated rating is fairly sure, the neutral start
// is anything but.
constexpr double STATED_PRIOR_SIGMA = 200;
constexpr double NEUTRAL_PRIOR_SIGMA = 400;
// The most the level moves per move of the engine.
constexpr double LEVEL_STEP = 100;
// Full strength holds: once the level plays it, it gives way only to a target that lies
// FULL_STRENGTH_HOLD or more below the map's last row. Stepping down from full strength to the
// last row brings back all of the chooser's concessions at once (worth about
// READING_CONCESSIONS, below), so the mode's strength fell by far more than one step of the
// level: against stockfish's setting of about 2240 the level left full strength whenever the
// target fell below the last row, the player, facing the last row and its concessions, took
// the game, and full strength, reached again, did not win it back (26 % over 543 games of many
// forms; 46 % over 80 with the hold). While full strength holds above its target the balance
// waits, as it does for any level on its way to its target. It holds only for a player whose
// moves read CLIMB_END_ESTIMATE or more (or who has no estimate yet), as the climb goes on only
// for them: held for every player, full strength stuck against stockfish's setting of about
// 1680, which reads below that in many games, and the engine won 68 % of 80 games.
constexpr double FULL_STRENGTH_HOLD = 200;

// The balance: what the estimate misses, read from the board. The estimate rates how well the
// player's moves agree with a short search, and players of one rating differ in that (an engine
// that errs rarely but deeply, a bot that errs often and mildly), so the level can sit well
// above or below the player's real strength. The player's standing after each rated move
// shows it: a player who keeps an edge is stronger than the level, one who stays behind
// weaker. Each rated move adds BALANCE_GAIN Elo per 100 cp of the player's standing (the
// player's view) beyond BALANCE_DEAD_ZONE, counted up to BALANCE_CAP, while the level has
// caught up with its target (a level still on its way there would only be pushed further),
// and what is added stays once the game is level again: it is what the estimate lacked.
// Nothing is added while the game is already on its way back: when the player's edge (or
// deficit) has shrunk by more than BALANCE_CLOSING cp over the last BALANCE_LOOKBACK rated
// moves, the level in force is already closing it, and more would only swing the game the
// other way once the board has caught up.
constexpr double BALANCE_DEAD_ZONE = 50;
constexpr double BALANCE_CAP = 400;
constexpr double BALANCE_GAIN = 20;
constexpr double BALANCE_MAX = 1200;
// The balance goes no lower. A balance wound down while an engine's early lead against a weak
// player lasted left the level far below the player once the lead was gone (at -1200, levels
// under 300 against a player of about 700, who then won most games); a floor at -800 or above
// left the engine winning nearly every game against the weakest bots.
constexpr double BALANCE_MIN = -1000;
constexpr double BALANCE_CLOSING = 50;
constexpr size_t BALANCE_LOOKBACK = 3;
// The climb: above CLIMB_FROM the short search can no longer tell a strong player from a
// stronger one (stockfish's settings from about 1900 to 2900 all read alike), so a game that
// stays level says only that the player is at least the level. While the player's standing
// after a rated move lies within the balance's dead zone and the level plays at CLIMB_FROM or
// above, the balance rises by CLIMB_GAIN, until the board tilts the engine's way. A player
// whose moves read weaker than CLIMB_END_ESTIMATE and who has stood CLIMB_END cp or more behind
// after a rated move has shown that they are not above the level, and the climb ends: against
// weaker players who blunder early and then play on soundly it kept the level above them while
// the game was level again, and the engine won most games. Stronger players read higher, and
// for them the climb goes on (ending it after any such deficit left the level far below them).
// Lifting the balance while the player leads as well made the engine win most games against
// players from 1350 to 1900, and did not help against stronger ones, who had already gained
// their lead while the level was on its way up.
constexpr double CLIMB_FROM = 1600;
constexpr double CLIMB_GAIN = 80;
constexpr double CLIMB_END = 150;
constexpr double CLIMB_END_ESTIMATE = 1800;
// The edge: the board's word for now. While the player stands better than EDGE_DEAD_ZONE cp
// after their latest rated move, the level rises by EDGE_GAIN Elo per cp beyond it, counted up
// to EDGE_CAP, and returns as soon as the game is level again. The balance learns slowly and
// keeps what it learned; the edge answers at once, so a player who pulls ahead meets a stronger
// level before the lead is decisive.
constexpr double EDGE_DEAD_ZONE = 50;
constexpr double EDGE_CAP = 400;
constexpr double EDGE_GAIN = 1;
// The engine's edge: from ENGINE_EDGE_FROM cp up, where the chooser plays the level's own
// moves and gives nothing back, an engine that stands better lowers the level by
// ENGINE_EDGE_GAIN Elo per cp beyond it, counted up to ENGINE_EDGE_CAP, for a player whose moves
// read weaker than CLIMB_END_ESTIMATE: a weak player drops material early, and a level that
// only sank by the balance's slow steps kept it to the end. At 1 Elo a cp the level sank so far
// below a player of about 700 that the player won most games. Below that lead the chooser
// gives back what it gained, and for stronger players a level that fell at once threw its lead
// away with its blunders, which they then punished beyond the lead.
constexpr double ENGINE_EDGE_FROM = 300;
constexpr double ENGINE_EDGE_CAP = 700;
constexpr double ENGINE_EDGE_GAIN = 0.5;
// What the chooser's concessions are worth: the balance raises the level to make up for them,
// so estimate plus balance reads a player above their rating. Over 452 game sides of three
// forms of this mode with the engine's edge at 60 s + 0.6 s it read them 252 above (the median
// after 40 plies; the reading's slope against the rating 0.93), and the form in force, whose
// games that figure left out, read them 244 above:
// `tools/calibration/adaptive-report.py --fit-concessions`. The chooser concedes only below
// full strength, so the performance line adds to the estimate it shows the balance less this
// times the share of the last READING_WINDOW levels played below full strength
// (`reading_balance`). Fitted that way the worth is 249 over the 785 game sides of the
// twenty-seventh, thirty-eighth and forty-fourth forms and 255 over the forty-fifth's 356
// (`--fit-concessions --by-level`), where the flat figure shifts with how often the level
// played full strength (213 and 159 on the same games).
constexpr double READING_CONCESSIONS = 252;
constexpr int READING_WINDOW = 6;
// How far the balance's part of the reading may be off: the range the performance line states
// for the reading is as many standard deviations wide as the estimate's, with this added to the
// estimate's in quadrature. The estimate's range is fitted for the estimate alone; the balance is
// what the level needed to keep one game close, and that differs from game to game by more than
// the player's strength: with the estimate's range alone the reading's range held the rating
// after 40 plies in as few as 70 % of the games against one opponent. The smallest multiple of
// 50 that held it in 80 % or more against each of seven opponents from 721 to 2237 over 280
// games (`tools/calibration/adaptive-report.py --spread`).
constexpr double READING_SPREAD = 250;
// The edge for a player who stands `standing` cp after their latest rated move and whose
// moves read `estimate` (without the balance; none is +infinity).
double edge_shift(double standing, double estimate);
// The balance added for one rated move after which the player stands `standing` cp.
double balance_shift(double standing);
// The balance added for the player's rated move `index`: balance_shift of its standing, or 0
// while the standing is closing toward equality, or the climb in a level game played at
// `level`, unless the player's estimate (without the balance; none is +infinity) lies below
// CLIMB_END_ESTIMATE and the player stood CLIMB_END behind up to that move.
double balance_shift_at(const std::vector<RatedMove>& rated, size_t index, double level,
                        double estimate);

// The Elo a GUI stated for the player (UCI_Opponent), none for the neutral start.
void set_stated_opponent_elo(std::optional<int> elo);
std::optional<int> stated_opponent_elo();

// Where the estimate points, weighing prior and estimate by their certainty: the mean of the
// two with weights 1 / sigma^2 (the prior alone without an estimate). The estimate's sigma is
// its sampling part alone: the calibration's residual spread never shrinks within a game, and
// counting it would keep the level from ever reaching a firm estimate.
double target_level(double prior, double priorSigma, const std::optional<GameEstimate>& estimate);
// One step from level toward target, at most maxStep long.
double step_toward(double level, double target, double maxStep);
// Whether a level at full strength (`fullStrength`) keeps it against `target`: for a player
// whose estimate reads CLIMB_END_ESTIMATE or more, or who has none, while the target lies less
// than FULL_STRENGTH_HOLD below the label map's last row.
bool full_strength_holds(bool fullStrength, double target,
                         const std::optional<GameEstimate>& estimate);

struct PlayerLevel {
  bool started = false;  // false until the first move of a game sets the level to the prior
  double level = 0;      // the Elo label played
  double internal = -1;  // the internal level applied for it, -1 = none yet
  bool full_strength = false;  // beyond the label map, where the level cannot rise further
  int64_t ply = -1;      // game ply of the last move the level was set for
  // All under the tracker's lock, as the performance line reads them:
  int colour = -1;       // the player's colour, -1 before the first level was set
  double balance = 0;    // Elo added to the target
  double edge = 0;       // Elo added to the target for the player's latest standing
  size_t balanced = 0;   // the player's rated moves taken into the balance
  unsigned recent_full = 0;  // of the last `recent` levels, bit 0 the latest: full strength
  int recent = 0;            // levels in recent_full, up to READING_WINDOW
};

// What the performance line adds to the player's estimate: the balance less the chooser's
// concessions as far as the last READING_WINDOW levels played below full strength (all of
// them before the first level).
double reading_balance(const PlayerLevel& level);
// How much further the reading's range reaches on either side than the estimate's, whose
// standard deviation is `sigma` and whose range is `zscore` of them wide each way.
double reading_spread(double sigma, double zscore);

PlayerLevel& player_level();
void reset_player_level();

// Before a search in the "player" mode: takes the player's newly rated moves into the balance
// and the edge, and moves the level one step toward the estimate of the player of colour
// `opponent` plus balance and edge (not again for the same game ply), applies that level's
// strength and prints one line
// "info string player level L internal I estimate E range LOW..HIGH balance B" (estimate none
// before there is one).
void follow_player(int opponent, int64_t ply, std::ostream& out);

}  // namespace talvek::adaptive

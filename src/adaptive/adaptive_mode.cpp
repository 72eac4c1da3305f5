#include "adaptive/adaptive_mode.h"

#include <algorithm>

#include "adaptive/adaptive_params.h"
#include "adaptive/full_strength.h"
#include "adaptive/opening_variety.h"
#include "adaptive/opponent.h"
#include "adaptive/performance_tracker.h"
#include "adaptive/player_level.h"
#include "bots/elo_profile.h"
#include "bots/styles.h"
#include "core/output.h"
#include "core/random.h"
#include "search/search_limits.h"
#include "search/thread_count.h"
#include "search/tt.h"

namespace talvek::adaptive {

using namespace bots;
using namespace core;
using namespace eval;
using namespace search;

namespace {

constexpr int ADAPTIVE_HASH_MIB = 32;
constexpr int64_t MAX_GAME_PLY = 1000000000;

bool adaptiveOn = false;

// Everything switching the mode on overrides, besides the option table (which the option
// layer keeps).
struct SavedSettings {
  std::vector<int> weights;
  StrengthSettings strength;
  int64_t hashKib = 0;
};
SavedSettings saved;

void switchOn() {
  saved.weights.clear();
  for (int i = 0; i < weight_count(); ++i) saved.weights.push_back(weight_current(i));
  saved.strength = current_strength();
  saved.hashKib = int64_t(tt().size_bytes() / 1024);

  fullStrength();
  tt().resize_mib(ADAPTIVE_HASH_MIB);
  adaptiveOn = true;
  std::ostream& out = uciOut();
  if (adaptive_strength() == AdaptiveStrength::Full) {
    applyStyle("Fire");
    set_thread_count(0);
    out << "info string Adaptive on: full strength, five candidates, fixed attack profile, hash "
        << tt().size_bytes() / 1024 << " KiB, threads " << effective_thread_count() << '\n';
    return;
  }
  // The bots' levels were measured in the Normal style on one thread.
  applyStyle("Normal");
  set_thread_count(1);
  const std::optional<int> stated = stated_opponent_elo();
  out << "info string Adaptive on: the player's level from "
      << (stated ? *stated : int(std::lround(adaptiveParams().neutralPrior)))
      << (stated ? " (stated)" : " (neutral start)")
      << ", five candidates, Normal style, hash " << tt().size_bytes() / 1024 << " KiB, threads "
      << effective_thread_count() << '\n';
}

void switchOff() {
  for (int i = 0; i < int(saved.weights.size()); ++i) set_weight(i, saved.weights[size_t(i)]);
  // After the weights: rebuilding the evaluation parameters keeps the percentages in range
  // but must not be what sets them.
  restore_strength(saved.strength);
  tt().resize_kib(saved.hashKib);
  adaptiveOn = false;
  uciOut() << "info string Adaptive off: previous settings restored\n";
}

// The game position continues the last decided one: two plies later, the same side to move,
// and the game passed through the position the chosen move led to.
bool continuesLastDecision(const AdaptiveGame& game, int64_t ply, int side,
                           const std::vector<uint64_t>& gameKeys) {
  if (ply != game.last_ply + 2 || side != game.last_side) return false;
  return gameKeys.size() <= 2 || gameKeys[gameKeys.size() - 2] == game.last_key;
}

// The rules under which the level's own choice is played at the player's level: those under
// which the chooser plays its best candidate, and its hold. Holding the player's edge suits
// full strength, which would otherwise never let a lead stand; at the player's level it
// concedes every game the player once led, so the level plays on as a player of its strength.
bool levelPlays(AdaptiveRule rule) {
  using enum AdaptiveRule;
  switch (rule) {
    case Opening: case FullStrength: case AdjustFollowUp: case Tactic: case TacticFollowUp:
    case HelpNone: case Hold:
      return true;
    default:
      return false;
  }
}

// From own_move_in_level_games_from up the level also plays its own move in a level position:
// against stockfish's setting of about 2240 the levels from 2000 to the map's end, conceding in
// level games, fell behind by 50 to 300 cp in most games before full strength was reached.
// Where the engine stands better the chooser still gives back.
bool keepsLevelGame(const AdaptiveDecision& decision) {
  return player_level().level >= adaptiveParams().ownMoveInLevelGamesFrom &&
         is_level(decision.best_for_player);
}

// The chooser's candidate; at the player's level, where the level plays (above), its own
// choice with its noise and blunders instead. At full strength the level plays every move:
// the balance makes up for the chooser's concessions by raising the level, and there it can
// rise no further. Elsewhere the weaker of the chooser's candidate and the level's own move is
// played: the chooser concedes, it never plays above the level. Its candidates come from a
// search without the level's noise and blunders, and picking the best of them whenever the
// engine stood worse made a level play far above the bot of its label.
RootMove playedMove(AdaptiveDecision& decision, const SearchResult& result, Move levelMove,
                    AdaptiveState& state) {
  const std::vector<RootMove>& lines = result.lines;
  const RootMove& pick = lines[size_t(decision.index)];
  const Move own = levelMove != NULL_MOVE ? levelMove : result.best_move;
  // A result without a move of its own (one built by hand, say) leaves the choice to the chooser.
  if (adaptive_strength() != AdaptiveStrength::Player || own == NULL_MOVE) return pick;
  const bool levelsMove =
      levelPlays(decision.rule) || player_level().fullStrength || keepsLevelGame(decision);
  const auto ownLine = std::find_if(lines.begin(), lines.end(),
                                    [&](const RootMove& line) { return line.move == own; });
  if (ownLine != lines.end()) {
    if (!levelsMove && pick.score <= ownLine->score) return pick;
    decision.selected_for_player = state.expected = -ownLine->score;
    return *ownLine;
  }
  // A move beyond the candidates (a blunder, say) scores below them all; its score is unknown,
  // the best line's stands in, for the decision line and the chooser's expectation too.
  decision.selected_for_player = state.expected = -result.score;
  return {own, result.score, {own}};
}

}  // namespace

AdaptiveGame& adaptive_game() {
  static AdaptiveGame game;
  return game;
}

void reset_adaptive_game() { adaptive_game() = AdaptiveGame{}; }

AdaptiveSnapshot save_adaptive_snapshot() {
  std::lock_guard lock(tracker_mutex());
  return {adaptive_game(), player_level(), current_strength()};
}

void restore_adaptive_snapshot(const AdaptiveSnapshot& snapshot) {
  adaptive_game() = snapshot.game;
  double applied;
  {
    std::lock_guard lock(tracker_mutex());
    applied = player_level().internal;
    player_level() = snapshot.level;
  }
  restore_strength(snapshot.strength);
  // Table entries hold scores of the evaluation the level in between applied.
  if (applied != snapshot.level.internal) tt().clear();
}

bool set_adaptive(const std::string& value) {
  if (value != "true" && value != "false") {
    uciOut() << "info string Adaptive expects true or false\n";
    return false;
  }
  const bool on = value == "true";
  if (on == adaptiveOn) return false;
  const bool wasTracking = tracker_enabled();
  if (on)
    switchOn();
  else
    switchOff();
  reset_adaptive_game();
  reset_player_level();
  // The game goes on: a tracker that keeps working keeps what it rated.
  if (tracker_enabled() != wasTracking) reset_tracker();
  return true;
}

bool adaptiveMode() { return adaptiveOn; }

int adaptive_line_count() {
  const bool single = adaptive_strength() == AdaptiveStrength::Player && player_level().fullStrength;
  return single ? 1 : MAX_MULTI_PV;
}

void setAdaptiveMode(bool on) { adaptiveOn = on; }

int64_t game_ply(const Position& pos) {
  const int64_t ply = 2 * int64_t(pos.fullmoveNumber) + (pos.sideToMove == BLACK ? 1 : 0) - 2;
  return std::min(ply, MAX_GAME_PLY);
}

RootMove adaptive_decide(const Position& pos, const SearchResult& result, Move levelMove,
                         const SearchRequest& request, const std::vector<uint64_t>& gameKeys,
                         std::ostream& out) {
  AdaptiveGame& game = adaptive_game();
  const std::string fen = toFen(pos);
  const int64_t ply = game_ply(pos);
  const int side = pos.sideToMove;
  if (fen == game.last_fen) {
    // The same position searched again: decide from the state the first search started with.
    game.state = game.backup;
  } else {
    if (game.last_ply >= 0 && !continuesLastDecision(game, ply, side, gameKeys))
      reset_adaptive_game();
    game.backup = game.state;
  }
  game.u1 = draw_unit();
  game.u2 = draw_unit();
  game.last_fen = fen;
  game.last_ply = ply;
  game.last_side = side;

  const std::vector<RootMove>& lines = result.lines;
  AdaptiveDecision decision = choose_adaptive_move(pos, lines, ply, game.u1, game.u2, game.state);
  if (decision.rule == AdaptiveRule::Opening && request.limits.openingVariety) {
    const int k = pick_opening_variant(pos, result, game.u2);
    if (k > 0) {
      decision.rule = AdaptiveRule::OpeningVariant;
      decision.index = k;
      decision.selected_for_player = -lines[size_t(k)].score;
      game.state.expected = decision.selected_for_player;
    }
  }
  const RootMove chosen = playedMove(decision, result, levelMove, game.state);
  Position after = pos;
  makeMove(after, chosen.move);
  game.last_key = after.key;

  out << "info string adaptive " << adaptiveRuleLabel(decision.rule) << " player " << decision.best_for_player
      << " after " << decision.selected_for_player << " accuracy " << decision.accuracy
      << " best " << moveToUci(pos, lines[0].move) << " selected " << moveToUci(pos, chosen.move)
      << " samples " << game.state.replies.size() << " helped " << game.state.helped
      << " adjusts " << game.state.adjusts << '\n';
  return chosen;
}

}  // namespace talvek::adaptive

#pragma once
// The Adaptive mode: a sparring partner at full strength with a fixed attacking style that
// picks among five candidates to keep the game balanced. Switching it on saves every setting
// it overrides; switching it off puts them all back.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "adaptive/adaptive_chooser.h"
#include "adaptive/full_strength.h"
#include "adaptive/player_level.h"
#include "core/position.h"
#include "search/search_request.h"
#include "search/search_result.h"

namespace talvek::adaptive {

// What the adaptive decisions of one game carry from move to move.
struct AdaptiveGame {
  AdaptiveState state;
  AdaptiveState backup;   // the state before the last decision, for a repeated search
  std::string last_fen;   // position of the last decision
  int64_t last_ply = -1;
  int last_side = core::WHITE;
  uint64_t last_key = 0;  // key after the move chosen there
  double u1 = 1.0;        // random numbers of the last decision
  double u2 = 0.0;
};

AdaptiveGame& adaptive_game();
void reset_adaptive_game();

// What a search changes in the adaptive game before its move is played: the decisions'
// state, the player's level and the strength that level applies.
struct AdaptiveSnapshot {
  AdaptiveGame game;
  LevelState level;
  StrengthSettings strength;
};
AdaptiveSnapshot save_adaptive_snapshot();
// Puts it all back: a ponder search whose expected move was not played leaves the game as it
// found it.
void restore_adaptive_snapshot(const AdaptiveSnapshot& snapshot);

// The "Adaptive" option: "true" or "false". Switching on saves the weights, the strength, the
// threads and the hash size it overrides; switching off puts them back. Returns whether the
// mode changed; the caller keeps the option table's own copy.
bool set_adaptive(const std::string& value);
bool adaptiveMode();
// Sets the flag alone, without saving or restoring anything.
void setAdaptiveMode(bool on);

// Game ply of a position from its move counters, capped at 1000000000.
int64_t game_ply(const core::Position& pos);

// How many candidates Adaptive searches: five, or one where the player's level plays at full
// strength, since there its own best move is played every move and more lines would only cost
// depth.
int adaptive_line_count();

// Chooses among the result's root moves (not empty) for the game position and prints the
// "info string adaptive" line; returns the root move to report. levelMove is the move the
// player's level found by its own single-line search, the one its bot would play; NULL_MOVE
// lets the candidate search's own choice stand in for it.
search::RootMove adaptive_decide(const core::Position& pos, const search::SearchResult& result,
                                 core::Move levelMove, const search::SearchRequest& request,
                                 const std::vector<uint64_t>& gameKeys, std::ostream& out);

}  // namespace talvek::adaptive

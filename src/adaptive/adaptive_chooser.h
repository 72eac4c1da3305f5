#pragma once
// The adaptive move chooser: given the five full-strength candidates of a position, picks the
// one that keeps the game close for a human opponent, and names the rule that decided.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/position.h"
#include "search/search_result.h"

namespace talvek::adaptive {

// What the chooser remembers from move to move within one game.
struct AdaptiveState {
  bool hold = false;         // the player earned a clear advantage; never turns off again
  int32_t helped = 0;        // "helfen" decisions so far
  int32_t tactic_until = -1; // last ply of the follow-up window after "taktik"
  int32_t adjusts = 0;       // "anpassung" decisions so far
  int32_t last_adjust = -999;
  int32_t adjust_until = -1; // last ply of the follow-up window after "anpassung"
  int32_t calm = 0;          // consecutive decisions in a level position
  bool has_expected = false;
  int32_t expected = 0;      // player's view of the previously chosen move
  std::deque<bool> replies;  // oldest first: true when the opponent's reply lost at most 30 cp

  bool operator==(const AdaptiveState&) const = default;
};

// The rule that decided, in order of precedence; its label is what the decision line prints.
enum class AdaptiveRule {
  NoCandidates,    // keine_kandidaten
  Opening,         // eroeffnung
  OpeningVariant,  // eroeffnung_variante: the opening variety's pick replaced the best
  FullStrength,    // volle_staerke: the engine is clearly winning
  AdjustFollowUp,  // anpassung_folge
  TacticFollowUp,  // taktik_folge
  Tactic,          // taktik: the best line wins material
  Hold,            // halten: the player keeps the edge they earned
  Adjust,          // anpassung: a small concession in a calm game
  Help,            // helfen: giving back part of the engine's lead
  HelpNone,        // helfen_keiner: no candidate gives back safely
  Equalise,        // ausgleich
};
const char* adaptiveRuleLabel(AdaptiveRule rule);

struct AdaptiveDecision {
  int32_t index = 0;  // into the given candidates
  AdaptiveRule rule = AdaptiveRule::NoCandidates;
  int32_t best_for_player = 0;
  int32_t selected_for_player = 0;
  int32_t accuracy = -1;  // whole percent of good replies, -1 without any
};

// A position within this many cp of equality is level.
constexpr int32_t LEVEL_MARGIN = 50;
inline bool is_level(int32_t score) { return score >= -LEVEL_MARGIN && score <= LEVEL_MARGIN; }

// The most reply bits the history keeps.
constexpr size_t REPLY_HISTORY_BITS = 12;

// A candidate score made comparable: mates become 100000 minus the moves to mate (negated
// for being mated), so every mate outranks every normal score and quicker mates rank higher.
int32_t comparable_score(int32_t score);

// Material (100/300/300/500/900) the side to move loses when up to `plies` moves of the
// candidate's line are played; the line stops before its first illegal move.
int32_t material_swing(const core::Position& pos, const search::RootMove& candidate, int plies);

// ply counts from 0 at the start position; u1, u2 are uniform in [0, 1).
AdaptiveDecision choose_adaptive_move(const core::Position& pos,
                                      const std::vector<search::RootMove>& candidates, int64_t ply,
                                      double u1, double u2, AdaptiveState& state);

}  // namespace talvek::adaptive

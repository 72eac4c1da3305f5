#pragma once
// One game between two hosted UCI engines under a real clock, judged by the rules, with an
// optional adjudication by the engines' scores and an optional one by material at the ply cap.

#include <cstdint>
#include <optional>
#include <string>

#include "match/game_record.h"
#include "match/hosted_engine.h"
#include "search/search_types.h"

namespace talvek::match {

struct HostedGameRules {
  int64_t baseMs = 2000;
  int64_t incrementMs = 50;
  int maxPlies = 400;             // game length (opening included) at which the game ends
  bool adjudicateAtCap = false;   // material decides at the cap, as the match runner does; else a draw
  // Above 0: the game is won once both engines' latest scores give one side at least this
  // many centipawns (see scoreVerdict); SCORE_MARGIN_MATE admits mate scores only.
  int scoreMargin = 0;
};

inline constexpr int SCORE_MARGIN_MATE = search::MATE_BOUND + 1;

// The side both engines' latest scores, each from White's side, call won (+1 White, -1 Black),
// or 0: a score counts for a side at `margin` or beyond, a mate score always; 0 too when a score
// is missing or `margin` is 0.
int scoreVerdict(std::optional<int> whiteEngine, std::optional<int> blackEngine, int margin);

struct HostedGameEnd {
  int whiteResult;  // +1, 0, -1 from White's side
  std::string reason;
  HostedEngine* crashed = nullptr;  // the engine that died or hung, to be restarted
};

// "<centipawns>" (1 to MATE_BOUND) or "mate" into the rules' score margin; false on a bad text.
bool parseScoreMargin(const std::string& text, HostedGameRules& rules);
// "seconds+increment" (increment optional) into the rules' clock; false on a bad text.
bool parse_clock(const std::string& text, HostedGameRules& rules);
// The clock as "seconds+increment", the form parse_clock reads.
std::string clock_text(const HostedGameRules& rules);

// Plays the game on from its current moves; counts each engine's faults in its tally.
HostedGameEnd play_hosted_game(GameRecord& game, HostedEngine* const sides[2],
                         const HostedGameRules& rules);

}  // namespace talvek::match

#pragma once
// One game between two hosted UCI engines under a real clock, judged by the rules, with an
// optional material adjudication at the ply cap.

#include <cstdint>
#include <string>

#include "match/game_record.h"
#include "match/hosted_engine.h"

namespace talvek::match {

struct HostedGameRules {
  int64_t baseMs = 2000;
  int64_t incrementMs = 50;
  int maxPlies = 400;             // game length (opening included) at which the game ends
  bool adjudicateAtCap = false;   // material decides at the cap, as the match runner does; else a draw
};

struct HostedGameEnd {
  int whiteResult;  // +1, 0, -1 from White's side
  std::string reason;
  HostedEngine* crashed = nullptr;  // the engine that died or hung, to be restarted
};

// "seconds+increment" (increment optional) into the rules' clock; false on a bad text.
bool parse_clock(const std::string& text, HostedGameRules& rules);
// The clock as "seconds+increment", the form parse_clock reads.
std::string clock_text(const HostedGameRules& rules);

// Plays the game on from its current moves; counts each engine's faults in its tally.
HostedGameEnd play_hosted_game(GameRecord& game, HostedEngine* const sides[2],
                         const HostedGameRules& rules);

}  // namespace talvek::match

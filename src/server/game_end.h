#pragma once
// How a game on the play page ends: the reason, the result and the banner line.

#include <string>

#include "match/game_record.h"

namespace talvek::server {

enum class EndReason {
  None,
  Checkmate,
  Stalemate,
  Threefold,
  Fifty,
  Insufficient,
  Time,
  Resignation,
  Engine
};

struct GameEnd {
  EndReason reason = EndReason::None;
  std::string result;  // "1-0", "0-1", "1/2-1/2"; empty when the game has no result
  std::string message;
};

// The word the page and the PGN use for the reason: "checkmate", "threefold", ...
const char* endReasonName(EndReason reason);
// The end the rules give the current position, if any: mate, stalemate, the fifty-move
// clock, threefold repetition, or material that can never mate.
GameEnd ruleEnd(const match::GameRecord& game);
// `loser` ran out of time: the other side wins unless it cannot ever mate.
GameEnd timeForfeit(const core::Position& pos, int loser);
GameEnd resignation(int loser);
// The engine process died or broke the protocol; the game ends without a result.
GameEnd engineFailure(const std::string& why);
// True when `color` has material that could ever mate: a pawn, rook or queen, or two minors.
bool hasMatingMaterial(const core::Position& pos, int color);

}  // namespace talvek::server

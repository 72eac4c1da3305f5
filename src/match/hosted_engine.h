#pragma once
// One engine of a hosted game: its process, its own options, and a move asked for against
// a real clock.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/move.h"
#include "match/opponent_engine.h"

namespace talvek::match {

struct EngineTally {
  int wins = 0, draws = 0, losses = 0;
  int illegalMoves = 0;
  int crashes = 0;  // the engine died, or gave no "bestmove" at all
  int timeForfeits = 0;
  int ponderHits = 0, ponderMisses = 0;  // how the ponder searches ended
};

// Hosted engines answer quickly or not at all; the handshake waits less than a match does.
inline constexpr OpponentTimeouts HOST_TIMEOUTS{.lineMs = 100, .readyMs = 10000, .uciMs = 10000};

struct HostedEngine {
  std::string label;  // "A" or "B"
  std::string path;
  std::vector<std::pair<std::string, std::string>> options;  // sent as "setoption" lines
  std::string goLimits;  // words every "go" adds before the clocks ("depth 3"), may be empty
  bool ponder = false;   // thinks on the opponent's time on the reply its bestmove names
  core::Move ponderingOn = core::NULL_MOVE;  // the reply its running ponder search expects
  OpponentEngine process{HOST_TIMEOUTS};
  EngineTally tally;
};

// Starts (or restarts) the engine and completes its handshake with its options; false, with
// a line on `out`, when it does not answer.
bool launch(HostedEngine& engine, std::ostream& out);

enum class Reply { Move, Died, Silent };
struct TimedReply {
  Reply kind;
  std::string move;  // the word after "bestmove", empty when none
  int64_t usedMs;    // from sending "go" (or "ponderhit") to the "bestmove" line
  std::string level;  // Adaptive's words after "info string player level " for this move
  std::optional<int> score;  // the mover's last score before "bestmove", from its own side
  std::string ponder;  // the word after "ponder" in the "bestmove" line, empty when none
};

// The score an "info" line reports, on this engine's scale (search/uci_score.h); nothing for a
// line without one, for a bound ("lowerbound", "upperbound"), for a line of a later principal
// variation ("multipv 2" and on) and for "info string".
std::optional<int> infoLineScore(const std::string& line);

// Sends the position and "go" with both clocks; waits for "bestmove" until the mover's clock
// and a grace period have passed.
TimedReply request_move(HostedEngine& engine, const std::string& position, const int64_t clockMs[2],
                        int64_t incrementMs, int side);

// Sends the position with the expected reply, written as a game from `pos` writes it, and "go
// ponder" with both clocks; the engine thinks until the host says whether the reply came.
void start_pondering(HostedEngine& engine, const core::Position& pos, const std::string& position,
                     core::Move expected, const int64_t clockMs[2], int64_t incrementMs);
// The expected reply was played: "ponderhit", then the move as request_move waits for it, its
// time counted from the ponderhit.
TimedReply ponder_hit(HostedEngine& engine, const int64_t clockMs[2], int side);
// Another reply came, or the game ended: "stop", and the ponder search's "bestmove" is read
// and dropped. A reply of another kind than Move tells that the engine died or stayed silent.
TimedReply ponder_miss(HostedEngine& engine);

}  // namespace talvek::match

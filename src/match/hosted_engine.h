#pragma once
// One engine of a hosted game: its process, its own options, and a move asked for against
// a real clock.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "match/opponent_engine.h"

namespace talvek::match {

struct EngineTally {
  int wins = 0, draws = 0, losses = 0;
  int illegalMoves = 0;
  int crashes = 0;  // the engine died, or gave no "bestmove" at all
  int timeForfeits = 0;
};

// Hosted engines answer quickly or not at all; the handshake waits less than a match does.
inline constexpr OpponentTimeouts HOST_TIMEOUTS{.lineMs = 100, .readyMs = 10000, .uciMs = 10000};

struct HostedEngine {
  std::string label;  // "A" or "B"
  std::string path;
  std::vector<std::pair<std::string, std::string>> options;  // sent as "setoption" lines
  std::string goLimits;  // words every "go" adds before the clocks ("depth 3"), may be empty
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
  int64_t usedMs;    // from sending "go" to the "bestmove" line
  std::string level;  // Adaptive's words after "info string player level " for this move
  std::optional<int> score;  // the mover's last score before "bestmove", from its own side
};

// The score an "info" line reports, on this engine's scale (search/uci_score.h); nothing for a
// line without one, for a bound ("lowerbound", "upperbound"), for a line of a later principal
// variation ("multipv 2" and on) and for "info string".
std::optional<int> infoLineScore(const std::string& line);

// Sends the position and "go" with both clocks; waits for "bestmove" until the mover's clock
// and a grace period have passed.
TimedReply request_move(HostedEngine& engine, const std::string& position, const int64_t clockMs[2],
                        int64_t incrementMs, int side);

}  // namespace talvek::match

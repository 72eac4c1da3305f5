#pragma once
// One game's engine: a talvek child process spoken to over UCI, as a GUI would, configured
// as the chosen opponent, asked for moves, and asked for the live performance line.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "match/opponent_engine.h"

namespace talvek::server {

struct EngineSettings {
  std::string path;          // the program to start
  int lineMs = 100;          // one wait for a line, so cancels are seen quickly
  int startMs = 10000;       // "uciok" and "readyok" at start
  int untimedMoveMs = 1500;  // thinking time per move without a clock
  int64_t graceMs = 15000;   // beyond the engine's own time before it counts as hung
  int stopMs = 2000;         // wait for "bestmove" after "stop"
};

// The opponent the engine plays as: "full", "adaptive" or a bot id.
struct EngineRole {
  std::string opponent;
  bool liveEstimate = false;
  std::optional<int> statedElo;  // the player's rating as a GUI states it; Adaptive starts there
};

// The whole-game estimate of one side with its range.
struct EstimateRange {
  int estimate = 0, low = 0, high = 0;
  bool firm = false;         // more moves would hardly narrow the range
  std::optional<int> sigma;  // the estimate's standard deviation, when the engine says it
  bool informative = false;  // sigma is below the population's: the figure tells this player apart
  int moves = 0;             // the moves the estimate counted
};

// The ratings the estimate was calibrated on, and how wide its ranges are.
struct Population {
  double mean = 0, sigma = 0;
  double rangeZ = 0;  // a range's half width in sigmas
};

// The figures of one "info string performance" line that the page shows.
struct PerformanceFigures {
  int elo[2] = {0, 0};   // by colour; the cap + 100 when shown as above the cap
  std::string shown[2];  // as printed: "1400" or ">2800"
  int samples[2] = {0, 0};
  std::optional<EstimateRange> range[2];  // none before the side's first counted move
  std::optional<Population> population;   // none from an engine that does not print it
};

// Reads "info string performance white W black B ... white_samples n black_samples n ...
// white_estimate E white_low L white_high H white_firm F white_estimate_moves N ...
// white_sigma S white_informative I ... population_mean M population_sigma T range_z Z"
// (estimate, low, high and sigma "none" before there is one; an engine without the estimate
// gives no range, one without sigma a range without sigma, one without the three population
// fields no population). The figures are the estimate's own: the `_balance` and
// `_balance_spread` fields, Adaptive's reading on another scale, are passed over whatever they
// hold. nullopt for any other line, and for a malformed figure, a negative sigma or a
// population whose sigma or range_z is not positive.
std::optional<PerformanceFigures> parsePerformanceLine(const std::string& line);

// The score of a search's "info ... score cp <n>" or "info ... score mate <moves>" line, from
// the side to move's view on the engine's scale (search/uci_score.h); nothing for other lines.
std::optional<int> parseInfoScore(const std::string& line);

enum class ThinkEnd { Move, Cancelled, Died, Hung };

// What a search answered: the move, and the score of its last line that had one.
struct EngineReply {
  std::string move;
  std::optional<int> score;
};

class EngineLink {
 public:
  explicit EngineLink(const EngineSettings& settings);
  // Starts the child and sets it up for `role`; false with a reason when it does not answer.
  bool start(const EngineRole& role, std::string& error);
  // Sends the position and the go command, then waits for "bestmove". Raising `cancel` sends
  // "stop"; `budgetMs` is how long the engine may think.
  ThinkEnd think(const std::string& positionCommand, const std::string& goCommand, int64_t budgetMs,
                 const std::atomic<bool>& cancel, EngineReply& reply);
  // Asks for the performance line; nullopt when it does not come.
  std::optional<PerformanceFigures> performance();
  bool running() const { return engine_.running(); }
  int pid() const { return engine_.pid(); }
  void stop() { engine_.stop(); }

 private:
  EngineSettings settings_;
  match::OpponentEngine engine_;
};

}  // namespace talvek::server

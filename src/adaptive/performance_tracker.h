#pragma once
// The live performance tracker: while a game is played through UCI it rates the moves of both
// sides against short full-strength searches and keeps an Elo estimate per side. "position"
// queues the moves still to be rated, each search thread rates some of them first (the
// tracker phase), and a full-strength search of the game position is cached so the
// opponent's reply can often be rated without searching.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "adaptive/game_estimate.h"
#include "adaptive/rating_model.h"
#include "core/position.h"
#include "search/search_result.h"

namespace talvek::adaptive {

// Only this many of the latest plies are ever queued; older moves count as skipped.
constexpr uint32_t TRACKED_PLIES = 6;

struct PendingMove {
  core::Position before;        // the mover is its side to move
  core::Move move = core::NULL_MOVE;
  uint32_t ply = 0;             // 0-based index in the game's move list
  std::vector<uint64_t> keys;   // game keys up to and including `before`, for repetitions
};

// The value the rating model gives a move played on `before` (the mover to move), from the best
// and the played move's scores.
double board_move_loss(const core::Position& before, int best, int played);

struct PerformanceTracker {
  std::string game_fen;
  bool game_chess960 = false;  // how game_fen reads
  std::vector<core::Move> game_moves;
  std::deque<PendingMove> pending;  // oldest first
  uint32_t processed = 0;           // first ply neither rated nor skipped
  int32_t skipped = 0;
  uint64_t revision = 0;            // changes whenever the rated game or an estimate does
  int32_t samples[2] = {0, 0};      // white, black
  int32_t last_ply[2] = {0, 0};     // 1-based ply of the side's last rated move, 0 = none
  std::string cache_fen;            // last position searched at full strength
  std::vector<search::RootMove> cache_moves;
  SideRating rating[2];
  std::vector<RatedMove> rated[2];  // every move rated in the game, per side

  void reset();
  // The game of a "position" command: its start position and the moves applied to it.
  void record_game(const core::Position& start, const std::vector<core::Move>& moves);
  // Rates the front pending move from the best candidate score and the played move's score.
  void rate_front(int best, int played);
  // Keeps a full-strength result of a position for rating the reply from it.
  void store_analysis(const core::Position& pos, const search::SearchResult& result);
  // The whole-game estimate of a side; none before its first counted move.
  std::optional<GameEstimate> estimate(int colour) const;
  // The words after "info string " of the performance line, up to each side's whole-game
  // estimate (`estimates`, by colour, as estimate() gives them).
  std::string report(bool active, const std::optional<GameEstimate> (&estimates)[2]) const;
};

// The process-wide tracker and its lock.
PerformanceTracker& performance_tracker();
std::mutex& tracker_mutex();

// The "LivePerformance" flag.
bool livePerformance();
void setLivePerformance(bool on);
// The tracker works while Adaptive or LivePerformance is on.
bool tracker_enabled();

void track_position(const core::Position& start, const std::vector<core::Move>& moves);
void reset_tracker();
// Re-rates the game after the evaluation changed: only its last plies are queued again.
void refeed();
// After a search of the game position; cached only for a full-strength result.
void store_root_analysis(const core::Position& pos, const search::SearchResult& result);
void print_performance();

// The root move list of a result; a single-line search contributes its best move.
std::vector<search::RootMove> root_moves(const search::SearchResult& result);

}  // namespace talvek::adaptive

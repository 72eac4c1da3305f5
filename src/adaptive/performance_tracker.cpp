/*
 * Keeps the rated moves of the current game and derives an estimate for each side from them.
 * record_game compares the new move list with the stored one, keeps or drops the ratings, and
 * queues the unrated plies; rate_front then consumes the queue in order and moves `processed`
 * forward. The member functions take no lock themselves, while the free functions that touch the
 * shared tracker hold tracker_mutex around them. print_performance joins the tracker's report with
 * the level state of Adaptive into a single info line.
 */
#include "adaptive/performance_tracker.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "adaptive/adaptive_mode.h"
#include "adaptive/full_strength.h"
#include "adaptive/player_level.h"
#include "core/output.h"

namespace talvek::adaptive {

using namespace core;
using namespace search;

namespace {

bool livePerformanceOn = false;

const char* boolText(bool value) { return value ? "true" : "false"; }

// A figure of the estimate as a whole number, "none" before there is one.
std::string figure(const std::optional<GameEstimate>& e, double GameEstimate::*member) {
  // std::lround rounds to nearest, so 1500.6 is shown as 1501 where a plain cast would give 1500.
  return e ? std::to_string(int(std::lround((*e).*member))) : std::string("none");
}

// " <side>_estimate E <side>_low L <side>_high H <side>_firm B <side>_estimate_moves N", the
// figures "none" before the side's first counted move.
void writeEstimate(std::ostream& out, const char* side, const std::optional<GameEstimate>& e) {
  out << ' ' << side << "_estimate " << figure(e, &GameEstimate::estimate) << ' ' << side
      << "_low " << figure(e, &GameEstimate::low) << ' ' << side << "_high "
      << figure(e, &GameEstimate::high) << ' ' << side << "_firm " << boolText(e && e->firm)
      << ' ' << side << "_estimate_moves " << (e ? e->moves : 0);
}

// " <side>_sigma S <side>_informative B" for both sides: the estimate's standard deviation, and
// whether its range is narrower than the population's, so that a page can show it and combine
// games; then the population the estimate was calibrated on and the range's width in sigmas.
std::string spreadFields(const std::optional<GameEstimate> (&estimates)[2]) {
  std::ostringstream out;
  for (const int colour : {WHITE, BLACK}) {
    const char* side = colour == WHITE ? "white" : "black";
    const std::optional<GameEstimate>& e = estimates[colour];
    out << ' ' << side << "_sigma " << figure(e, &GameEstimate::sigma) << ' ' << side
        << "_informative " << boolText(e && e->informative);
  }
  const TrackerCalibration& calibration = tracker_calibration();
  // The mean and sigma are rounded like the other figures, but range_z is written as it is, since
  // a page needs its fraction to rebuild a range from a sigma.
  out << " population_mean " << std::lround(calibration.population_mean) << " population_sigma "
      << std::lround(calibration.population_sigma) << " range_z " << calibration.range_z;
  return out.str();
}

}  // namespace

// Forgets the game, its ratings and the cached analysis together. The revision goes up instead of
// back to 0, so a reader comparing revisions sees the reset as a change too.
void PerformanceTracker::reset() {
  for (SideRating& side : rating) reset_rating(side);
  for (std::vector<RatedMove>& moves : rated) moves.clear();
  std::fill(std::begin(samples), std::end(samples), 0);
  std::fill(std::begin(last_ply), std::end(last_ply), 0);
  pending.clear();
  game_fen.clear();
  game_chess960 = false;
  game_moves.clear();
  cache_fen.clear();
  cache_moves.clear();
  processed = 0;
  skipped = 0;
  ++revision;
}

// Called with the whole game each time, not just the new moves. Ratings survive as long as the
// start position is the same and every ply before `processed` is unchanged; plies from there on
// are queued afresh.
void PerformanceTracker::record_game(const Position& start, const std::vector<Move>& moves) {
  const std::string fen = toFen(start);
  const auto firstDifference =
      std::mismatch(game_moves.begin(), game_moves.end(), moves.begin(), moves.end());
  // Kept as a count because reset() clears game_moves, which would invalidate the iterators. With
  // 8 plies processed and a list cut back to 6, common is 6, below 8, so the ratings are dropped;
  // cutting back only unrated plies keeps them.
  const size_t common = size_t(firstDifference.first - game_moves.begin());
  if (fen != game_fen || start.chess960 != game_chess960 || common < processed) {
    // A new game, or a rated move was taken back or changed.
    reset();
  } else if (common != moves.size() || moves.size() < game_moves.size()) {
    // Reached when the list grew, shrank or changed after the rated part. The same list sent again
    // leaves the revision alone.
    ++revision;
  }
  game_fen = fen;
  game_chess960 = start.chess960;
  game_moves = moves;
  pending.clear();

  const uint32_t count = uint32_t(moves.size());
  // Limits the queue to the last TRACKED_PLIES. A first list of 10 moves gives 0 + 6 < 10, so 4
  // plies are skipped, processed becomes 4 and plies 4 to 9 are queued.
  if (processed + TRACKED_PLIES < count) {
    skipped += int32_t(count - TRACKED_PLIES - processed);
    processed = count - TRACKED_PLIES;
  }
  // The walk replays from the start even over plies already rated, because each queued entry needs
  // the board before its move and the keys of the full history for repetitions.
  Position walk = start;
  std::vector<uint64_t> keys{walk.key};
  for (uint32_t i = 0; i < count; ++i) {
    // Queued before the move is made, so the last key in the entry is that of its own position.
    if (i >= processed) pending.push_back({walk, moves[i], i, keys});
    makeMove(walk, moves[i]);
    keys.push_back(walk.key);
  }
}

double board_move_loss(const Position& before, int best, int played) {
  const int queens = popCount(before.pieces[QUEEN]);
  const int minorAndRook =
      popCount(before.pieces[KNIGHT] | before.pieces[BISHOP] | before.pieces[ROOK]);
  return move_loss(best, played, queens, minorAndRook);
}

// Needs a non-empty queue. Both scores are from the mover's view; the played score is also what
// follow_player later reads as the player's standing after the move.
void PerformanceTracker::rate_front(int best, int played) {
  const PendingMove& entry = pending.front();
  const int colour = entry.before.sideToMove;
  const double value = board_move_loss(entry.before, best, played);
  rate_move(rating[colour], played, value);
  rated[colour].push_back({double(best), value, double(played)});
  ++samples[colour];
  last_ply[colour] = int32_t(entry.ply + 1);
  // Moving processed past this ply keeps the next record_game from queueing it again. The pop has
  // to come after it, because entry refers to the front element.
  processed = entry.ply + 1;
  pending.pop_front();
  ++revision;
}

void PerformanceTracker::store_analysis(const Position& pos, const SearchResult& result) {
  // There is one slot, so each stored result replaces the one before; the FEN tells which position
  // the moves belong to.
  cache_fen = toFen(pos);
  cache_moves = root_moves(result);
}

std::optional<GameEstimate> PerformanceTracker::estimate(int colour) const {
  return game_estimate(rated[colour], tracker_calibration());
}

std::string PerformanceTracker::report(bool active,
                                       const std::optional<GameEstimate> (&estimates)[2]) const {
  // The first match wins: a disabled tracker reports "disabled" even with moves queued, and queued
  // moves hide whether anything has been rated yet.
  const char* status = !active                              ? "disabled"
                       : !pending.empty()                   ? "pending"
                       : samples[WHITE] + samples[BLACK] == 0 ? "initial"
                                                            : "ready";
  std::ostringstream line;
  line << "performance white " << shown_elo(rating[WHITE]) << " black "
       << shown_elo(rating[BLACK]) << " window 3 active " << boolText(active)
       << " white_samples " << samples[WHITE] << " black_samples " << samples[BLACK]
       << " white_ply " << last_ply[WHITE] << " black_ply " << last_ply[BLACK] << " pending "
       << pending.size() << " revision " << revision << " skipped " << skipped
       << " white_lossguard " << boolText(rating[WHITE].loss_guard) << " black_lossguard "
       << boolText(rating[BLACK].loss_guard) << " status " << status;
  writeEstimate(line, "white", estimates[WHITE]);
  writeEstimate(line, "black", estimates[BLACK]);
  return line.str();
}

PerformanceTracker& performance_tracker() {
  static PerformanceTracker tracker;
  return tracker;
}

// Not recursive, so a function holding it must not call track_position, reset_tracker or refeed,
// which lock it themselves.
std::mutex& tracker_mutex() {
  static std::mutex mutex;
  return mutex;
}

bool livePerformance() { return livePerformanceOn; }

void setLivePerformance(bool on) { livePerformanceOn = on; }

bool tracker_enabled() { return adaptiveMode() || livePerformance(); }

void track_position(const Position& start, const std::vector<Move>& moves) {
  if (!tracker_enabled()) return;
  std::lock_guard lock(tracker_mutex());
  performance_tracker().record_game(start, moves);
}

void reset_tracker() {
  std::lock_guard lock(tracker_mutex());
  performance_tracker().reset();
}

// The game is copied out first because the reset erases it, and the lock is released before the
// calls below take it again. If the tracker is off or the FEN does not parse, nothing is queued
// and the tracker stays empty.
void refeed() {
  std::string fen;
  bool chess960 = false;
  std::vector<Move> moves;
  {
    std::lock_guard lock(tracker_mutex());
    fen = performance_tracker().game_fen;
    chess960 = performance_tracker().game_chess960;
    moves = performance_tracker().game_moves;
  }
  reset_tracker();
  Position start;
  std::string error;
  if (parseFen(start, fen, error, chess960)) track_position(start, moves);
}

void store_root_analysis(const Position& pos, const SearchResult& result) {
  // A result without a best move or a completed depth, or from a weakened level, would distort the
  // rating of the reply, so the earlier cache is kept instead.
  if (!tracker_enabled() || result.best_move == NULL_MOVE || result.depth < 1 ||
      !at_full_strength())
    return;
  std::lock_guard lock(tracker_mutex());
  performance_tracker().store_analysis(pos, result);
}

void print_performance() {
  std::string text;
  {
    std::lock_guard lock(tracker_mutex());
    const PerformanceTracker& tracker = performance_tracker();
    // Computed once under the lock and reused for every field, so the whole line describes the
    // same set of rated moves. The lock also covers player_level(), which follow_player writes
    // under it.
    const std::optional<GameEstimate> estimates[2] = {tracker.estimate(WHITE),
                                                      tracker.estimate(BLACK)};
    text = tracker.report(tracker_enabled(), estimates);
    // What Adaptive adds to the estimate to read the player, for a page to show beside it: the
    // strength its level reads the player at less the estimate, and how much wider than the
    // estimate's the reading's range is; 0 for the other side and whenever Adaptive does not
    // play at the player's level.
    const LevelState& player = player_level();
    const bool reading = adaptiveMode() && adaptive_strength() == AdaptiveStrength::Player;
    const auto readsSide = [&](int colour) { return reading && player.colour == colour; };
    const auto side = [](int colour) { return std::string(colour == WHITE ? " white" : " black"); };
    const auto readOf = [&](int colour) {
      return readsSide(colour) ? estimates[colour] : std::nullopt;
    };
    for (const int colour : {WHITE, BLACK})
      text += side(colour) + "_balance " +
              std::to_string(std::lround(readingShift(player, readOf(colour))));
    for (const int colour : {WHITE, BLACK}) {
      const std::optional<GameEstimate> estimate = readOf(colour);
      const double spread =
          estimate ? readingSpread(estimate->sigma, tracker_calibration().range_z, adaptiveParams()) : 0;
      text += side(colour) + "_balance_spread " + std::to_string(std::lround(spread));
    }
    text += spreadFields(estimates);
  }
  // The tracker's lock ended with the block above, so waiting for output does not hold up threads
  // that rate moves.
  std::lock_guard lock(outputMutex());
  uciOut() << "info string " << text << std::endl;
}

// The list stays empty only if the result has neither lines nor a best move.
std::vector<RootMove> root_moves(const SearchResult& result) {
  if (!result.lines.empty() || result.best_move == NULL_MOVE) return result.lines;
  return {{result.best_move, result.score, result.pv}};
}

}  // namespace talvek::adaptive

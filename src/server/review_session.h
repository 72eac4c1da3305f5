#pragma once
// A game review: every position of one game searched to a fixed depth by an engine process of
// its own, on a thread of its own, so that the server's games go on meanwhile. Each move gets
// its loss and the name it earns, and both sides get their whole-game estimates as the
// engine's tracker reads them move by move. Every method may be called from any request thread.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/move.h"
#include "server/engine_link.h"
#include "server/move_judgement.h"

namespace talvek::server {

// The reference search of every position: deep enough that a loss of half a pawn is seldom
// the horizon's, and at one thread about 0.1-0.4 s a position, so a game of 80 plies takes
// well under a minute.
constexpr int REVIEW_DEPTH = 12;
// Past this, a depth-limited search of one position counts as hung.
constexpr int64_t REVIEW_POSITION_BUDGET_MS = 60000;
// The longest game reviewed: 200 moves, a few minutes of one engine.
constexpr size_t MAX_REVIEW_PLIES = 400;

struct ReviewGame {
  std::string startFen;  // always a full FEN
  std::vector<core::Move> moves;
  std::string white, black, result;  // as the PGN's tags and movetext give them; may be empty
  std::optional<int> player;         // the page's player, for a game played on the server
};

// The game a PGN text holds, at most MAX_REVIEW_PLIES long and with a move; false with a
// one-line reason.
bool readReviewGame(const std::string& pgn, ReviewGame& game, std::string& error);

// One position of the game and the move that led to it (none for the start).
struct ReviewPosition {
  std::string fen;
  bool check = false;
  std::string move, san;
};

// What the review found for one move, as far as it has got.
struct ReviewedMove {
  std::optional<int> loss;  // once the positions before and after it are searched
  Judgement judgement = Judgement::None;
  std::optional<EstimateRange> estimate[2];  // by colour, after the move
};

enum class ReviewStatus { Running, Done, Cancelled, Failed };

struct ReviewSnapshot {
  std::string id;
  ReviewGame game;
  int depth = 0;
  std::vector<ReviewPosition> positions;   // the start, then one per move
  std::vector<std::optional<int>> scores;  // White's view, engine scale: the positions searched
  std::vector<ReviewedMove> moves;         // one per move
  ReviewStatus status = ReviewStatus::Running;
  std::string message;  // why it failed
};

class ReviewSession {
 public:
  ReviewSession(std::string id, ReviewGame game, const EngineSettings& engine, int depth);
  ~ReviewSession();  // cancels the review and ends its engine
  ReviewSession(const ReviewSession&) = delete;
  ReviewSession& operator=(const ReviewSession&) = delete;

  // Starts the engine and the searches on the review's own thread.
  void begin();
  // Stops the searches; what was found so far stays. False when the review had already ended.
  bool cancel();
  ReviewSnapshot snapshot();
  // The review's thread has ended, and with it its engine.
  bool finished() const { return finished_.load(); }
  int64_t lastTouchedMs() const { return lastTouched_.load(); }
  // The process id of the review's engine once started, kept after it has ended; -1 before.
  int enginePid() const { return enginePid_.load(); }

 private:
  void touch();
  void run();
  // Searches position `index`; false when the review was cancelled or the engine failed, with
  // the reason in `error`.
  bool review(size_t index, std::string& error);
  void recordLocked(size_t index, std::optional<int> whiteScore,
                    const std::optional<PerformanceFigures>& figures);
  void endLocked(ReviewStatus status, const std::string& message);
  // The side to move in position `index`.
  int sideAt(size_t index) const { return int((startSide_ + index) % 2); }

  const std::string id_;
  const ReviewGame game_;
  const int depth_;
  const int startSide_;
  const std::vector<ReviewPosition> positions_;
  // The score the rules give the final position (mate, stalemate or a draw), if they end it.
  const std::optional<int> finalScore_;
  std::mutex lock_;
  std::vector<std::optional<int>> scores_;
  std::vector<ReviewedMove> moves_;
  ReviewStatus status_ = ReviewStatus::Running;
  std::string message_;
  EngineLink engine_;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int64_t> lastTouched_{0};
  std::atomic<int> enginePid_{-1};
};

}  // namespace talvek::server

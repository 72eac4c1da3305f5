/*
 * Reviews one game on a thread of its own. The constructor works out all positions from the moves;
 * begin() starts run(), which has the engine search them in game order and adds each result under
 * the lock. Other threads look in through snapshot() and stop the work with cancel(). A move can
 * be judged only once the position after it has been searched, so its entry is filled one step
 * later than the score before it.
 */
#include "server/review_session.h"

#include <sys/resource.h>

#include "core/movegen.h"
#include "core/pgn_reader.h"
#include "core/san.h"
#include "search/search_types.h"
#include "server/game_session.h"

namespace talvek::server {

using namespace core;
using namespace match;

namespace {

// The games on the page play against clocks; a review waits for none, so its engine yields.
constexpr int REVIEW_NICENESS = 10;

std::string tagOf(const PgnRecord& record, const char* name) {
  const auto found = record.tags.find(name);
  return found == record.tags.end() ? std::string() : found->second;
}

Position startOf(const ReviewGame& game) {
  Position pos;
  std::string error;
  parseFen(pos, game.startFen, error);  // read and checked with the PGN
  return pos;
}

std::vector<ReviewPosition> positionsOf(const ReviewGame& game) {
  Position pos = startOf(game);
  std::vector<ReviewPosition> positions{{toFen(pos), inCheck(pos), "", ""}};
  for (const Move move : game.moves) {
    // SAN depends on the position the move is played from, so it must be made before makeMove()
    // changes that position.
    const std::string san = moveToSan(pos, move);
    makeMove(pos, move);
    positions.push_back({toFen(pos), inCheck(pos), moveToUci(move), san});
  }
  return positions;
}

// The final position's score from White's view when the rules have ended the game there: no
// search can say more, and a mated side has no move to search.
std::optional<int> finalScoreOf(const ReviewGame& game) {
  GameRecord record;
  record.pos = startOf(game);
  // The game is replayed through a GameRecord because some rule endings, such as repetition,
  // depend on earlier positions and not on the last one alone.
  record.keys = {record.pos.key};
  for (const Move move : game.moves) play_move(record, move);
  switch (ruleEnd(record).reason) {
    case EndReason::None:
      return std::nullopt;
    case EndReason::Checkmate:
      // The side to move is the one that is mated: with White to move, White has lost and the
      // score is negative.
      return record.pos.sideToMove == WHITE ? -search::MATE_SCORE : search::MATE_SCORE;
    default:
      return 0;
  }
}

}  // namespace

bool readReviewGame(const std::string& pgn, ReviewGame& game, std::string& error) {
  PgnRecord record;
  if (!readPgn(pgn, MAX_REVIEW_PLIES, record, error)) return false;
  if (record.moves.empty()) {
    error = "the PGN holds no moves to review";
    return false;
  }
  Position start;
  // The position is parsed and written out again, so a PGN without a start position also ends up
  // with an explicit FEN, which the engine commands rely on.
  parseFen(start, record.startFen.empty() ? START_FEN : record.startFen, error);
  game = ReviewGame{toFen(start), record.moves, tagOf(record, "White"), tagOf(record, "Black"),
                    record.result, std::nullopt};
  return true;
}

// The start side, the positions and the final score are computed from game_, so game_ must stay
// declared before them in the class. moves_ gets its full size now, one blank entry per move.
ReviewSession::ReviewSession(std::string id, ReviewGame game, const EngineSettings& engine,
                             int depth)
    : id_(std::move(id)),
      game_(std::move(game)),
      depth_(depth),
      startSide_(startOf(game_).sideToMove),
      positions_(positionsOf(game_)),
      finalScore_(finalScoreOf(game_)),
      moves_(game_.moves.size()),
      engine_(engine) {
  touch();
}

// The flag cuts a running search short, and the join comes before stop() because the worker uses
// the engine until it returns. A session that never began has no thread to join.
ReviewSession::~ReviewSession() {
  cancel_.store(true);
  if (worker_.joinable()) worker_.join();
  engine_.stop();
}

void ReviewSession::touch() { lastTouched_.store(monotonicMs()); }

// Call this once: assigning to a std::thread that is still joinable ends the program.
void ReviewSession::begin() { worker_ = std::thread(&ReviewSession::run, this); }

// The status changes at once, while the worker may still be busy stopping its engine; finished_
// tells when that is over.
bool ReviewSession::cancel() {
  touch();
  std::lock_guard guard(lock_);
  if (status_ != ReviewStatus::Running) return false;
  cancel_.store(true);
  endLocked(ReviewStatus::Cancelled, "");
  return true;
}

void ReviewSession::endLocked(ReviewStatus status, const std::string& message) {
  status_ = status;
  message_ = message;
}

void ReviewSession::run() {
  std::string error;
  if (engine_.start(EngineRole{"full", true, std::nullopt}, error)) {
    enginePid_.store(engine_.pid());
    // This needs the child's pid, so it can only follow a successful start. A failure is ignored,
    // as the review works at normal priority too.
    setpriority(PRIO_PROCESS, id_t(enginePid_.load()), REVIEW_NICENESS);
    size_t index = 0;
    while (index < positions_.size() && review(index, error)) ++index;
  }
  // Stopped before the lock is taken, so that snapshot() and cancel() need not wait for the
  // process to end.
  engine_.stop();
  // Under the lock, so that a review seen as ended has no engine left.
  std::lock_guard guard(lock_);
  // cancel() may have set the status already, and that must stand. Otherwise an empty error means
  // that every position was searched.
  if (status_ == ReviewStatus::Running)
    endLocked(error.empty() ? ReviewStatus::Done : ReviewStatus::Failed, error);
  finished_.store(true);
}

bool ReviewSession::review(size_t index, std::string& error) {
  if (cancel_.load()) return false;
  std::string position = "position fen " + game_.startFen;
  if (index > 0) position += " moves";
  // Entry ply holds the move that led to it, hence the start at 1. For index 2 the command ends
  // in, say, " moves e2e4 e7e5"; sending the moves and not just the FEN gives the engine the
  // game's history.
  for (size_t ply = 1; ply <= index; ++ply) position += ' ' + positions_[ply].move;
  EngineReply reply;
  const ThinkEnd outcome = engine_.think(position, "go depth " + std::to_string(depth_),
                                         REVIEW_POSITION_BUDGET_MS, cancel_, reply);
  if (outcome == ThinkEnd::Cancelled) return false;  // cancel() has said so
  if (outcome != ThinkEnd::Move) {
    error = outcome == ThinkEnd::Died ? "the review's engine stopped: its process ended"
                                      : "the review's engine did not answer in time";
    return false;
  }
  // Asked after every search, so that the tracker has rated the move that led here.
  const std::optional<PerformanceFigures> figures = engine_.performance();
  std::optional<int> whiteScore = reply.score;
  // The engine scores for the side to move: +80 with Black to move becomes -80 from White's view.
  if (whiteScore && sideAt(index) == BLACK) whiteScore = -*whiteScore;
  // The last position is searched even when the rules have ended the game, so that the figures
  // take in the last move; only its score is replaced.
  if (index + 1 == positions_.size() && finalScore_) whiteScore = finalScore_;
  // Taken only now, since a search may last long and the page must be able to read the earlier
  // results meanwhile.
  std::lock_guard guard(lock_);
  recordLocked(index, whiteScore, figures);
  return true;
}

// Relies on being called for 0, 1, 2 and so on without gaps, because the score is appended and
// must land at `index`.
void ReviewSession::recordLocked(size_t index, std::optional<int> whiteScore,
                                 const std::optional<PerformanceFigures>& figures) {
  scores_.push_back(whiteScore);
  if (index == 0) return;
  ReviewedMove& move = moves_[index - 1];
  if (figures)
    for (int color : {WHITE, BLACK}) move.estimate[color] = figures->range[color];
  const std::optional<int> before = scores_[index - 1];
  // With either score missing the move keeps no loss and no judgement, though its estimates are
  // already stored.
  if (!before || !whiteScore) return;
  move.loss = moveLoss(*before, *whiteScore, sideAt(index - 1));
  move.judgement = judge(*move.loss);
}

ReviewSnapshot ReviewSession::snapshot() {
  // Asking for a snapshot counts as interest in the review and restarts its idle time.
  touch();
  std::lock_guard guard(lock_);
  return {id_, game_, depth_, positions_, scores_, moves_, status_, message_};
}

}  // namespace talvek::server

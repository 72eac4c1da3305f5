// Game reviews with a real engine process behind them: the loss rule and its names, the score
// lines read from the engine, whole games reviewed with mates and a stalemate, a cancel, the
// limit of running reviews and the reviews nobody asks about any more.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "core/movegen.h"
#include "search/search_types.h"
#include "server/review_registry.h"

using namespace talvek::core;
using namespace talvek::server;
using talvek::search::MATE_BOUND;
using talvek::search::MATE_SCORE;

namespace {

using namespace std::chrono_literals;

// Shallow, so that the games below are reviewed in a second or two.
constexpr int TEST_DEPTH = 5;
const char* SCHOLARS_MATE = "1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0";

EngineSettings reviewEngine() {
  EngineSettings engine;
  engine.path = TALVEK_BINARY;
  return engine;
}

ReviewGame gameOf(const std::string& pgn) {
  ReviewGame game;
  std::string error;
  EXPECT_TRUE(readReviewGame(pgn, game, error)) << error;
  return game;
}

// A legal game of `plies` moves that no mate or stalemate ends early: each move the first, from
// a place that shifts with the ply, that leaves the opponent a move.
ReviewGame longGame(int plies) {
  ReviewGame game{START_FEN, {}, "", "", "", std::nullopt};
  Position pos;
  std::string error;
  parseFen(pos, START_FEN, error);
  for (int ply = 0; ply < plies; ++ply) {
    MoveList legal;
    legalMoves(pos, legal);
    for (int tried = 0; tried < legal.count; ++tried) {
      Position after = pos;
      makeMove(after, legal.moves[(ply + tried) % legal.count]);
      if (!hasLegalMove(after)) continue;
      game.moves.push_back(legal.moves[(ply + tried) % legal.count]);
      pos = after;
      break;
    }
  }
  EXPECT_EQ(game.moves.size(), size_t(plies));
  return game;
}

ReviewSnapshot waitForEnd(ReviewSession& review) {
  ReviewSnapshot shot = review.snapshot();
  for (int i = 0; i < 1200 && shot.status == ReviewStatus::Running; ++i) {
    std::this_thread::sleep_for(50ms);
    shot = review.snapshot();
  }
  return shot;
}

bool processGone(int pid) {
  for (int i = 0; i < 100; ++i) {
    if (pid <= 0 || kill(pid, 0) != 0) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

TEST(MoveJudgement, LossIsTheMoversDropOnTheClampedScale) {
  const struct {
    int before, after, mover, loss;
    Judgement judgement;
  } cases[] = {
      {30, -19, WHITE, 49, Judgement::None},
      {30, -20, WHITE, 50, Judgement::Inaccuracy},
      {30, 130, BLACK, 100, Judgement::Mistake},   // Black's loss is White's gain
      {-40, -10, BLACK, 30, Judgement::None},
      {200, -99, WHITE, 299, Judgement::Mistake},
      {200, -100, WHITE, 300, Judgement::Blunder},
      {30, 80, WHITE, 0, Judgement::None},         // a move that gains loses nothing
      {2500, 1200, WHITE, 0, Judgement::None},     // decided before and after
      {MATE_SCORE - 3, 400, WHITE, 600, Judgement::Blunder},  // a mate let go
      {-25, MATE_SCORE - 1, BLACK, 1025, Judgement::Blunder},  // into a mate
      {-(MATE_SCORE - 2), -(MATE_SCORE - 4), WHITE, 0, Judgement::None},
  };
  for (const auto& c : cases) {
    const int loss = moveLoss(c.before, c.after, c.mover);
    EXPECT_EQ(loss, c.loss) << c.before << " -> " << c.after;
    EXPECT_EQ(judge(loss), c.judgement) << loss;
  }
}

TEST(EngineLink, ReadsBothScoreFormsOfASearchLine) {
  const struct {
    const char* line;
    std::optional<int> score;
  } cases[] = {
      {"info depth 12 seldepth 18 score cp 24 nodes 99 nps 9 hashfull 1 time 9 pv e2e4", 24},
      {"info depth 9 score cp -45 lowerbound nodes 3", -45},
      {"info depth 3 score mate 2 nodes 50 pv h5f7", MATE_SCORE - 3},
      {"info depth 4 score mate -1 nodes 50", -(MATE_SCORE - 2)},
      {"info depth 1 score mate 0", -MATE_SCORE},
      {"info string score cp 5", std::nullopt},
      {"info depth 5 score", std::nullopt},
      {"info depth 5 score cp many", std::nullopt},
      {"info depth 5 nodes 10", std::nullopt},
      {"bestmove e2e4", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseInfoScore(c.line), c.score) << c.line;
}

TEST(ReviewGame, ReadsTheGameAndRefusesWhatCannotBeReviewed) {
  const ReviewGame game =
      gameOf("[White \"Anna\"]\n[Black \"Ben\"]\n" + std::string(SCHOLARS_MATE));
  EXPECT_EQ(game.startFen, START_FEN);
  EXPECT_EQ(game.moves.size(), 7u);
  EXPECT_EQ(game.white, "Anna");
  EXPECT_EQ(game.result, "1-0");
  EXPECT_FALSE(game.player);

  std::string cycle;
  for (size_t i = 0; i * 4 <= MAX_REVIEW_PLIES; ++i) cycle += "Nf3 Nf6 Ng1 Ng8 ";
  const struct {
    std::string text, error;
  } refused[] = {
      {"[Event \"x\"]\n*", "the PGN holds no moves to review"},
      {cycle, "the game is longer than " + std::to_string(MAX_REVIEW_PLIES) + " plies"},
      {"1. e4 e4", "move 1 for Black, 'e4', is not a legal move there"},
  };
  for (const auto& c : refused) {
    ReviewGame read;
    std::string error;
    EXPECT_FALSE(readReviewGame(c.text, read, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(ReviewSession, ReviewsEveryPositionAndJudgesEveryMove) {
  ReviewSession review("r", gameOf(SCHOLARS_MATE), reviewEngine(), TEST_DEPTH);
  review.begin();
  const ReviewSnapshot shot = waitForEnd(review);
  ASSERT_EQ(shot.status, ReviewStatus::Done) << shot.message;
  ASSERT_EQ(shot.positions.size(), 8u);
  ASSERT_EQ(shot.scores.size(), shot.positions.size());
  EXPECT_EQ(shot.positions[6].san, "Nf6");
  EXPECT_EQ(shot.positions[7].move, "h5f7");
  EXPECT_TRUE(shot.positions[7].check);
  // After 3... Nf6 White mates in one; the final position is the mate on the board.
  ASSERT_TRUE(shot.scores[6]);
  EXPECT_EQ(*shot.scores[6], MATE_SCORE - 1);
  EXPECT_EQ(shot.scores[7], MATE_SCORE);
  for (size_t ply = 0; ply < shot.moves.size(); ++ply) {
    const ReviewedMove& move = shot.moves[ply];
    ASSERT_TRUE(shot.scores[ply] && shot.scores[ply + 1]) << ply;
    ASSERT_TRUE(move.loss) << ply;
    const int mover = ply % 2 == 0 ? WHITE : BLACK;
    EXPECT_EQ(*move.loss, moveLoss(*shot.scores[ply], *shot.scores[ply + 1], mover)) << ply;
    EXPECT_EQ(move.judgement, judge(*move.loss)) << ply;
  }
  EXPECT_EQ(shot.moves[5].judgement, Judgement::Blunder);
  EXPECT_EQ(shot.moves[6].loss, 0);
  // The tracker rated both sides as the game went.
  for (int color : {WHITE, BLACK}) {
    ASSERT_TRUE(shot.moves.back().estimate[color]) << color;
    EXPECT_GE(shot.moves.back().estimate[color]->moves, 1);
  }
  EXPECT_FALSE(shot.moves[0].estimate[BLACK]);  // Black had not moved yet
  EXPECT_TRUE(review.finished());  // and its engine ended
}

TEST(ReviewSession, TheRulesScoreTheFinalPositionOfAGameTheyEnded) {
  const struct {
    const char* pgn;
    int finalScore;
  } cases[] = {
      // A queen up, and stalemate: nothing is left of the win.
      {"[FEN \"7k/4Q3/6K1/8/8/8/8/8 w - - 0 1\"]\n1. Qf7", 0},
      // Black mates: the mated side is White.
      {"1. f3 e5 2. g4 Qh4#", -MATE_SCORE},
  };
  for (const auto& c : cases) {
    ReviewSession review("r", gameOf(c.pgn), reviewEngine(), TEST_DEPTH);
    review.begin();
    const ReviewSnapshot shot = waitForEnd(review);
    ASSERT_EQ(shot.status, ReviewStatus::Done) << c.pgn << ' ' << shot.message;
    EXPECT_EQ(shot.scores.back(), c.finalScore) << c.pgn;
    const Judgement last = c.finalScore == 0 ? Judgement::Blunder : Judgement::None;
    EXPECT_EQ(shot.moves.back().judgement, last) << c.pgn;
  }
}

TEST(ReviewSession, ACancelStopsTheSearchesAndEndsTheEngine) {
  ReviewSession review("r", longGame(120), reviewEngine(), 10);
  review.begin();
  ReviewSnapshot shot = review.snapshot();
  for (int i = 0; i < 400 && shot.scores.size() < 2; ++i) {
    std::this_thread::sleep_for(25ms);
    shot = review.snapshot();
  }
  ASSERT_GE(shot.scores.size(), 2u) << shot.message;
  const int engine = review.enginePid();
  EXPECT_TRUE(review.cancel());
  EXPECT_FALSE(review.cancel());  // once
  shot = review.snapshot();
  EXPECT_EQ(shot.status, ReviewStatus::Cancelled);
  for (int i = 0; i < 100 && !review.finished(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(review.finished());
  EXPECT_TRUE(processGone(engine));
  const size_t searched = review.snapshot().scores.size();
  EXPECT_LT(searched, shot.positions.size());
  EXPECT_GE(searched, shot.scores.size());  // what was found stays
}

TEST(ReviewSession, AnEngineThatDiesFailsTheReviewWithItsReason) {
  ReviewSession review("r", longGame(120), reviewEngine(), 10);
  review.begin();
  for (int i = 0; i < 400 && review.snapshot().scores.empty(); ++i)
    std::this_thread::sleep_for(25ms);
  ASSERT_GT(review.enginePid(), 0);
  kill(review.enginePid(), SIGKILL);
  const ReviewSnapshot shot = waitForEnd(review);
  EXPECT_EQ(shot.status, ReviewStatus::Failed);
  EXPECT_EQ(shot.message, "the review's engine stopped: its process ended");
}

TEST(ReviewRegistry, BoundsTheRunningReviewsAndGivesUpTheForgottenOnes) {
  ReviewRegistrySettings settings;
  settings.maxRunning = 1;
  settings.idleMs = 1500;
  settings.depth = 10;
  settings.engine = reviewEngine();
  ReviewRegistry reviews(settings);
  const auto first = reviews.create(longGame(120));
  ASSERT_TRUE(first);
  EXPECT_FALSE(reviews.create(longGame(10))) << "a second review past the limit";
  EXPECT_EQ(reviews.find(first->snapshot().id), first);
  // Nobody asks about it: the next request cancels it, and once its engine has ended it
  // makes room and is gone.
  const std::string id = first->snapshot().id;
  std::this_thread::sleep_for(1600ms);
  std::shared_ptr<ReviewSession> next;
  for (int i = 0; i < 100 && !next; ++i) {
    std::this_thread::sleep_for(50ms);
    next = reviews.create(longGame(10));
  }
  ASSERT_TRUE(next) << "the forgotten review still holds its place";
  EXPECT_EQ(first->snapshot().status, ReviewStatus::Cancelled);
  EXPECT_TRUE(first->finished());
  std::this_thread::sleep_for(1600ms);
  EXPECT_FALSE(reviews.find(id));
}

}  // namespace

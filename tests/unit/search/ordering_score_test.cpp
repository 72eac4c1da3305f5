// Move ordering: score bands, pick order, purposeful quiets, history updates and resets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/movegen.h"
#include "search/ordering.h"
#include "search/tt.h"
#include "test_position.h"

using namespace talvek::core;
using namespace talvek::search;

namespace {

Move legal(const Position& pos, const std::string& text) {
  const Move m = findLegalMove(pos, text);
  EXPECT_NE(m, NULL_MOVE) << text;
  return m;
}

class Ordering : public ::testing::Test {
 protected:
  void SetUp() override { clear_search_state(); }
  void TearDown() override { clear_search_state(); }
};

TEST_F(Ordering, LosingCaptureSortsBelowQuietMoves) {
  const Position pos = fromFen("4k3/8/2p5/3p4/4Q3/8/8/4K3 w - - 0 1");
  const int capture = score_move(pos, legal(pos, "e4d5"), NULL_MOVE, 0);
  const int quiet = score_move(pos, legal(pos, "e4e3"), NULL_MOVE, 0);
  EXPECT_LT(capture, quiet);
  EXPECT_LT(capture, 0);
  // Undefended, the same capture outranks every quiet move.
  const Position free = fromFen("4k3/8/8/3p4/4Q3/8/8/4K3 w - - 0 1");
  EXPECT_GE(score_move(free, legal(free, "e4d5"), NULL_MOVE, 0), CAPTURE_SCORE);
}

TEST_F(Ordering, TableMoveComesFirstEvenWhenItLoses) {
  Position pos = fromFen("4k3/8/2p5/3p4/4Q3/8/8/4K3 w - - 0 1");
  const Move losing = legal(pos, "e4d5");
  MoveList list;
  legalMoves(pos, list);
  std::vector<int> scores(list.count);
  score_moves(pos, list, losing, 0, scores.data());
  EXPECT_EQ(pick_move(list, scores.data(), 0), losing);
  for (int i = 1; i < list.count; ++i) EXPECT_LT(scores[i], scores[0]);
}

TEST_F(Ordering, PromotionsOutrankCaptures) {
  // a7 can promote on a8 or take the queen on b8; the rook can take it too.
  const Position pos = fromFen("1q2k3/P7/8/8/8/8/1R6/4K3 w - - 0 1");
  MoveList list;
  legalMoves(pos, list);
  int lowestPromotion = 1 << 30, highestCapture = -(1 << 30);
  int queenPromotion = 0, knightPromotion = 0;
  for (int i = 0; i < list.count; ++i) {
    const Move m = list.moves[i];
    const int score = score_move(pos, m, NULL_MOVE, 0);
    if (moveKind(m) == PROMOTION) {
      lowestPromotion = std::min(lowestPromotion, score);
      if (moveTo(m) == parseSquare("a8") && movePromo(m) == 3) queenPromotion = score;
      if (moveTo(m) == parseSquare("a8") && movePromo(m) == 0) knightPromotion = score;
    } else if (isCapture(pos, m)) {
      highestCapture = std::max(highestCapture, score);
    }
  }
  EXPECT_GT(lowestPromotion, highestCapture);
  EXPECT_GT(queenPromotion, knightPromotion);
  EXPECT_GT(knightPromotion, PROMOTION_SCORE);
}

TEST_F(Ordering, CapturesOrderByVictimThenAttacker) {
  // The queen can be taken by the pawn or the rook, the rook by the knight.
  const Position pos = fromFen("4k3/8/2q5/1P6/8/2R1r3/8/K1N5 w - - 0 1");
  const int pawnTakesQueen = score_move(pos, legal(pos, "b5c6"), NULL_MOVE, 0);
  const int rookTakesQueen = score_move(pos, legal(pos, "c3c6"), NULL_MOVE, 0);
  const int rookTakesRook = score_move(pos, legal(pos, "c3e3"), NULL_MOVE, 0);
  EXPECT_GT(pawnTakesQueen, rookTakesQueen);
  EXPECT_GT(rookTakesQueen, rookTakesRook);
}

TEST_F(Ordering, PickOrderTakesTheBestAndSwapsItForward) {
  MoveList list;
  const int original[] = {5, 9, 5, 9, 1};
  for (int i = 0; i < 5; ++i) list.add(Move(100 + i));
  int scores[5];
  std::copy(std::begin(original), std::end(original), scores);
  std::vector<Move> order;
  for (int k = 0; k < list.count; ++k) order.push_back(pick_move(list, scores, k));
  // Ties go to the lower position of the current list, which the swaps have reordered:
  // after the first pick the move that was first now sits behind the third.
  EXPECT_EQ(order, (std::vector<Move>{101, 103, 102, 100, 104}));
}

// Deferring the exchange tests to the pick must not change the order: losing captures that
// tie with winning ones, that sink below quiets, or a losing table move.
TEST_F(Ordering, DeferredExchangeTestsPickTheSameOrder) {
  const struct {
    const char* fen;
    const char* ttMove;
  } cases[] = {
      {"4k3/8/2p5/3p4/4Q3/8/8/4K3 w - - 0 1", ""},
      {"4k3/8/2p5/3p4/4Q3/8/8/4K3 w - - 0 1", "e4d5"},
      // Rooks and knights take defended and undefended men of equal value.
      {"3rk3/1p3p2/2n1b3/1R1p1n2/2N1N3/3R4/8/4K3 w - - 0 1", ""},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", ""},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1", "e7c5"},
  };
  for (const auto& c : cases) {
    const Position pos = fromFen(c.fen);
    const Move tt = *c.ttMove ? legal(pos, c.ttMove) : NULL_MOVE;
    MoveList full, deferred;
    legalMoves(pos, full);
    deferred = full;
    int fullScores[MAX_MOVES], deferredScores[MAX_MOVES];
    bool untested[MAX_MOVES];
    score_moves(pos, full, tt, 0, fullScores);
    score_moves(pos, deferred, tt, 0, deferredScores, untested);
    int losing = 0;
    for (int k = 0; k < full.count; ++k) {
      const Move expected = pick_move(full, fullScores, k);
      EXPECT_EQ(pick_move(pos, deferred, deferredScores, untested, k), expected)
          << c.fen << " pick " << k;
      EXPECT_EQ(deferredScores[k], fullScores[k]) << c.fen << " pick " << k;
      losing += fullScores[k] < 0;
    }
    EXPECT_GT(losing + (tt != NULL_MOVE), 0) << c.fen << ": no losing capture to defer";
  }
}

TEST_F(Ordering, PurposefulQuiets) {
  const struct {
    const char* fen;
    const char* move;
    bool purposeful;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", true},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", true},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", true},
      {"4k3/4p3/8/3p4/4N3/8/8/4K3 w - - 0 1", "e4f2", true},   // escapes the d5 pawn
      {"4k3/4p3/8/3p4/4N3/8/8/4K3 w - - 0 1", "e4d6", false},  // into the e7 pawn's reach
      {"4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4f2", false},      // was never attacked
      {"4k3/8/2n5/8/3P4/8/8/4K3 w - - 0 1", "d4d5", true},     // pawn attacks a knight
      {"4k3/8/2p5/8/3P4/8/8/4K3 w - - 0 1", "d4d5", false},    // only a pawn
      {"8/8/2k5/8/3P4/8/8/4K3 w - - 0 1", "d4d5", false},      // only the king
      {"4k3/8/3P4/8/8/8/8/4K3 w - - 0 1", "d6d7", true},       // seventh rank
      {"4k3/8/8/8/8/3p4/8/6K1 b - - 0 1", "d3d2", true},       // Black's seventh rank
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1e2", false},        // king steps never count
      {"4k3/8/8/3p4/4K3/8/8/8 w - - 0 1", "e4f4", false},      // not even out of a pawn's reach
  };
  for (const auto& c : cases) {
    const Position pos = fromFen(c.fen);
    EXPECT_EQ(is_purposeful_quiet(pos, legal(pos, c.move)), c.purposeful) << c.fen << " " << c.move;
  }
}

TEST_F(Ordering, HistoryGravityStaysBounded) {
  const struct {
    int start;
    int bonus;
    int expected;
  } steps[] = {
      {0, 1024, 1024},     {1024, 1024, 1984},     {16384, 1024, 16384},
      {-16384, 1024, -14336}, {8192, -512, 7424}, {-8192, -512, -8448},
  };
  for (const auto& s : steps) {
    int16_t h = int16_t(s.start);
    apply_history_bonus(h, s.bonus);
    EXPECT_EQ(h, s.expected) << s.start << " + " << s.bonus;
  }
  int16_t up = 0, down = 0;
  for (int i = 0; i < 100000; ++i) {
    apply_history_bonus(up, MAX_HISTORY_BONUS);
    apply_history_bonus(down, -MAX_HISTORY_BONUS);
    ASSERT_LE(up, HISTORY_LIMIT);
    ASSERT_GE(down, -HISTORY_LIMIT);
  }
  EXPECT_GT(up, 16000);
  EXPECT_LT(down, -16000);
}

// Sets the opponent's move that led to the node at `ply`.
void setPrevious(int ply, Move move) { searchTables().search_stack[ply - 1].current_move = move; }

TEST_F(Ordering, QuietCutoffSetsKillersCounterAndHistories) {
  const Position pos = fromFen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  const Move previous = makeMoveCode(parseSquare("b8"), parseSquare("c6"));
  const Move cut = legal(pos, "f1b5"), earlier = legal(pos, "d2d3"), other = legal(pos, "a2a3");
  const int ply = 2;
  setPrevious(ply, previous);
  const Move quiets[] = {earlier, cut};
  update_cutoff_stats(pos, cut, 5, ply, quiets, 2, nullptr, 0);

  const SearchTables& t = searchTables();
  EXPECT_EQ(t.search_stack[ply].killers[0], cut);
  EXPECT_EQ(score_move(pos, cut, NULL_MOVE, ply), KILLER_SCORE);
  // The same previous move at another ply: the counter move applies.
  setPrevious(4, previous);
  EXPECT_EQ(score_move(pos, cut, NULL_MOVE, 4), COUNTER_MOVE_SCORE);
  // Elsewhere only the histories speak: 25 for the cut move, -25 for the one searched before.
  EXPECT_EQ(score_move(pos, cut, NULL_MOVE, 0), 25);
  EXPECT_EQ(score_move(pos, earlier, NULL_MOVE, 0), -25);
  EXPECT_EQ(score_move(pos, other, NULL_MOVE, 0), 0);
  // Under the same previous move the pair history adds half its value.
  setPrevious(5, previous);
  searchTables().counter_moves[WHITE][moveFrom(previous)][moveTo(previous)] = NULL_MOVE;
  EXPECT_EQ(score_move(pos, cut, NULL_MOVE, 5), 25 + 25 / 2);
  EXPECT_EQ(score_move(pos, earlier, NULL_MOVE, 5), -25 - 25 / 2);

  // A second killer pushes the first to the second slot; repeating it changes nothing.
  update_cutoff_stats(pos, other, 1, ply, &other, 1, nullptr, 0);
  update_cutoff_stats(pos, other, 1, ply, &other, 1, nullptr, 0);
  EXPECT_EQ(t.search_stack[ply].killers[0], other);
  EXPECT_EQ(t.search_stack[ply].killers[1], cut);
  EXPECT_EQ(score_move(pos, cut, NULL_MOVE, ply), KILLER_SCORE - 1);
}

TEST_F(Ordering, CaptureCutoffUpdatesOnlyCaptureHistory) {
  // Both the knight and the pawn can take the free pawn on e5.
  const Position pos = fromFen("4k3/8/8/4p3/3P4/5N2/8/4K3 w - - 0 1");
  const Move knight = legal(pos, "f3e5"), pawn = legal(pos, "d4e5");
  const int knightBefore = score_move(pos, knight, NULL_MOVE, 1);
  const int pawnBefore = score_move(pos, pawn, NULL_MOVE, 1);
  const Move captures[] = {pawn, knight};
  update_cutoff_stats(pos, knight, 40, 1, nullptr, 0, captures, 2);  // bonus capped at 1024
  EXPECT_EQ(score_move(pos, knight, NULL_MOVE, 1), knightBefore + 1024 / 8);
  EXPECT_EQ(score_move(pos, pawn, NULL_MOVE, 1), pawnBefore - 1024 / 8);
  EXPECT_EQ(searchTables().search_stack[1].killers[0], NULL_MOVE);
}

TEST_F(Ordering, PromotionCutoffChangesNothing) {
  const Position pos = fromFen("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  const Move promotion = legal(pos, "a7a8q");
  update_cutoff_stats(pos, promotion, 6, 1, &promotion, 1, &promotion, 1);
  EXPECT_EQ(searchTables().search_stack[1].killers[0], NULL_MOVE);
  const Move push = legal(pos, "e1d2");
  EXPECT_EQ(score_move(pos, push, NULL_MOVE, 1), 0);
}

TEST_F(Ordering, ClearSearchStateResetsEverythingAndAgesTheTable) {
  const Position pos =
      fromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  MoveList list;
  legalMoves(pos, list);
  setPrevious(1, makeMoveCode(parseSquare("e7"), parseSquare("d8")));
  for (int i = 0; i < list.count; ++i)
    if (!isCapture(pos, list.moves[i]))
      update_cutoff_stats(pos, list.moves[i], 7, 1, list.moves, i + 1, nullptr, 0);
  searchTables().search_stack[3].static_eval = 42;
  searchTables().search_stack[3].pv_length = 3;

  const uint8_t generation = tt().generation();
  clear_search_state();
  EXPECT_EQ(tt().generation(), uint8_t(generation + 1));
  const SearchStackEntry& entry = searchTables().search_stack[3];
  EXPECT_EQ(entry.static_eval, SCORE_NONE);
  EXPECT_EQ(entry.pv_length, 0);
  setPrevious(1, makeMoveCode(parseSquare("e7"), parseSquare("d8")));
  int purposeful = 0;
  for (int ply : {0, 1}) {
    for (int i = 0; i < list.count; ++i) {
      const Move m = list.moves[i];
      if (isCapture(pos, m) || moveKind(m) == PROMOTION) continue;
      const int score = score_move(pos, m, NULL_MOVE, ply);
      EXPECT_TRUE(score == 0 || score == PURPOSEFUL_QUIET_SCORE) << moveToUci(m) << " " << score;
      purposeful += score == PURPOSEFUL_QUIET_SCORE;
    }
  }
  EXPECT_GT(purposeful, 0);
}

}  // namespace

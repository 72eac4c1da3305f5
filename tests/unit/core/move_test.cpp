/*
 * Follows moves from text to move code, through the legality test, to the changes that making them
 * brings to board, rights, clocks and key. The usual path is to read a FEN, look a move up by its
 * text so that its kind is filled in, make it and inspect the fields. Making a move alters the
 * position in place, so later steps build on earlier ones. The key is updated along the way and is
 * therefore compared with one computed from scratch.
 */
#include <gtest/gtest.h>

#include "core/move.h"
#include "core/movegen.h"
#include "test_position.h"

using namespace talvek::core;

namespace {

// Each text is looked up in the position the earlier moves have left, so the list must be legal in
// the order given.
Position afterMoves(const std::string& fen, std::initializer_list<const char*> moves) {
  Position pos = fromFen(fen);
  for (const char* text : moves) {
    const Move m = findLegalMove(pos, text);
    EXPECT_NE(m, NULL_MOVE) << text;
    makeMove(pos, m);
  }
  return pos;
}

TEST(MoveText, EveryMoveRoundTrips) {
  for (Square from = 0; from < 64; ++from)
    for (Square to = 0; to < 64; ++to) {
      if (from == to) continue;
      Move parsed;
      const Move normal = makeMoveCode(from, to);
      ASSERT_TRUE(parseUciMove(moveToUci(normal), parsed));
      EXPECT_EQ(parsed, normal);
      for (int promo = 0; promo < 4; ++promo) {
        const Move m = makeMoveCode(from, to, PROMOTION, promo);
        ASSERT_TRUE(parseUciMove(moveToUci(m), parsed));
        EXPECT_EQ(parsed, m);
      }
    }
  EXPECT_EQ(moveToUci(NULL_MOVE), "0000");
  // The text carries no move kind: castling prints just like a plain move from 4 to 6, and parsing
  // it gives that plain move. Only a lookup in a position, as findLegalMove does, can tell them
  // apart.
  EXPECT_EQ(moveToUci(makeMoveCode(4, 6, CASTLING)), "e1g1");
  EXPECT_EQ(moveToUci(makeMoveCode(52, 60, PROMOTION, 3)), "e7e8q");
}

TEST(MoveText, MalformedTextIsRejected) {
  Move m;
  for (const char* text : {"", "e2", "e2e", "i2e4", "e0e4", "e2e9", "e7e8k", "e7e8x", "----"})
    EXPECT_FALSE(parseUciMove(text, m)) << text;
  ASSERT_TRUE(parseUciMove("E7E8Q", m));
  EXPECT_EQ(moveToUci(m), "e7e8q");
  // Text after the fifth character is ignored, yet a fifth character that names no promotion piece
  // fails the whole text, as e7e8k does above.
  ASSERT_TRUE(parseUciMove("e7e8qxyz", m));
  EXPECT_EQ(moveToUci(m), "e7e8q");
}

TEST(MakeMove, EnPassantCaptureRemovesThePassedPawn) {
  Position pos = afterMoves(START_FEN, {"e2e4", "d7d5", "e4e5", "f7f5"});
  const Move ep = findLegalMove(pos, "e5f6");
  ASSERT_NE(ep, NULL_MOVE);
  EXPECT_EQ(moveKind(ep), EN_PASSANT);
  makeMove(pos, ep);
  // The captured pawn stood on f5, not on the target square f6, so it has to be cleared
  // separately.
  EXPECT_EQ(pos.board[parseSquare("f5")], NO_PIECE);
  EXPECT_EQ(pos.board[parseSquare("f6")], pieceCode(WHITE, PAWN));
  EXPECT_EQ(pos.key, computeKey(pos));
  EXPECT_EQ(pos.halfmoveClock, 0);
}

TEST(MakeMove, CastlingMovesKingAndRookAndClearsRights) {
  Position pos = fromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 1");
  const Move castle = findLegalMove(pos, "e1g1");
  ASSERT_NE(castle, NULL_MOVE);
  EXPECT_EQ(moveKind(castle), CASTLING);
  makeMove(pos, castle);
  EXPECT_EQ(pos.board[parseSquare("g1")], pieceCode(WHITE, KING));
  EXPECT_EQ(pos.board[parseSquare("f1")], pieceCode(WHITE, ROOK));
  EXPECT_EQ(pos.board[parseSquare("h1")], NO_PIECE);
  // White's rights are bits 1 and 2, Black's are 4 and 8, so 15 without White's two leaves 12.
  EXPECT_EQ(pos.castling, 12);
  EXPECT_EQ(pos.halfmoveClock, 4);
  EXPECT_EQ(pos.key, computeKey(pos));
  makeMove(pos, findLegalMove(pos, "e8c8"));
  EXPECT_EQ(pos.board[parseSquare("d8")], pieceCode(BLACK, ROOK));
  EXPECT_EQ(pos.castling, 0);
  EXPECT_EQ(pos.fullmoveNumber, 2);
}

TEST(MakeMove, RookCaptureOnH8ClearsBlacksKingSideRight) {
  Position pos = fromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  makeMove(pos, findLegalMove(pos, "h1h8"));
  // One move costs two rights: the rook leaves h1 (bit 1) and takes the rook on h8 (bit 4), so 15
  // becomes 10.
  EXPECT_EQ(pos.castling, 2 | 8);
  EXPECT_EQ(pos.halfmoveClock, 0);
}

TEST(MakeMove, DoublePushWithoutCapturerLeavesNoEnPassantSquare) {
  const Position direct = afterMoves(START_FEN, {"e2e4", "g8f6", "g1f3", "f6g8", "f3g1"});
  EXPECT_EQ(direct.epSquare, SQ_NONE);
  const Position other = afterMoves(START_FEN, {"g1f3", "g8f6", "f3g1", "f6g8", "e2e4"});
  // Both orders reach the same position, but here e2e4 comes last. If it set e3 with no black pawn
  // on d4 or f4 to capture there, the keys would differ and the repetition would go unseen.
  EXPECT_EQ(other.key, direct.key);
  const Position withCapturer = afterMoves("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", {"e2e4"});
  EXPECT_EQ(withCapturer.epSquare, parseSquare("e3"));
  EXPECT_EQ(withCapturer.key, computeKey(withCapturer));
}

TEST(MakeMove, NullMovePassesTheTurn) {
  Position pos = afterMoves("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", {"e2e4"});
  makeNullMove(pos);
  EXPECT_EQ(pos.sideToMove, WHITE);
  EXPECT_EQ(pos.epSquare, SQ_NONE);
  // Black is the one who passes, so the move number goes from 1 to 2; the clock, reset by the pawn
  // push, counts the null move as 1.
  EXPECT_EQ(pos.fullmoveNumber, 2);
  EXPECT_EQ(pos.halfmoveClock, 1);
  EXPECT_EQ(pos.key, computeKey(pos));
}

TEST(Legality, PinsKingMovesAndCapturesOfTheChecker) {
  const Position pinned = fromFen("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1");
  EXPECT_FALSE(isLegal(pinned, makeMoveCode(parseSquare("e2"), parseSquare("c3"))));
  EXPECT_TRUE(isLegal(pinned, makeMoveCode(parseSquare("e1"), parseSquare("d1"))));
  // The queen on d2 checks from the next square, which leaves no room to interpose. The king may
  // take it, as nothing guards it, or step to f1, which it does not attack.
  const Position check = fromFen("4k3/8/8/8/8/8/3q4/4K2R w K - 0 1");
  EXPECT_TRUE(isLegal(check, makeMoveCode(parseSquare("e1"), parseSquare("d2"))));
  EXPECT_TRUE(isLegal(check, makeMoveCode(parseSquare("e1"), parseSquare("f1"))));
  EXPECT_FALSE(isLegal(check, makeMoveCode(parseSquare("e1"), parseSquare("f2"))));
  EXPECT_FALSE(isLegal(check, makeMoveCode(parseSquare("e1"), parseSquare("d1"))));
  EXPECT_FALSE(isLegal(check, makeMoveCode(parseSquare("h1"), parseSquare("h2"))));
  EXPECT_TRUE(inCheck(check));
  const Position defended = fromFen("4k3/8/8/8/8/8/3q4/3rK3 w - - 0 1");
  EXPECT_FALSE(isLegal(defended, makeMoveCode(parseSquare("e1"), parseSquare("d2"))));
  EXPECT_TRUE(givesCheck(fromFen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"),
                         makeMoveCode(parseSquare("a1"), parseSquare("a8"))));
}

TEST(Legality, KinglessSideHasNoLegalMoves) {
  const Position pos = fromFen("4k3/8/8/8/8/8/4P3/8 w - - 0 1");
  MoveList list;
  // A move is legal only if its side has a king, so the pawn's free advance is refused too;
  // without a king there is no check either.
  EXPECT_EQ(legalMoves(pos, list), 0);
  EXPECT_FALSE(hasLegalMove(pos));
  EXPECT_FALSE(inCheck(pos));
}

TEST(FindLegalMove, PromotionsMustNameTheirPiece) {
  const Position pos = fromFen("8/4P3/8/8/8/8/k7/4K3 w - - 0 1");
  EXPECT_EQ(findLegalMove(pos, "e7e8"), NULL_MOVE);
  const Move queen = findLegalMove(pos, "E7E8Q");
  ASSERT_NE(queen, NULL_MOVE);
  EXPECT_EQ(moveKind(queen), PROMOTION);
  EXPECT_EQ(movePromo(queen), 3);
  // A promotion letter on a move that does not promote matches no legal move, so it is refused
  // rather than ignored.
  EXPECT_EQ(findLegalMove(pos, "e1e2q"), NULL_MOVE);
  EXPECT_EQ(findLegalMove(pos, "e1e2x"), NULL_MOVE);
  EXPECT_NE(findLegalMove(pos, "e1e2"), NULL_MOVE);
}

}  // namespace

namespace {

TEST(MakeMove, ClocksAtTheTopOfTheirRangeSaturate) {
  Position pos;
  std::string error;
  ASSERT_TRUE(parseFen(pos, "4k3/8/8/8/8/8/8/4K3 b - - 99999999999 99999999999", error));
  makeMove(pos, findLegalMove(pos, "e8d8"));
  EXPECT_EQ(pos.halfmoveClock, INT32_MAX);
  EXPECT_EQ(pos.fullmoveNumber, INT32_MAX);
  makeNullMove(pos);
  // The first null move is White's and would raise only the half-move clock; this one is Black's
  // and would push both counters past their limit.
  makeNullMove(pos);
  EXPECT_EQ(pos.halfmoveClock, INT32_MAX);
  EXPECT_EQ(pos.fullmoveNumber, INT32_MAX);
}

// The early table fetch guesses the child's key; a wrong guess only costs speed, so only the
// moves it claims to know are checked, and there must be plenty of them.
TEST(MakeMove, LikelyKeyAfterIsExactForMovesThatKeepRightsAndSetNoEnPassant) {
  const Position pos = fromFen("r3k2r/pp1n1ppp/2p1b3/3pP3/4n3/2N2N2/PPP2PPP/R3K2R w KQkq d6 0 10");
  MoveList list;
  legalMoves(pos, list);
  int checked = 0;
  for (int i = 0; i < list.count; ++i) {
    const Move m = list.moves[i];
    Position child = pos;
    makeMove(child, m);
    // Castling, en passant and promotions drop out here, as do moves that cost either side a right
    // and double pushes that can be captured in passing.
    if (moveKind(m) != NORMAL || child.castling != pos.castling || child.epSquare != SQ_NONE)
      continue;
    EXPECT_EQ(likelyKeyAfter(pos, m), child.key) << moveToUci(m);
    ++checked;
  }
  EXPECT_GE(checked, 15);
}

}  // namespace

// Chess960: the start positions, the castling field in both FEN forms, castling moves from any
// king and rook files, their texts, and perft against counts taken from Stockfish.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "core/chess960.h"
#include "core/move.h"
#include "core/movegen.h"
#include "core/position.h"

using namespace talvek::core;

namespace {

Position from960(const std::string& fen) {
  Position pos;
  std::string error;
  EXPECT_TRUE(parseFen(pos, fen, error, true)) << fen << ": " << error;
  return pos;
}

std::string legalTexts(const Position& pos) {
  MoveList list;
  legalMoves(pos, list);
  std::string texts;
  for (int i = 0; i < list.count; ++i) texts += ' ' + moveToUci(pos, list.moves[i]);
  return texts + ' ';
}

Move castlingMove(const Position& pos) {
  MoveList list;
  legalMoves(pos, list);
  for (int i = 0; i < list.count; ++i)
    if (moveKind(list.moves[i]) == CASTLING) return list.moves[i];
  return NULL_MOVE;
}

TEST(Chess960, StartPositionsAreTheNineHundredSixtyLegalSetups) {
  EXPECT_EQ(chess960StartFen(0), "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1");
  EXPECT_EQ(chess960StartFen(CHESS960_STANDARD_NUMBER), START_FEN);
  EXPECT_EQ(chess960StartFen(959), "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1");
  std::set<std::string> ranks;
  for (int n = 0; n < CHESS960_POSITIONS; ++n) {
    const std::string fen = chess960StartFen(n);
    const std::string rank = fen.substr(fen.rfind('/') + 1, 8);
    ranks.insert(rank);
    const size_t king = rank.find('K'), firstRook = rank.find('R'), lastRook = rank.rfind('R');
    EXPECT_TRUE(firstRook < king && king < lastRook) << fen;
    EXPECT_NE(rank.find('B') % 2, rank.rfind('B') % 2) << fen;
    const Position pos = from960(fen);
    EXPECT_EQ(pos.castling, 15) << fen;
    EXPECT_EQ(toFen(pos), fen);
    std::string error;
    EXPECT_TRUE(isSane(pos, error)) << fen << ": " << error;
  }
  EXPECT_EQ(ranks.size(), size_t(CHESS960_POSITIONS));
}

TEST(Chess960, CastlingFieldsInXFenAndShredderFen) {
  const struct {
    const char* in;
    const char* out;  // as toFen writes it back: X-FEN
  } cases[] = {
      // Shredder-FEN letters of the outermost rooks read back as KQkq.
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
       "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9"},
      // An inner rook keeps its letter; the outer one on that side is K or Q.
      {"4k3/8/8/8/8/8/8/RR2K3 w B - 0 1", "4k3/8/8/8/8/8/8/RR2K3 w B - 0 1"},
      {"4k3/8/8/8/8/8/8/RR2K3 w A - 0 1", "4k3/8/8/8/8/8/8/RR2K3 w Q - 0 1"},
      {"rk2r3/8/8/8/8/8/8/4K3 b e - 0 1", "rk2r3/8/8/8/8/8/8/4K3 b k - 0 1"},
      // A repeated right is harmless, as in standard chess.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KHkq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(toFen(from960(c.in)), c.out) << c.in;
  // The standard reader knows no files, and still drops unsupported rights silently.
  Position pos;
  std::string error;
  EXPECT_FALSE(parseFen(pos, "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", error));
  EXPECT_EQ(error, "invalid castling field in FEN");
  ASSERT_TRUE(parseFen(pos, "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1", error));
  EXPECT_EQ(pos.castling, 0);
}

TEST(Chess960, BrokenCastlingFieldsAreRefusedWithTheReason) {
  const struct {
    const char* fen;
    const char* problem;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq - 0 1",
       "no white rook on the king side of the king"},
      {"r3k3/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "no black rook on the king side of the king"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KC - 0 1", "no white rook on c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Ke - 0 1", "no black rook on e8"},
      {"r3k2r/8/8/8/8/8/4K3/R6R w KQ - 0 1", "castling needs one white king on rank 1"},
      {"8/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "castling needs one black king on rank 8"},
      {"4k3/8/8/8/8/8/8/RK2K2R w KQ - 0 1", "castling needs one white king on rank 1"},
      {"4k3/8/8/8/8/8/8/RR2K3 w AB - 0 1", "two white castling rooks on one side of the king"},
      {"4k3/8/8/8/8/8/8/RR2K2R w KQB - 0 1", "two white castling rooks on one side of the king"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQxq - 0 1", "unknown letter 'x'"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQ1 - 0 1", "unknown letter '1'"},
  };
  for (const auto& c : cases) {
    Position pos;
    std::string error;
    EXPECT_FALSE(parseFen(pos, c.fen, error, true)) << c.fen;
    EXPECT_EQ(error, std::string("invalid castling field in FEN: ") + c.problem) << c.fen;
  }
}

TEST(Chess960, CastlingFromEveryKindOfPlacement) {
  const struct {
    const char* fen;
    const char* text;   // king takes rook
    const char* after;  // the FEN once castled
  } cases[] = {
      // The king stays on g1 and only the rook moves.
      {"4k3/8/8/8/8/8/8/6KR w K - 0 1", "g1h1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
      // King and rook change squares.
      {"4k3/8/8/8/8/8/8/5KR1 w K - 0 1", "f1g1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
      {"4k3/8/8/8/8/8/8/2RK4 w Q - 0 1", "d1c1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
      // The rook passes the king.
      {"4k3/8/8/8/8/8/8/RK6 w Q - 0 1", "b1a1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
      {"rk6/8/8/8/8/8/8/4K3 b q - 0 1", "b8a8", "2kr4/8/8/8/8/8/8/4K3 w - - 1 2"},
      // The inner of two rooks, the outer one keeping its right.
      {"4k3/8/8/8/8/8/8/RR2K2R w KB - 0 1", "e1b1", "4k3/8/8/8/8/8/8/R1KR3R b - - 1 1"},
      {"4k3/8/8/8/8/8/8/R3K1RR w GQ - 0 1", "e1g1", "4k3/8/8/8/8/8/8/R4RKR b - - 1 1"},
  };
  for (const auto& c : cases) {
    Position pos = from960(c.fen);
    const Move castle = findLegalMove(pos, c.text);
    ASSERT_EQ(moveKind(castle), CASTLING) << c.fen;
    EXPECT_EQ(moveToUci(pos, castle), c.text) << c.fen;
    EXPECT_FALSE(isCapture(pos, castle)) << c.fen;
    makeMove(pos, castle);
    EXPECT_EQ(toFen(pos), c.after) << c.fen;
    EXPECT_EQ(pos.key, computeKey(pos)) << c.fen;
  }
}

TEST(Chess960, CastlingNeedsAnEmptyUnattackedPathAndASafeKing) {
  const struct {
    const char* fen;
    const char* castling;  // the castling move's text, or "" when there is none
  } cases[] = {
      // The rook on b1 shields c1 from the queen on a1 only until it moves.
      {"4k3/8/8/8/8/8/8/qR1K4 w B - 0 1", ""},
      {"4k3/8/8/8/8/8/8/1R1K4 w B - 0 1", "d1b1"},
      // A man on the rook's path blocks; the other rook on the king's wing does too.
      {"4k3/8/8/8/8/8/8/1RBK4 w B - 0 1", ""},
      {"4k3/8/8/8/8/8/8/RR2K3 w A - 0 1", ""},
      // The king passes an attacked square, or stands in check; an attacked rook is fine.
      {"4k3/8/8/8/8/8/5r2/1K5R w H - 0 1", ""},
      {"1r2k3/8/8/8/8/8/8/1K5R w H - 0 1", ""},
      {"4k2r/8/8/8/8/8/8/1K5R w H - 0 1", "b1h1"},
  };
  for (const auto& c : cases) {
    const Position pos = from960(c.fen);
    const Move castle = castlingMove(pos);
    EXPECT_EQ(castle == NULL_MOVE ? "" : moveToUci(pos, castle), c.castling) << c.fen;
  }
}

TEST(Chess960, MoveTextsFollowTheMode) {
  const Position chess960 = from960("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  Position standard;
  std::string error;
  ASSERT_TRUE(parseFen(standard, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", error));
  const Move kingSide = findLegalMove(chess960, "e1h1");
  ASSERT_NE(kingSide, NULL_MOVE);
  EXPECT_EQ(moveKind(kingSide), CASTLING);
  EXPECT_EQ(findLegalMove(standard, "e1g1"), kingSide);
  EXPECT_EQ(moveToUci(standard, kingSide), "e1g1");
  EXPECT_EQ(moveToUci(chess960, findLegalMove(chess960, "e1a1")), "e1a1");
  // Each mode reads only its own form.
  EXPECT_EQ(findLegalMove(chess960, "e1g1"), NULL_MOVE);
  EXPECT_EQ(findLegalMove(standard, "e1h1"), NULL_MOVE);
  // The standard start in Chess960 mode keeps the standard key and writes e1h1.
  EXPECT_EQ(from960(START_FEN).key, [] {
    Position pos;
    std::string ignored;
    parseFen(pos, START_FEN, ignored);
    return pos.key;
  }());
  EXPECT_EQ(legalTexts(chess960).find(" e1g1 "), std::string::npos);
  EXPECT_NE(legalTexts(chess960).find(" e1h1 "), std::string::npos);
}

TEST(Chess960, RandomGamesKeepKeysRightsAndTexts) {
  EXPECT_NE(from960("4k3/8/8/8/8/8/8/RR2K3 w A - 0 1").key,
            from960("4k3/8/8/8/8/8/8/RR2K3 w B - 0 1").key);
  // Random games from random starts: the key kept by makeMove is the key from scratch, the FEN
  // reads back to the same position, the search's legality shortcut agrees with the full test,
  // every move's text finds it again, and the rights left are exactly those whose king and
  // rook have not moved.
  std::mt19937 rng(960);
  for (int game = 0; game < 40; ++game) {
    const int number = int(rng() % CHESS960_POSITIONS);
    Position pos = from960(chess960StartFen(number));
    const Position start = pos;
    for (int ply = 0; ply < 80; ++ply) {
      MoveList pseudo, list;
      generateMoves(pos, pseudo, false);
      const LegalMoveFilter filter(pos, inCheck(pos));
      for (int i = 0; i < pseudo.count; ++i)
        ASSERT_EQ(filter.legal(pseudo.moves[i]), isLegal(pos, pseudo.moves[i])) << toFen(pos);
      if (legalMoves(pos, list) == 0) break;
      for (int i = 0; i < list.count; ++i)
        ASSERT_EQ(findLegalMove(pos, moveToUci(pos, list.moves[i])), list.moves[i]) << toFen(pos);
      makeMove(pos, list.moves[rng() % uint32_t(list.count)]);
      ASSERT_EQ(pos.key, computeKey(pos)) << chess960StartFen(number) << " ply " << ply;
      ASSERT_EQ(from960(toFen(pos)).key, pos.key) << toFen(pos);
      for (int right = 0; right < 4; ++right) {
        if (!(pos.castling & (1 << right))) continue;
        const int color = right / 2;
        EXPECT_EQ(pos.kingSquare(color), start.kingSquare(color));
        EXPECT_EQ(pos.board[pos.castlingRook[right]], pieceCode(color, ROOK));
      }
    }
  }
}

TEST(Chess960, PerftMatchesStockfish) {
  // Counts from Stockfish 15.1 with UCI_Chess960; tools/chess960/perft_check.py checks all 960
  // start positions and the positions of tests/fixtures/chess960_positions.txt.
  const struct {
    const char* fen;
    std::vector<uint64_t> counts;
  } cases[] = {
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", {20, 400, 9006, 201143}},
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
       {21, 528, 12189, 326672}},
      {"2k2bqr/2Pnp1p1/1r2bp2/8/3P4/5p1P/1B4P1/1RK3QR w B - 3 24", {20, 672, 16233, 575794}},
      {"nrnqbkrb/pppp3p/4p3/5p2/3P2Pp/8/PPPBPP2/NRNQ1KRB w GBgb - 0 5",
       {36, 1232, 43375, 1519746}},
      {"qn1rkbrn/pbppp1pp/1p6/5p2/3P4/P3P3/QPP2PPP/1NBRKBRN b GDgd - 2 4",
       {27, 877, 23592, 781032}},
      {"bbr2knr/p2p1qpp/8/2p1pp2/1nP1P2N/PP1B1P2/3P2PP/B1RN1RK1 b hc - 1 12",
       {40, 1085, 41748, 1173468}},
      {"4k3/8/8/8/8/8/8/qR1K4 w B - 0 1", {7, 126, 1558, 34815}},
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", {12, 53, 948, 5571}},
      {"4k3/8/8/8/8/8/8/2RK4 w C - 0 1", {14, 63, 1110, 6173}},
      {"4k3/8/8/8/8/8/8/RR2K3 w B - 0 1", {22, 96, 2645, 14954}},
  };
  for (const auto& c : cases) {
    const Position pos = from960(c.fen);
    for (size_t depth = 1; depth <= c.counts.size(); ++depth)
      EXPECT_EQ(perft(pos, int(depth)), c.counts[depth - 1]) << c.fen << " depth " << depth;
  }
}

}  // namespace

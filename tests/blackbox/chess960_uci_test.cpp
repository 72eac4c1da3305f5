// Chess960 over UCI as a GUI plays it: the UCI_Chess960 option, positions with castling rights
// in X-FEN and Shredder-FEN, castling written king takes rook by every kind of player, and
// broken castling fields refused with one line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uci_session_test.h"

namespace {

// White mates at once only by castling queen side: the king stands between rook and d1, so the
// rook reaches d1 no other way.
const std::string CASTLING_MATE = "2rkr3/2p1p3/8/8/8/8/8/RK6 w A - 0 1";
const std::string ITALIAN = "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

class Chess960Uci : public UciSessionTest {
 protected:
  void SetUp() override { EXPECT_TRUE(reply("setoption name UCI_Chess960 value true").empty()); }
  std::string fenAfter(const std::string& position) {
    return lineStarting(reply(position + "\nd"), "Fen: ");
  }
};

TEST_F(Chess960Uci, PositionsAndMovesUseTheChess960Forms) {
  EXPECT_EQ(fenAfter("position fen 4k3/8/8/8/8/8/8/RK5R w HA - 0 1 moves b1a1"),
            "Fen: 4k3/8/8/8/8/8/8/2KR3R b - - 1 1");
  EXPECT_EQ(fenAfter("position fen 1r4kr/8/8/8/8/8/8/4K3 b hb - 0 1 moves g8h8"),
            "Fen: 1r3rk1/8/8/8/8/8/8/4K3 w - - 1 2");
  // The standard start castles e1h1 here; e1g1 names no move.
  EXPECT_EQ(fenAfter("position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1h1"),
            "Fen: r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4");
  EXPECT_EQ(reply("position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1"),
            std::vector<std::string>{"info string illegal move: e1g1"});

  reply("position fen " + ITALIAN);
  const std::vector<std::string> divide = reply("perft 1");
  EXPECT_NE(std::find(divide.begin(), divide.end(), "e1h1: 1"), divide.end());
  const std::vector<std::string> lines = search("go depth 5 searchmoves e1h1");
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines)
    if (startsWith(line, "info depth ")) {
      EXPECT_NE(line.find(" pv e1h1"), std::string::npos) << line;
    }
  EXPECT_EQ(lines.back(), "bestmove e1h1");
  reply("position fen " + CASTLING_MATE);
  EXPECT_EQ(search("go depth 4").back(), "bestmove b1a1");

  // Switched off, the next position reads and writes standard castling again.
  reply("setoption name UCI_Chess960 value false");
  reply("position fen " + ITALIAN);
  EXPECT_EQ(search("go depth 3 searchmoves e1g1").back(), "bestmove e1g1");
}

TEST_F(Chess960Uci, BrokenCastlingFieldsAreRefusedWithOneLine) {
  // The reasons themselves are the reader's (unit tests); here: one line, nothing else.
  const struct {
    const char* fen;
    const char* problem;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KC - 0 1", "no white rook on c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq? - 0 1", "unknown letter '?'"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reply(std::string("position fen ") + c.fen + " moves e1g1"),
              std::vector<std::string>{std::string("info string invalid fen: invalid castling "
                                                   "field in FEN: ") + c.problem})
        << c.fen;
  // The engine goes on with the next game.
  reply("position fen " + CASTLING_MATE);
  EXPECT_EQ(search("go depth 2").back(), "bestmove b1a1");
}

TEST_F(Chess960Uci, BotsAndAdaptiveWriteCastlingKingTakesRook) {
  // A bot may miss the mate, but its search sees it and shows it so; Adaptive names it as the
  // best move whichever it picks. Either way the move played must be legal.
  const struct {
    std::vector<std::string> settings;
    std::string shows;
  } players[] = {
      {{"setoption name Bot value v1200-stier"}, " pv b1a1"},
      {{"setoption name Adaptive value true"}, " best b1a1 "},
  };
  for (const auto& player : players) {
    for (const std::string& setting : player.settings) reply(setting);
    reply("ucinewgame");
    reply("position fen " + CASTLING_MATE);
    const std::vector<std::string> lines = search("go movetime 300");
    bool shown = false;
    for (const std::string& line : lines) shown = shown || line.find(player.shows) != std::string::npos;
    EXPECT_TRUE(shown) << player.settings[0];
    ASSERT_FALSE(lines.empty());
    const std::string played = field(lines.back(), "bestmove");
    EXPECT_TRUE(reply("position fen " + CASTLING_MATE + " moves " + played).empty()) << played;
  }
}

}  // namespace

// Reading PGN from outside: the main line of a game as people and programs write it, our own
// PGN read back, and a clear one-line reason for every kind of broken text.
#include <gtest/gtest.h>

#include "core/pgn.h"
#include "core/pgn_reader.h"
#include "core/san.h"
#include "test_position.h"

using namespace talvek::core;

namespace {

constexpr size_t ANY_LENGTH = 1000;

std::vector<std::string> uciMoves(const PgnRecord& game) {
  std::vector<std::string> moves;
  for (Move move : game.moves) moves.push_back(moveToUci(move));
  return moves;
}

TEST(PgnReader, ReadsTheMainLineWhateverSurroundsIt) {
  const struct {
    const char* what;
    const char* text;
    std::vector<std::string> moves;
    const char* result;
  } cases[] = {
      {"bare moves", "e4 e5 Nf3", {"e2e4", "e7e5", "g1f3"}, ""},
      {"numbers glued and spaced, a result",
       "1.e4 e5 2. Nf3 2... Nc6 3 Bb5 1/2-1/2",
       {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"},
       "1/2-1/2"},
      {"comments, NAGs, annotations and nested variations",
       "1. e4 {best by test} e5! 2. Nf3 $1 (2. f4 exf4 (2... d5) 3. Nf3) Nc6?! ; a line comment "
       "e5\n3. Bb5 *",
       {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"},
       "*"},
      {"castling with zeros and letters, check marks",
       "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0 Nf6 5. d3 O-O 6. Bg5 h6 7. Bxf7+ Rxf7 0-1",
       {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5", "e1g1", "g8f6", "d2d3", "e8g8",
        "c1g5", "h7h6", "c4f7", "f8f7"},
       "0-1"},
      {"an escape line", "%produced elsewhere\n1. d4 d5", {"d2d4", "d7d5"}, ""},
  };
  for (const auto& c : cases) {
    PgnRecord game;
    std::string error;
    ASSERT_TRUE(readPgn(c.text, ANY_LENGTH, game, error)) << c.what << ": " << error;
    EXPECT_EQ(uciMoves(game), c.moves) << c.what;
    EXPECT_EQ(game.result, c.result) << c.what;
    EXPECT_TRUE(game.startFen.empty()) << c.what;
  }
}

TEST(PgnReader, TakesTagsAndStartsFromTheFenTag) {
  const std::string text =
      "[Event \"Club \\\"open\\\"\"]\n[White \"Anna\"]\n[Black \"Ben\"]\n"
      "[Result \"0-1\"]\n[SetUp \"1\"]\n[FEN \"r3k2r/1P6/8/8/8/8/6p1/R3K2R b KQkq - 0 30\"]\n\n"
      "30... g1=Q+ 31. Ke2 O-O 32. bxa8=N\n";
  PgnRecord game;
  std::string error;
  ASSERT_TRUE(readPgn(text, ANY_LENGTH, game, error)) << error;
  EXPECT_EQ(game.tags["Event"], "Club \"open\"");
  EXPECT_EQ(game.tags["White"], "Anna");
  EXPECT_EQ(game.startFen, "r3k2r/1P6/8/8/8/8/6p1/R3K2R b KQkq - 0 30");
  EXPECT_EQ(uciMoves(game), (std::vector<std::string>{"g2g1q", "e1e2", "e8g8", "b7a8n"}));
  EXPECT_EQ(game.result, "0-1");  // from the tag when the movetext has none
}

TEST(PgnReader, ReadsBackThePgnThisProgramWrites) {
  Position pos = fromFen("4k3/8/8/8/8/8/8/4K2R b K - 0 12");
  PgnGame written;
  written.white = "Player";
  written.black = "v1200-normal (Waage \"1200\")";
  written.result = "1-0";
  written.startFen = toFen(pos);
  written.firstMoveNumber = 12;
  written.blackMovesFirst = true;
  std::vector<Move> moves;
  for (const char* text : {"e8d7", "e1g1", "d7e6", "f1e1", "e6f5", "g1h2"}) {
    const Move move = findLegalMove(pos, text);
    ASSERT_NE(move, NULL_MOVE) << text;
    written.san.push_back(moveToSan(pos, move));
    moves.push_back(move);
    makeMove(pos, move);
  }
  PgnRecord game;
  std::string error;
  ASSERT_TRUE(readPgn(writePgn(written), ANY_LENGTH, game, error)) << error;
  EXPECT_EQ(game.moves, moves);
  EXPECT_EQ(game.startFen, written.startFen);
  EXPECT_EQ(game.tags["Black"], written.black);
  EXPECT_EQ(game.result, "1-0");
}

TEST(PgnReader, SaysInOneLineWhatIsWrong) {
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"1. e4 e5 2. Nf3 Nf3", "move 2 for Black, 'Nf3', is not a legal move there"},
      {"1. e4 e5 2. Ke3", "move 2 for White, 'Ke3', is not a legal move there"},
      {"hello world", "move 1 for White, 'hello', is not a legal move there"},
      {"1. e4 " + std::string(40, 'x'),
       "move 1 for Black, 'xxxxxxxxxxxxxxxxxxxx...', is not a legal move there"},
      {"1. e4 {never closed", "a comment opened with { is not closed"},
      {"1. e4 (1. d4 d5 2. c4", "a variation opened with ( is not closed"},
      {"1. e4 e5) 2. Nf3", "a ) closes no variation"},
      {"1. e4 e5} 2. Nf3", "a } closes no comment"},
      {"[White Anna]\n1. e4", "malformed tag '[White Anna]'"},
      {"[White \"Anna\"\n1. e4", "malformed tag '[White \"Anna\"'"},
      {"[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n1. e4", "the FEN tag is no position: "},
      {"[FEN \"not a fen\"]\n", "the FEN tag is no position: "},
      {"1. e4 e5 1-0\n\n[Event \"next\"]\n1. d4",
       "the text holds more than one game; paste a single game"},
      {"1. e4 e5 1-0 1. d4", "text after the result: 'd4'"},
      {"1. e4 1-0 0-1", "the text holds more than one game; paste a single game"},
      {"1. e4 e5 2. Nf3 Nc6 3. Bb5", "the game is longer than 4 plies"},
  };
  for (const auto& c : cases) {
    PgnRecord game;
    std::string error;
    EXPECT_FALSE(readPgn(c.text, 4, game, error)) << c.text;
    EXPECT_TRUE(error.starts_with(c.error)) << c.text << "\n  said: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(PgnReader, TextWithoutMovesIsNoError) {
  for (const char* text : {"", "  \n", "[Event \"x\"]\n\n*", "{only a comment}"}) {
    PgnRecord game;
    std::string error;
    EXPECT_TRUE(readPgn(text, ANY_LENGTH, game, error)) << text << ": " << error;
    EXPECT_TRUE(game.moves.empty()) << text;
  }
}

}  // namespace

// The UCI dialogue as a GUI drives it.
#include <gtest/gtest.h>

#include <random>

#include "engine_process.h"
#include "talvek_version.h"

namespace {

// Complete scripts are fed to a new engine process and the lines that come back are compared. A
// script without "quit" also requires the engine to leave with status 0 once its input ends. The
// position tests finish with "d" and take the board from its "Fen: " line through fenLine, so they
// see what the engine really holds. The last test replaces the scripts with a long stream of
// random words and asks just for a final answer.
std::vector<std::string> dialogue(const std::string& input) {
  const ProcessResult r = runEngine({}, input);
  EXPECT_EQ(r.exitStatus, 0) << input;
  return splitLines(r.output);
}

// Returns the text after the first "Fen: " prefix, which is 5 characters long. Without such a line
// the result is empty and matches no expected position.
std::string fenLine(const std::vector<std::string>& lines) {
  for (const auto& line : lines)
    if (startsWith(line, "Fen: ")) return line.substr(5);
  return "";
}

TEST(UciLoop, HandshakeAndReadiness) {
  const auto lines = dialogue("uci\nisready\n");
  // Four lines keep the two at the front and the two at the back apart. The option lines in
  // between are left open.
  ASSERT_GE(lines.size(), 4u);
  // The version macro joins the neighbouring string literals at compile time, so a new version
  // needs no change here.
  EXPECT_EQ(lines[0], "id name Talvek " TALVEK_VERSION);
  EXPECT_TRUE(startsWith(lines[1], "id author "));
  EXPECT_EQ(lines[lines.size() - 2], "uciok");
  EXPECT_EQ(lines.back(), "readyok");
}

TEST(UciLoop, PositionCommands) {
  // The rows fix how far a bad command reaches. An illegal move ends the list but keeps the moves
  // before it: after "e2e4 e2e4 d7d5" just the first is on the board and Black is to move. A
  // rejected FEN clears the board even if a good position was set before, while an unknown word
  // after "position" leaves it as it was.
  const struct {
    const char* input;
    const char* expectedFen;
    const char* expectedMessage;  // empty: no message expected
  } cases[] = {
      {"position startpos moves e2e4 e7e5\nd\n",
       "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", ""},
      {"position startpos moves e2e4 e2e4 d7d5\nd\n",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
       "info string illegal move: e2e4"},
      // A four-field FEN swallows "moves e2e4" as its clock fields.
      {"position fen 4k3/8/8/8/8/8/4P3/4K3 w - - moves e2e4\nd\n",
       "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", ""},
      {"position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 moves e2e4\nd\n",
       "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1", ""},
      {"position fen x w - - 0 1\nd\n", "8/8/8/8/8/8/8/8 w - - 0 1",
       "info string invalid fen: invalid piece placement in FEN"},
      {"position startpos\nposition fen\nd\n", "8/8/8/8/8/8/8/8 w - - 0 1",
       "info string invalid fen: FEN must contain at least 4 fields"},
      {"position startpos moves e2e4\nposition nonsense\nd\n",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", ""},
      {"position startpos moves e2e4 xyz e7e5\nd\n",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
       "info string illegal move: xyz"},
  };
  for (const auto& c : cases) {
    const auto lines = dialogue(c.input);
    EXPECT_EQ(fenLine(lines), c.expectedFen) << c.input;
    const bool hasMessage =
        std::find(lines.begin(), lines.end(), std::string(c.expectedMessage)) != lines.end();
    EXPECT_TRUE(std::string(c.expectedMessage).empty() || hasMessage) << c.input;
  }
}

TEST(UciLoop, RepliesOfSmallCommands) {
  const auto lines = dialogue("foo\n\n   \nsanity\nstop\nponderhit\ndebug on\ndebug\nucinewgame\n");
  // The full comparison shows that the blank lines and the other commands stay silent, including
  // "stop" and "ponderhit" with no search running and "debug" without a value.
  EXPECT_EQ(lines, (std::vector<std::string>{"info string unknown command: foo",
                                            "info string sanity ok"}));
}

TEST(UciLoop, QuitEndsTheLoopAndLaterLinesAreIgnored) {
  const auto lines = dialogue("isready\nquit\nisready\n");
  // A second "readyok" would mean that the loop went on reading after "quit".
  EXPECT_EQ(lines, (std::vector<std::string>{"readyok"}));
}

TEST(UciLoop, PerftCommandListsMovesAndSummary) {
  const auto lines = dialogue("perft 3\nperft\nperft -4\n");
  // The start position has 20 moves, so indices 0 to 19 are the moves, 20 is the empty line, 21
  // the total and 22 the timing line.
  ASSERT_GE(lines.size(), 23u);
  EXPECT_EQ(lines[0], "a2a3: 380");
  EXPECT_EQ(lines[20], "");
  EXPECT_EQ(lines[21], "Total: 8902");
  EXPECT_TRUE(startsWith(lines[22], "Nodes: 8902  Time: ")) << lines[22];
  EXPECT_NE(lines[22].find(" ms  NPS: "), std::string::npos);
  // Without a depth, and below 1, perft counts depth 1.
  int totals = 0;
  // The comparison adds 1 for each match. The two calls without a usable depth each count the 20
  // first moves, while the depth 3 call totals 8902.
  for (const auto& line : lines) totals += line == "Total: 20";
  EXPECT_EQ(totals, 2);
}

TEST(UciLoop, KinglessPositionFromRejectedFenStaysUsable) {
  // A playable position with a move stands between the two bad ones, so the second FEN is met by a
  // board already in use. It has nine ranks and just two fields.
  const auto lines =
      dialogue("position fen 8/8/8/3k4/8/8/8/8 w - - 0 1\nsanity\nd\nperft 2\n"
               "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e2\n"
               "position fen kkkk/8/8/8/8/8/8/8/QQQQ w\nd\nperft 1\nsanity\nisready\n");
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "info string sanity FAILED: exactly one king per side required"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Checkers: -"), lines.end());
  // As the last command, "isready" is answered only if everything before it was survived.
  EXPECT_EQ(lines.back(), "readyok");
}

// Random and hostile command streams: the engine must answer the final isready and exit 0.
TEST(UciLoop, HostileCommandStreamsNeverCrash) {
  // "quit" is not among the words, since it would end the loop before the final "isready" is read.
  const std::vector<std::string> pieces = {
      "position", "fen", "startpos", "moves", "e2e4", "e7e8q", "a1a1", "0000", "d", "perft",
      "sanity", "9999999999999999", "-1", "KQkq", "-", "w", "b", "8/8/8/8/8/8/8/8",
      "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQ3K", "k7/8", "debug",
      "on", "stop", "ponderhit", "ucinewgame", "uci", "\t", "\xff\xfe", "e9e4", "p/p/p/p/p/p/p/p/p",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "position fen 7k/P7/8/8/8/8/8/K7 w - - 0 1",
      "perft 2", "e1g1", "h7h8n"};
  // The seed is fixed and the standard defines the sequence of std::mt19937, so each run sends the
  // same stream and a failure can be repeated.
  std::mt19937 rng(2024);
  std::string input;
  for (int line = 0; line < 3000; ++line) {
    const int words = 1 + int(rng() % 8);
    for (int w = 0; w < words; ++w) input += pieces[rng() % pieces.size()] + " ";
    // About one line in 50, some 60 of the 3000, gets a tail of 5000 equal letters to test very
    // long input lines.
    if (rng() % 50 == 0) input += std::string(5000, char('a' + rng() % 26));
    input += "\n";
  }
  input += "isready\n";
  const ProcessResult r = runEngine({}, input, 120000);
  EXPECT_EQ(r.exitStatus, 0);
  const auto lines = splitLines(r.output);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "readyok");
}

}  // namespace

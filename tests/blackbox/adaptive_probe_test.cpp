// "--adaptive-probe": the chooser over its line protocol, and the exit status on bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"

namespace {

const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The five start-position candidates with one-move lines.
const std::string FIVE =
    "e2e4 70 1 e2e4\nd2d4 40 1 d2d4\ng1f3 0 1 g1f3\nc2c4 -30 1 c2c4\nb1c3 -60 1 b1c3\n";

// A header with a fresh state at the given ply, u1 = 1, u2 = 0 and the candidate count.
std::string freshHeader(int ply, int count) {
  return std::to_string(ply) + " 0 0 -1 0 -999 -1 0 0 0 0 1 0 " + std::to_string(count) + "\n";
}

// "n" and a legal line of n moves: the knights hop out and back.
std::string knightShuffle(int n) {
  static const char* const HOPS[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::string text = std::to_string(n);
  for (int i = 0; i < n; ++i) text += std::string(" ") + HOPS[i % 4];
  return text + "\n";
}

ProcessResult probe(const std::string& input) {
  return runEngine({"--adaptive-probe"}, input, 20000);
}

TEST(AdaptiveProbe, EqualisationPicksTheCandidateNearestEven) {
  const ProcessResult result = probe(START + "\n" + freshHeader(16, 5) + FIVE);
  EXPECT_EQ(result.exitStatus, 0);
  // index, label, player's view of best and chosen, no accuracy yet, the unchanged state,
  // expected = player's view of the chosen move, no reply bits.
  EXPECT_EQ(result.output, "2 ausgleich -70 0 -1 0 0 -1 0 -999 -1 0 0 0\n");
}

TEST(AdaptiveProbe, BlocksAnswerInOrderAndToleratePaddingLines) {
  const std::string input = "\n   \r\n" + START + "\r\n" + freshHeader(0, 5) + FIVE + "\n \n" +
                            START + "\n" + "16 1 0 -1 0 -999 -1 0 0 0 0 1 0 5\r\n" + FIVE;
  const ProcessResult result = probe(input);
  EXPECT_EQ(result.exitStatus, 0);
  const std::vector<std::string> lines = splitLines(result.output);
  ASSERT_EQ(lines.size(), 2u) << result.output;
  EXPECT_TRUE(startsWith(lines[0], "0 eroeffnung -70 -70 "));
  EXPECT_TRUE(startsWith(lines[1], "4 halten -70 60 -1 1 ")) << lines[1];  // hold stays set
}

TEST(AdaptiveProbe, TwelveBitHistoryStaysTwelveBits) {
  // has_expected with expected -40: the score fell by 30 since, so the new bit is 1 and the
  // oldest (0) is dropped.
  const std::string header = "16 0 0 -1 0 -999 -1 0 1 -40 12 1 0 5 0 1 1 0 1 1 0 1 1 0 1 1\n";
  const ProcessResult result = probe(START + "\n" + header + FIVE);
  EXPECT_EQ(result.exitStatus, 0);
  const std::string bits = " 12 1 1 0 1 1 0 1 1 0 1 1 1\n";
  ASSERT_GE(result.output.size(), bits.size());
  EXPECT_EQ(result.output.substr(result.output.size() - bits.size()), bits) << result.output;
  EXPECT_NE(result.output.find(" 75 "), std::string::npos);  // 9 of 12 good replies
}

TEST(AdaptiveProbe, LinesOfUpTo128MovesAreRead) {
  const ProcessResult result =
      probe(START + "\n" + freshHeader(16, 2) + "g1f3 10 " + knightShuffle(128) + "e2e4 5 0\n");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(startsWith(result.output, "1 ausgleich -10 -5 ")) << result.output;
}

TEST(AdaptiveProbe, EndOfInputIsSuccess) {
  for (const char* input : {"", "\n\n  \n"}) {
    const ProcessResult result = probe(input);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "");
  }
}

TEST(AdaptiveProbe, MalformedBlocksEndWithStatusTwo) {
  const std::string good = START + "\n" + freshHeader(16, 5) + FIVE;
  const struct {
    const char* name;
    std::string block;
  } cases[] = {
      {"candidate count 0", START + "\n" + freshHeader(16, 0)},
      {"FEN that does not parse", "rnbqkbnr/pppppppp/8/8 w KQkq - 0 1\n" + freshHeader(16, 5) + FIVE},
      {"header cut short", START + "\n16 0 0 -1 0 -999 -1 0 0 0 0 1\n" + FIVE},
      {"hold 2", START + "\n16 2 0 -1 0 -999 -1 0 0 0 0 1 0 5\n" + FIVE},
      {"101 reply bits", START + "\n16 0 0 -1 0 -999 -1 0 0 0 101 1 0 5\n" + FIVE},
      {"ply beyond 32 bits", START + "\n" + freshHeader(16, 5).replace(0, 2, "4294967312") + FIVE},
      {"word for a number", START + "\n16 0 x -1 0 -999 -1 0 0 0 0 1 0 5\n" + FIVE},
      {"illegal candidate", START + "\n" + freshHeader(16, 1) + "e2e5 10 1 e2e5\n"},
      {"illegal line move", START + "\n" + freshHeader(16, 1) + "e2e4 10 2 e2e4 e2e4\n"},
      {"line length 129", START + "\n" + freshHeader(16, 1) + "g1f3 10 " + knightShuffle(129)},
      {"negative line length", START + "\n" + freshHeader(16, 1) + "e2e4 10 -1\n"},
      {"fewer candidates than announced", START + "\n" + freshHeader(16, 6) + FIVE},
  };
  for (const auto& c : cases) {
    const ProcessResult result = probe(good + c.block + good);
    EXPECT_EQ(result.exitStatus, 2) << c.name;
    // The block before is answered; nothing after the bad one is.
    EXPECT_EQ(splitLines(result.output).size(), 1u) << c.name << "\n" << result.output;
  }
}

}  // namespace

/*
 * Checks how the words after "go" become a search request, by parsing whole command lines and
 * comparing the resulting limits and flags. Each test goes through one helper that sets up a
 * position, captures the engine's output and returns both the request and the printed text. The
 * position matters as much as the words, because the side to move decides which clock counts and
 * the start position can switch on opening variety. Where flags depend on several inputs at once,
 * tables list combinations that differ in one or two of them.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/output.h"
#include "uci/go_command.h"

using namespace talvek::core;
using namespace talvek::search;
using namespace talvek::uci;

namespace {

// The printed text is kept beside the request because a rejected search move shows up only as a
// message.
struct Parsed {
  SearchRequest request;
  std::string printed;
};

// The defaults describe a plain "go" from the start position, so a test names only what it
// changes. multiPv is the option's value, which the parser may clamp or raise.
Parsed parse(const std::string& line, const std::string& fen = START_FEN, bool adaptive = false,
             bool limitStrength = false, int multiPv = 1) {
  Position pos;
  std::string error;
  EXPECT_TRUE(parseFen(pos, fen, error));
  std::ostringstream out;
  // The current stream is remembered before the switch and put back after the parse. Otherwise the
  // global output would keep pointing at the local stream once it is destroyed.
  std::ostream& previous = uciOut();
  setUciOut(&out);
  std::istringstream words(line);
  Parsed parsed{parseGo(words, pos, adaptive, limitStrength, multiPv, 50), ""};
  setUciOut(&previous);
  parsed.printed = out.str();
  return parsed;
}

// The move counter stands at 10, so the position is past the opening moves and a bare "go" does
// not get the extra lines of opening variety.
const char* MIDDLEGAME = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 10";

TEST(GoCommand, LimitsAndClamps) {
  EXPECT_EQ(parse("", MIDDLEGAME).request.limits.defaultThinkTime, 5000);
  EXPECT_EQ(parse("", MIDDLEGAME, true).request.limits.defaultThinkTime, 10000);
  EXPECT_EQ(parse("", MIDDLEGAME).request.limits.depth, 64);
  // Limits too low to search with are raised to the smallest usable value: 1 for depth, nodes and
  // movetime, 0 for a clock. The increment is not clamped, so -30 stays -30.
  EXPECT_EQ(parse("depth 0").request.limits.depth, 1);
  EXPECT_EQ(parse("depth -7").request.limits.depth, 1);
  EXPECT_EQ(parse("nodes 0").request.limits.nodes, 1u);
  // The number needs more than 32 bits, so it would be cut if the node limit passed through an
  // int.
  EXPECT_EQ(parse("nodes 123456789012").request.limits.nodes, 123456789012u);
  EXPECT_EQ(parse("movetime -5").request.limits.movetime, 1);
  EXPECT_EQ(parse("wtime -100 btime 5000").request.limits.wtime, 0);
  EXPECT_EQ(parse("wtime -100 btime 5000").request.limits.btime, 5000);
  EXPECT_EQ(parse("winc -30").request.limits.winc, -30);
  EXPECT_EQ(parse("movestogo 12").request.limits.movestogo, 12);
  EXPECT_EQ(parse("depth x").request.limits.depth, 1) << "an unreadable number reads 0";
  // A number too large for 64 bits saturates at the maximum and does not read as 0 the way a
  // malformed word does.
  EXPECT_EQ(parse("wtime 99999999999999999999999").request.limits.wtime,
            std::numeric_limits<int64_t>::max());
  const Parsed mate = parse("mate 3", MIDDLEGAME);
  // "mate" switches off the default think time but leaves depth at its cap of 64.
  EXPECT_EQ(mate.request.limits.defaultThinkTime, 0);
  EXPECT_EQ(mate.request.limits.depth, 64);
  EXPECT_TRUE(parse("infinite").request.limits.infinite);
  // The option is held to 1..5, so 9 becomes 5 and 0 becomes 1. Adaptive play asks for 5 lines
  // even if the option says 1.
  EXPECT_EQ(parse("", MIDDLEGAME, false, false, 9).request.limits.multiPV, 5);
  EXPECT_EQ(parse("", MIDDLEGAME, false, false, 0).request.limits.multiPV, 1);
  EXPECT_EQ(parse("", MIDDLEGAME, true, false, 1).request.limits.multiPV, 5);
}

TEST(GoCommand, OnlyTheSideToMovesClockIsALimit) {
  const char* blackToMove = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 2 10";
  // With Black to move, White's clock does not limit the search, so the default think time stays
  // in force. Black's own clock sets it to 0.
  EXPECT_EQ(parse("wtime 60000", blackToMove).request.limits.defaultThinkTime, 5000);
  EXPECT_EQ(parse("btime 60000", blackToMove).request.limits.defaultThinkTime, 0);
  EXPECT_EQ(parse("wtime 60000", blackToMove, true).request.limits.defaultThinkTime, 10000);
}

TEST(GoCommand, PonderKeepsTheLimitsOfTheSearchAfterPonderhit) {
  // The words besides "ponder" are the search the ponderhit turns it into.
  const Parsed clock = parse("ponder wtime 1000 btime 2000 winc 10 binc 20", MIDDLEGAME);
  // Pondering has its own flag and does not set infinite, so the clock values survive for the time
  // after the ponderhit.
  EXPECT_TRUE(clock.request.ponder);
  EXPECT_FALSE(clock.request.limits.infinite);
  EXPECT_EQ(clock.request.limits.wtime, 1000);
  EXPECT_EQ(clock.request.limits.btime, 2000);
  EXPECT_EQ(clock.request.limits.winc, 10);
  EXPECT_EQ(clock.request.limits.defaultThinkTime, 0);
  EXPECT_EQ(parse("ponder", MIDDLEGAME).request.limits.defaultThinkTime, 5000) << "as a bare go";
  EXPECT_EQ(parse("ponder depth 7", MIDDLEGAME).request.limits.depth, 7);
  const Parsed infinite = parse("ponder infinite");
  EXPECT_TRUE(infinite.request.ponder);
  EXPECT_TRUE(infinite.request.limits.infinite);
  EXPECT_FALSE(parse("infinite").request.ponder);
}

// A search is endless if it is infinite, or if it has a mate goal and no depth, node, time or
// own-clock limit. Increments and movestogo do not count as limits. The depth value alone cannot
// decide it: "mate 2" and "depth 64" both end up with depth 64, yet only the first is endless.
TEST(GoCommand, OnlyASearchThatNoLimitEndsIsEndless) {
  const char* blackToMove = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKBNR b KQkq - 2 10";
  const struct {
    const char* line;
    const char* fen;
    bool endless;
  } cases[] = {
      {"infinite", MIDDLEGAME, true},
      {"ponder infinite", MIDDLEGAME, true},
      {"ponder mate 3", MIDDLEGAME, true},
      {"ponder wtime 1000 btime 1000", MIDDLEGAME, false},  // it ends after a ponderhit
      {"ponder", MIDDLEGAME, false},
      {"mate 2", MIDDLEGAME, true},
      {"mate 3 searchmoves e2e4 d2d4", START_FEN, true},
      {"searchmoves e2e4 mate 1", START_FEN, true},
      {"mate 2 winc 100 binc 100 movestogo 5", MIDDLEGAME, true},
      {"mate 2 wtime 60000", blackToMove, true},  // only the other side's clock
      {"mate 2 btime 60000", blackToMove, false},
      {"mate 2 depth 5", MIDDLEGAME, false},
      {"mate 2 nodes 1000", MIDDLEGAME, false},
      {"mate 2 movetime 100", MIDDLEGAME, false},
      {"", MIDDLEGAME, false},  // the default think time
      {"searchmoves e2e4", START_FEN, false},
      {"wtime 60000", blackToMove, false},
      {"winc 100", MIDDLEGAME, false},
      {"depth 64", MIDDLEGAME, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse(c.line, c.fen).request.endless, c.endless) << c.line << " / " << c.fen;
}

TEST(GoCommand, SearchMoves) {
  // The illegal word is reported and skipped, the repeated e2e4 is dropped, and the order of first
  // mention is kept. "depth" ends the move list and is still read as a limit.
  const Parsed parsed = parse("searchmoves e2e4 zz9 d2d4 e2e4 depth 6");
  EXPECT_TRUE(parsed.request.hasSearchMoves);
  ASSERT_EQ(parsed.request.searchMoves.size(), 2u);
  EXPECT_EQ(moveToUci(parsed.request.searchMoves[0]), "e2e4");
  EXPECT_EQ(moveToUci(parsed.request.searchMoves[1]), "d2d4");
  EXPECT_EQ(parsed.request.limits.depth, 6);
  EXPECT_EQ(parsed.printed, "info string ignored illegal searchmove zz9\n");
  const Parsed none = parse("searchmoves e2e5 wtime 1000");
  // The flag stays true although no legal move is left, which lets the search tell an empty
  // restriction from no restriction.
  EXPECT_TRUE(none.request.hasSearchMoves);
  EXPECT_TRUE(none.request.searchMoves.empty());
  EXPECT_EQ(none.request.limits.wtime, 1000);
  EXPECT_FALSE(none.request.limits.openingVariety);
}

// Variety needs the opening, a search limited by time, full strength, a MultiPV option of 1, and
// no infinite, ponder or searchmoves. It then raises the lines from 1 to 3, while adaptive play
// has 5 with or without it.
TEST(GoCommand, OpeningVarietyInTheFirstMoves) {
  const struct {
    const char* line;
    const char* fen;
    bool adaptive, limitStrength;
    int multiPvOption;
    bool variety;
    int multiPv;
  } cases[] = {
      {"wtime 60000 btime 60000", START_FEN, false, false, 1, true, 3},
      {"", START_FEN, false, false, 1, true, 3},
      {"movetime 1000", START_FEN, false, false, 1, true, 3},
      {"depth 10", START_FEN, false, false, 1, false, 1},
      {"wtime 60000 btime 60000", START_FEN, false, true, 1, false, 1},
      {"wtime 60000 btime 60000", START_FEN, false, false, 2, false, 2},
      {"wtime 60000 btime 60000 infinite", START_FEN, false, false, 1, false, 1},
      {"ponder wtime 60000 btime 60000", START_FEN, false, false, 1, false, 1},
      {"ponder wtime 60000 btime 60000", START_FEN, true, false, 1, false, 5},
      {"wtime 60000 btime 60000 searchmoves e2e4", START_FEN, false, false, 1, false, 1},
      {"wtime 60000 btime 60000", MIDDLEGAME, false, false, 1, false, 1},
      {"wtime 60000 btime 60000", START_FEN, true, false, 1, true, 5},
      {"wtime 60000 btime 60000", MIDDLEGAME, true, false, 1, false, 5},
  };
  for (const auto& c : cases) {
    const Parsed parsed = parse(c.line, c.fen, c.adaptive, c.limitStrength, c.multiPvOption);
    EXPECT_EQ(parsed.request.limits.openingVariety, c.variety) << c.line << " " << c.fen;
    EXPECT_EQ(parsed.request.limits.multiPV, c.multiPv) << c.line << " " << c.fen;
  }
}

}  // namespace

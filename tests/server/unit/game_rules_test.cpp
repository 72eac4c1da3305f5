// The pure rules of a served game: clocks, ends, the PGN text, the engine's performance line
// and the new-game request.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>

#include "bots/bot_catalog.h"
#include "core/san.h"
#include "server/engine_link.h"
#include "server/game_clock.h"
#include "server/game_end.h"
#include "server/game_json.h"
#include "core/pgn.h"

using namespace talvek::bots;
using namespace talvek::core;
using namespace talvek::match;
using namespace talvek::server;

namespace {

// --- clocks -------------------------------------------------------------------------------

struct ClockStep {
  // Time on the same scale as the start at 0, not the length of the think: in the first case
  // Black's 14000 means 4 s of its own, after White moved at 10000.
  int64_t atMs;
  bool expectInTime;  // what completeMove answers at that time
  // What both clocks show right after the move, with the mover's increment already added.
  int64_t whiteMs, blackMs;
  // The side whose clock runs after the move: 0 is White, 1 is Black, and -1 means that no clock
  // runs, either after a forfeit or in an untimed game.
  int running;
};

// One game played on one clock. The steps build on each other, so their times must rise and the
// sides alternate, starting with White.
struct ClockCase {
  const char* name;
  TimeControl control;
  std::vector<ClockStep> moves;
};

// The mover pays for its time and then gains the increment: at 5+3, a move after 10 s leaves
// 300000 - 10000 + 3000 = 293000. Being in time needs at least 1 ms left, so with 1000 ms a move
// at 999 counts and a move at 1000 forfeits.
TEST(GameClock, MovesChargeTheMoverAddTheIncrementAndForfeitWhenLate) {
  const TimeControl fivePlusThree{"5+3", 300000, 3000};
  const TimeControl tight{"1+0", 1000, 0};
  const ClockCase cases[] = {
      {"white moves after 10 s, black after 4 s",
       fivePlusThree,
       {{10000, true, 293000, 300000, 1}, {14000, true, 293000, 299000, 0}}},
      {"the increment can lift a clock above its start",
       fivePlusThree,
       {{1000, true, 302000, 300000, 1}, {1500, true, 302000, 302500, 0}}},
      {"a move at the last millisecond is in time", tight, {{999, true, 1, 1000, 1}}},
      {"a move when the time is exactly up forfeits", tight, {{1000, false, 0, 1000, -1}}},
      {"black forfeits later, white keeps its time",
       tight,
       {{500, true, 500, 1000, 1}, {1700, false, 500, 0, -1}}},
      {"untimed games never run a clock",
       TimeControl{"untimed", 0, 0},
       {{5000000, true, 0, 0, -1}, {9000000, true, 0, 0, -1}}},
  };
  for (const ClockCase& c : cases) {
    GameClock clock = startClock(c.control);
    // Only White's clock is started by hand. From here completeMove hands the running clock to the
    // other side, which is why each step also checks `running`.
    runClock(clock, 0, 0);
    for (const ClockStep& step : c.moves) {
      // completeMove has to come first, since it changes the clock that the next three checks read
      // at the same moment.
      EXPECT_EQ(completeMove(clock, step.atMs), step.expectInTime) << c.name << " @" << step.atMs;
      EXPECT_EQ(timeLeft(clock, 0, step.atMs), step.whiteMs) << c.name << " @" << step.atMs;
      EXPECT_EQ(timeLeft(clock, 1, step.atMs), step.blackMs) << c.name << " @" << step.atMs;
      EXPECT_EQ(clock.running, step.running) << c.name << " @" << step.atMs;
    }
  }
}

// Black's clock starts at 100 with 1000 ms, so the flag still stands at 1099 and falls at 1100,
// exactly when nothing is left.
TEST(GameClock, FlagFallsOnlyForTheRunningSideOnceItsTimeIsGone) {
  GameClock clock = startClock({"1+0", 1000, 0});
  runClock(clock, 1, 100);
  EXPECT_FALSE(flagFallen(clock, 1099));
  EXPECT_TRUE(flagFallen(clock, 1100));
  EXPECT_EQ(timeLeft(clock, 1, 5000), 0);     // never negative
  EXPECT_EQ(timeLeft(clock, 0, 5000), 1000);  // the waiting side's clock stands
  // Stopping at 600 charges 600 - 100 = 500 ms, though the clock was asked about 5000 just before.
  // Asking for the time left must therefore not charge anything by itself.
  stopClock(clock, 600);
  EXPECT_FALSE(flagFallen(clock, 100000));
  EXPECT_EQ(timeLeft(clock, 1, 100000), 500);
}

// Names are matched exactly: a trailing space, other letter case or inner spaces find nothing.
// "1+0" is refused as well, although a clock with those times can be built directly, as the tests
// above do.
TEST(GameClock, OnlyThePageClocksAreOffered) {
  for (const char* name : {"untimed", "3+2", "5+3", "10+5", "15+10"})
    EXPECT_TRUE(findTimeControl(name).has_value()) << name;
  for (const char* name : {"", "1+0", "5+3 ", "UNTIMED", "5 + 3"})
    EXPECT_FALSE(findTimeControl(name).has_value()) << name;
  // The name gives minutes and seconds, the fields hold milliseconds: 10 * 60 * 1000 = 600000 and
  // 5 * 1000 = 5000.
  EXPECT_EQ(findTimeControl("10+5")->baseMs, 600000);
  EXPECT_EQ(findTimeControl("10+5")->incrementMs, 5000);
}

// --- ends ---------------------------------------------------------------------------------

GameRecord recordFrom(const std::string& fen, const std::vector<const char*>& moves = {}) {
  // Builds a record by playing coordinate moves from a FEN. The checks are EXPECT because
  // GoogleTest's fatal ASSERT macros can only be used in functions that return void.
  GameRecord game;
  std::string error;
  EXPECT_TRUE(parseFen(game.pos, fen, error)) << fen;
  // The start position's key goes in first, so that the start counts as an occurrence when
  // repetitions are counted. Without it the threefold case would reach only two.
  game.keys = {game.pos.key};
  for (const char* text : moves) {
    const Move move = findLegalMove(game.pos, text);
    EXPECT_NE(move, NULL_MOVE) << text;
    play_move(game, move);
  }
  return game;
}

// Each case ends, or just fails to end, on its last move. The fifty-move case starts with 99
// half-moves on the counter, and the quiet a2a3 makes it 100. In the threefold case the kings
// return to the start after 4 and 8 half-moves, which makes three occurrences, while the last case
// stops after 4 with only two.
TEST(GameEnds, TheRulesEndTheGameWithTheRightResult) {
  struct Case {
    const char* fen;
    std::vector<const char*> moves;
    EndReason reason;
    const char* result;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2",
       {"d8h4"},
       EndReason::Checkmate,
       "0-1"},
      {"7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", {"f7f8"}, EndReason::Checkmate, "1-0"},
      {"7k/8/5QK1/8/8/8/8/8 w - - 0 1", {"f6f7"}, EndReason::Stalemate, "1/2-1/2"},
      {"4k3/8/8/8/8/8/R7/4K3 w - - 99 80", {"a2a3"}, EndReason::Fifty, "1/2-1/2"},
      {"4k3/8/8/8/8/8/R7/4K3 w - - 0 1",
       {"e1d1", "e8d8", "d1e1", "d8e8", "e1d1", "e8d8", "d1e1", "d8e8"},
       EndReason::Threefold,
       "1/2-1/2"},
      {"4k3/8/8/8/8/8/3b4/4K3 w - - 0 1", {"e1d2"}, EndReason::Insufficient, "1/2-1/2"},
      {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", {}, EndReason::None, ""},  // bishops on both colours
      {"4k3/8/8/8/8/8/R7/4K3 w - - 0 1", {"e1d1", "e8d8", "d1e1", "d8e8"}, EndReason::None, ""},
  };
  for (const Case& c : cases) {
    const GameEnd end = ruleEnd(recordFrom(c.fen, c.moves));
    EXPECT_EQ(end.reason, c.reason) << c.fen;
    EXPECT_EQ(end.result, c.result) << c.fen;
    // The message is filled exactly when there is an end: None comes with an empty message and an
    // empty result, and the other reasons come with a text.
    EXPECT_EQ(end.message.empty(), c.reason == EndReason::None) << c.fen;
  }
}

// The side that ran out of time loses only if the opponent has mating material. The same pawn
// ending shows both outcomes: White wins when Black's time is gone, but it is a draw when White's
// is, because Black has a bare king.
TEST(GameEnds, TimeForfeitIsADrawWhenTheWinnerCannotMate) {
  struct Case {
    const char* fen;
    // The side whose time ran out. It is independent of the side to move in the FEN: in the first
    // case White is to move and Black forfeits.
    int loser;
    const char* result;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", BLACK, "1-0"},      // a pawn can still mate
      {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", WHITE, "1/2-1/2"},  // a lone king cannot
      {"4k3/8/8/8/8/8/8/2N1KN2 b - - 0 1", BLACK, "1-0"},    // two knights count as mating material
      {"4k3/8/8/8/8/8/8/4KN2 b - - 0 1", BLACK, "1/2-1/2"},
      {"4k2q/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, "0-1"},
  };
  for (const Case& c : cases) {
    const GameEnd end = timeForfeit(recordFrom(c.fen).pos, c.loser);
    EXPECT_EQ(end.reason, EndReason::Time) << c.fen;
    EXPECT_EQ(end.result, c.result) << c.fen << " loser " << c.loser;
  }
  // The argument is the side that resigns, so the point goes to the other one.
  EXPECT_EQ(resignation(WHITE).result, "0-1");
  EXPECT_EQ(resignation(BLACK).result, "1-0");
  // A failed engine gives neither side a point. The result stays empty, unlike a draw.
  EXPECT_EQ(engineFailure("x").result, "");
}

// --- PGN ----------------------------------------------------------------------------------

struct ReadPgn {
  std::map<std::string, std::string> tags;
  std::vector<std::string> sanMoves;
  std::string result;
};

// A small PGN reader: tags, then move text without comments and move numbers.
ReadPgn readPgn(const std::string& text) {
  // Works in three passes: tag lines go to the map and the others into one string, then comments
  // are cut out, then the rest is split at white space into moves and the result.
  ReadPgn pgn;
  std::istringstream lines(text);
  std::string line, moveText;
  while (std::getline(lines, line)) {
    if (line.starts_with("[")) {
      // In [White "Player"] the quote is at index 7, so the name is the 5 characters from index 1.
      // This skips the bracket in front and the space before the quote.
      const size_t quote = line.find('"');
      std::string value;
      for (size_t i = quote + 1; i < line.size() && line[i] != '"'; ++i) {
        // A backslash is dropped and the character after it is taken as it is, so an escaped quote
        // becomes part of the value. The loop condition then sees the character after the pair and
        // does not stop early.
        if (line[i] == '\\') ++i;
        value += line[i];
      }
      pgn.tags[line.substr(1, quote - 2)] = value;
    } else {
      // The added space keeps the last token of a wrapped line apart from the first token of the
      // next one.
      moveText += line + ' ';
    }
  }
  std::string withoutComments;
  bool inComment = false;
  for (char c : moveText) {
    // The order of the three tests drops both braces: the opening one sets the flag before the
    // character could be copied, the closing one clears it only afterwards.
    if (c == '{') inComment = true;
    if (!inComment) withoutComments += c;
    if (c == '}') inComment = false;
  }
  std::istringstream tokens(withoutComments);
  for (std::string token; tokens >> token;) {
    // Results must be recognised before the digit test, because "1-0" starts with a digit and
    // would otherwise be thrown away like the move number "12.". Castling is written with letters
    // O and so passes as a move.
    if (token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*")
      pgn.result = token;
    else if (!std::isdigit(static_cast<unsigned char>(token[0])))
      pgn.sanMoves.push_back(token);
  }
  return pgn;
}

// A round trip: moves become SAN, SAN becomes PGN text, and the text is read and replayed on a
// second board. The first game has captures, castling and line wrapping, the second starts with
// Black to move and contains a queen promotion, Black's castling and a promotion to a knight.
TEST(PgnText, ReadsBackToTheSameMovesAndFinalPosition) {
  struct Case {
    const char* startFen;  // "" for the standard start
    std::vector<const char*> moves;
  };
  const Case cases[] = {
      {"", {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "e1g1", "g8f6", "d2d4",
            "e5d4", "f3d4", "f8c5", "d4c6", "d7c6", "b5c6", "b7c6", "d1d8", "e8d8",
            "b1c3", "c8e6", "c1g5", "h7h6", "g5f6", "g7f6", "f1d1", "d8e7"}},
      {"r3k2r/1P6/8/8/8/8/6p1/R3K2R b KQkq - 0 30", {"g2g1q", "e1e2", "e8g8", "b7b8n"}},
  };
  for (const Case& c : cases) {
    const std::string fen = *c.startFen ? c.startFen : START_FEN;
    GameRecord game = recordFrom(fen);
    PgnGame pgn;
    pgn.date = "2026.01.02";
    pgn.white = "Player";
    // The quotes inside the name must be escaped by the writer and restored by the reader for the
    // Black tag to compare equal.
    pgn.black = "v1200-normal (Waage \"1200\")";
    pgn.result = "0-1";
    pgn.timeControl = "300+3";
    // Stays empty for the standard start, and then the text must carry no FEN tag, as checked
    // below.
    pgn.startFen = c.startFen;
    pgn.firstMoveNumber = game.pos.fullmoveNumber;
    pgn.blackMovesFirst = game.pos.sideToMove == BLACK;
    pgn.playerEstimate = "1400";
    for (const char* text : c.moves) {
      const Move move = findLegalMove(game.pos, text);
      ASSERT_NE(move, NULL_MOVE) << text;
      // SAN depends on the position before the move, for instance to see a capture or tell two
      // pieces apart, so it is written before play_move changes the board.
      pgn.san.push_back(moveToSan(game.pos, move));
      play_move(game, move);
    }
    const std::string text = writePgn(pgn);
    ReadPgn back = readPgn(text);
    EXPECT_EQ(back.tags["White"], pgn.white);
    EXPECT_EQ(back.tags["Black"], pgn.black);
    EXPECT_EQ(back.tags["Result"], "0-1");
    EXPECT_EQ(back.tags["TimeControl"], "300+3");
    EXPECT_EQ(back.tags["PlayerEstimate"], "1400");
    // count() looks without inserting. Using [] here would create an empty FEN tag, and the replay
    // below would then start from that.
    EXPECT_EQ(back.tags.count("FEN"), *c.startFen ? 1u : 0u);
    EXPECT_EQ(back.result, "0-1");
    Position replay;
    std::string error;
    // The replay starts from what the text itself says, not from the case, so a wrong or lost FEN
    // tag shows up as a move that cannot be found or another final position.
    parseFen(replay, back.tags.count("FEN") ? back.tags["FEN"] : START_FEN, error);
    ASSERT_EQ(back.sanMoves.size(), pgn.san.size()) << text;
    for (const std::string& san : back.sanMoves) {
      const Move move = findSanMove(replay, san);
      ASSERT_NE(move, NULL_MOVE) << san << '\n' << text;
      makeMove(replay, move);
    }
    // Comparing FEN texts also covers the side to move, castling rights, en passant square and
    // move counters, not just the pieces.
    EXPECT_EQ(toFen(replay), toFen(game.pos)) << text;
    // `error` serves as the line buffer here. Each line of the text may hold at most 79
    // characters.
    for (std::istringstream lines(text); std::getline(lines, error);)
      EXPECT_LT(error.size(), 80u) << error;
  }
}

// Black's first move takes "12...", White's next one "13.", and Black's reply after it has no
// number. With no result set, the text ends in "*".
TEST(PgnText, NumbersABlackFirstMoveWithAnEllipsis) {
  PgnGame pgn;
  pgn.startFen = "4k3/8/8/8/8/8/8/4K2R b K - 0 12";
  pgn.firstMoveNumber = 12;
  pgn.blackMovesFirst = true;
  pgn.san = {"Kd7", "O-O", "Kc6"};
  EXPECT_NE(writePgn(pgn).find("12... Kd7 13. O-O Kc6 *"), std::string::npos) << writePgn(pgn);
}

// --- the engine's performance line --------------------------------------------------------

TEST(PerformanceLine, ReadsBothSidesAndTheirSamples) {
  // Shared by a good and a bad line, so that the bad one is refused for its "abc" alone and not
  // for missing fields.
  const std::string tail =
      " window 3 active true white_samples 4 black_samples 3 white_ply 8 black_ply 7 pending 0 "
      "revision 9 skipped 0 white_lossguard false black_lossguard false status ready";
  const auto figures =
      parsePerformanceLine("info string performance white 1400 black >2800" + tail);
  ASSERT_TRUE(figures.has_value());
  EXPECT_EQ(figures->elo[WHITE], 1400);
  EXPECT_EQ(figures->shown[WHITE], "1400");
  // A figure beyond the scale keeps its sign in the shown text, while the number becomes 100 above
  // the bound: ">2800" gives 2900.
  EXPECT_EQ(figures->elo[BLACK], 2900);
  EXPECT_EQ(figures->shown[BLACK], ">2800");
  EXPECT_EQ(figures->samples[WHITE], 4);
  EXPECT_EQ(figures->samples[BLACK], 3);
  // The first one shares the prefix of a real performance line but carries no figures, so the
  // prefix alone must not be enough.
  for (const std::string& bad :
       std::vector<std::string>{"info string performance prepared depth 7",
                                "info string performance white abc black 1200" + tail,
                                "info depth 3 score cp 20", "bestmove e2e4", ""})
    EXPECT_FALSE(parsePerformanceLine(bad).has_value()) << bad;
}

TEST(PerformanceLine, ReadsTheWholeGameEstimateAndItsRange) {
  // Complete without any whole-game estimate, so each tail below decides alone whether the line
  // parses and whether White gets a range.
  const std::string head =
      "info string performance white 1400 black >2800 window 3 active true white_samples 4 "
      "black_samples 0 status ready";
  // Two different outcomes are kept apart. A field that is missing or "none" only leaves out the
  // range, but a malformed one, such as 16x0 or -1 moves, makes the whole line invalid. The
  // ">2800" form is accepted for the window figure and refused for the estimate.
  const struct {
    const char* tail;
    bool parses;
    bool whiteRange;
  } cases[] = {
      {" white_estimate 1650 white_low 1450 white_high 1850 white_firm false black_estimate none "
       "black_low none black_high none black_firm false",
       true, true},
      {"", true, false},  // an engine that shows no estimate
      {" white_estimate none white_low none white_high none white_firm false", true, false},
      {" white_estimate 1650 white_low 1450", true, false},  // no high end: no range
      {" white_estimate 16x0 white_low 1450 white_high 1850", false, false},
      {" white_estimate >2800 white_low 1450 white_high 1850", false, false},
      {" white_estimate 1650 white_low 1450 white_high 1850 white_estimate_moves many", false, false},
      {" white_estimate 1650 white_low 1450 white_high 1850 white_estimate_moves -1", false, false},
      // Adaptive's balance fields are passed over, whatever they hold.
      {" white_estimate 1650 white_low 1450 white_high 1850 white_balance 1x", true, true},
      {" white_estimate 1650 white_low 1450 white_high 1850 white_balance_spread -5", true, true},
  };
  for (const auto& c : cases) {
    const auto figures = parsePerformanceLine(head + c.tail);
    ASSERT_EQ(figures.has_value(), c.parses) << c.tail;
    if (!figures) continue;
    EXPECT_EQ(figures->range[WHITE].has_value(), c.whiteRange) << c.tail;
    // Black has no range in any case: its fields are either "none" or not there at all.
    EXPECT_FALSE(figures->range[BLACK].has_value()) << c.tail;
    EXPECT_EQ(figures->elo[WHITE], 1400) << "the window figure stays as it was";
  }
  // The figures are the estimate's own: a balance and its spread neither shift nor widen them.
  for (const char* balance : {"", " white_balance -320 white_balance_spread 60",
                              " white_balance 240 black_balance 90 white_balance_spread 0"}) {
    // The same estimate is read with three balance texts, negative, positive and absent, and has
    // to give the same four numbers each time.
    const auto firm =
        parsePerformanceLine(head + " white_estimate 1650 white_low 1420 white_high 1880 "
                                    "white_firm true white_estimate_moves 14" + balance);
    ASSERT_TRUE(firm && firm->range[WHITE]) << balance;
    const EstimateRange& range = *firm->range[WHITE];
    EXPECT_EQ(std::vector<int>({range.estimate, range.low, range.high, range.moves}),
              std::vector<int>({1650, 1420, 1880, 14}))
        << balance;
    EXPECT_TRUE(range.firm);
    EXPECT_FALSE(firm->range[BLACK].has_value()) << "a balance alone makes no range";
  }
}

TEST(PerformanceLine, ReadsEachSidesSigmaAndThePopulationOnce) {
  // Both sides have a full range here, so the tails below test only sigma, the informative flags
  // and the population.
  const std::string head =
      "info string performance white 1400 black 1200 status ready white_estimate 1550 white_low "
      "1300 white_high 1800 white_firm false white_estimate_moves 12 black_estimate 1450 "
      "black_low 900 black_high 2000 black_firm false black_estimate_moves 3 white_balance 0 "
      "black_balance 0 white_balance_spread 0 black_balance_spread 0";
  // The expected outcome for each tail. When `parses` is false the other columns are not looked
  // at, because the loop moves on to the next case.
  const struct {
    const char* tail;
    bool parses;
    // Empty means that no sigma was given, by "none" or by a missing field. A zero would not say
    // that.
    std::optional<int> whiteSigma, blackSigma;
    bool whiteInformative, blackInformative;
    bool population;
  } cases[] = {
      // As the engine prints it: the sides' sigmas and whether they say something, then the
      // population once.
      {" white_sigma 190 black_sigma 420 white_informative true black_informative false "
       "population_mean 1650 population_sigma 410 range_z 1.28",
       true, 190, 420, true, false, true},
      // An engine from before these fields: no sigma, nothing informative, no population.
      {"", true, std::nullopt, std::nullopt, false, false, false},
      {" white_sigma none black_sigma 420 white_informative true black_informative true", true,
       std::nullopt, 420, false, true, false},  // "informative" means nothing without a sigma
      {" population_mean 1650 population_sigma 410", true, std::nullopt, std::nullopt, false, false,
       false},  // part of the population is no population
      {" white_sigma 19o", false, std::nullopt, std::nullopt, false, false, false},
      {" white_sigma -3", false, std::nullopt, std::nullopt, false, false, false},
      {" population_mean 1650 population_sigma 0 range_z 1.28", false, std::nullopt,
       std::nullopt, false, false, false},
      {" population_mean 1650 population_sigma 410 range_z -1", false, std::nullopt,
       std::nullopt, false, false, false},
      {" population_mean nan population_sigma 410 range_z 1.28", false, std::nullopt,
       std::nullopt, false, false, false},
      {" population_mean 1650 population_sigma 410 range_z 1.2.8", false, std::nullopt,
       std::nullopt, false, false, false},
  };
  for (const auto& c : cases) {
    const auto figures = parsePerformanceLine(head + c.tail);
    ASSERT_EQ(figures.has_value(), c.parses) << c.tail;
    if (!figures) continue;
    // Both ranges are dereferenced below, so the test has to stop here if one is missing.
    ASSERT_TRUE(figures->range[WHITE] && figures->range[BLACK]) << c.tail;
    EXPECT_EQ(figures->range[WHITE]->sigma, c.whiteSigma) << c.tail;
    EXPECT_EQ(figures->range[BLACK]->sigma, c.blackSigma) << c.tail;
    // The flag counts only together with a sigma: with "white_sigma none" it comes out false even
    // though the line says true, while Black's 420 in the same line keeps its true.
    EXPECT_EQ(figures->range[WHITE]->informative, c.whiteInformative) << c.tail;
    EXPECT_EQ(figures->range[BLACK]->informative, c.blackInformative) << c.tail;
    // The population needs its mean, sigma and range_z together. Two of the three still parse but
    // give none, whereas a sigma of 0 or a negative range_z refuses the line.
    EXPECT_EQ(figures->population.has_value(), c.population) << c.tail;
    EXPECT_EQ(figures->range[WHITE]->estimate, 1550) << c.tail;
    EXPECT_EQ(figures->range[BLACK]->moves, 3) << c.tail;
  }
  // The loop only checks that a population exists, so its three values are compared here, once, on
  // the complete line.
  const auto full = parsePerformanceLine(head + cases[0].tail);
  ASSERT_TRUE(full && full->population);
  EXPECT_DOUBLE_EQ(full->population->mean, 1650);
  EXPECT_DOUBLE_EQ(full->population->sigma, 410);
  EXPECT_DOUBLE_EQ(full->population->rangeZ, 1.28);
}

// --- new-game requests --------------------------------------------------------------------

TEST(GameRequest, AcceptsTheContractAndNamesWhatIsWrong) {
  // The catalog is shared by the whole process. It is filled with one bot, so "v1200-normal" is
  // known and "v1300-normal" is not, and it is emptied at the end so that later tests do not see
  // the entry.
  botCatalog() = {BotProfile{"v1200-normal", "normal", "Waage 1200", "balanced", 1200}};
  using nlohmann::json;
  GameSetup setup;
  std::string error;
  ASSERT_TRUE(readGameRequest({{"opponent", "v1200-normal"},
                               {"color", "black"},
                               {"clock", "5+3"},
                               {"estimate", true},
                               {"fen", "4k3/8/8/8/8/8/8/4K2R w K - 0 1"}},
                              true, setup, error))
      << error;
  // The request gives only the id. The display name comes from the catalog entry, and its style
  // "normal" is shown with a capital letter.
  EXPECT_EQ(setup.opponent.name, "Waage 1200");
  EXPECT_EQ(setup.opponent.style, "Normal");
  EXPECT_EQ(setup.playerColor, BLACK);
  EXPECT_EQ(setup.control.baseMs, 300000);
  EXPECT_TRUE(setup.liveEstimate);
  EXPECT_EQ(setup.startFen, "4k3/8/8/8/8/8/8/4K2R w K - 0 1");

  ASSERT_TRUE(readGameRequest({{"opponent", "adaptive"}, {"color", "random"}, {"clock", "untimed"}},
                              false, setup, error));
  EXPECT_TRUE(setup.liveEstimate);  // always on against the adaptive partner
  // "random" is settled by the bool passed in, which keeps the test repeatable: false gives Black.
  EXPECT_EQ(setup.playerColor, BLACK);

  // Each request breaks one rule: not an object, no opponent, an unknown bot, an unknown color, a
  // clock that is not offered, and then wrong JSON types for clock, estimate and fen. "full" needs
  // no catalog entry.
  const json bad[] = {
      json::array(),
      {{"color", "white"}, {"clock", "5+3"}},
      {{"opponent", "v1300-normal"}, {"color", "white"}, {"clock", "5+3"}},
      {{"opponent", "full"}, {"color", "green"}, {"clock", "5+3"}},
      {{"opponent", "full"}, {"color", "white"}, {"clock", "1+0"}},
      {{"opponent", "full"}, {"color", "white"}, {"clock", 5}},
      {{"opponent", "full"}, {"color", "white"}, {"clock", "5+3"}, {"estimate", "yes"}},
      {{"opponent", "full"}, {"color", "white"}, {"clock", "5+3"}, {"fen", 12}},
  };
  for (const json& request : bad) {
    // Emptied for each request, otherwise a message left from the one before would satisfy the
    // check that an error was given.
    error.clear();
    EXPECT_FALSE(readGameRequest(request, true, setup, error)) << request.dump();
    EXPECT_FALSE(error.empty()) << request.dump();
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  botCatalog().clear();
}

TEST(GameRequest, TakesAPriorOfWholeNumbersOnTheEstimatesScaleOrSaysWhatIsWrong) {
  using nlohmann::json;
  // Valid without a prior, so whatever is refused below is refused because of the prior.
  const json base = {{"opponent", "adaptive"}, {"color", "white"}, {"clock", "untimed"}};
  // Accepted are whole numbers with elo from 100 to 3400 and sigma from 1 to 1000, both ends
  // included; 99, 3401, 0 and 1001 lie just outside. A fraction, a string, a bool, a missing sigma
  // and a number too large for 32 bits are refused too.
  const struct {
    json prior;
    bool accepted;
    std::optional<int> elo;
  } cases[] = {
      {json{{"elo", 1560}, {"sigma", 140}}, true, 1560},
      {json{{"elo", 100}, {"sigma", 1}}, true, 100},
      {json{{"elo", 3400}, {"sigma", 1000}}, true, 3400},
      {nullptr, true, std::nullopt},
      {json{{"elo", 99}, {"sigma", 140}}, false, std::nullopt},
      {json{{"elo", 3401}, {"sigma", 140}}, false, std::nullopt},
      {json{{"elo", 1560}, {"sigma", 0}}, false, std::nullopt},
      {json{{"elo", 1560}, {"sigma", 1001}}, false, std::nullopt},
      {json{{"elo", 1560.5}, {"sigma", 140}}, false, std::nullopt},
      {json{{"elo", "1560"}, {"sigma", 140}}, false, std::nullopt},
      {json{{"elo", true}, {"sigma", 140}}, false, std::nullopt},
      {json{{"elo", 1560}}, false, std::nullopt},
      {json{{"elo", int64_t(1) << 40}, {"sigma", 140}}, false, std::nullopt},
      {json::array({1560, 140}), false, std::nullopt},
      {json(1560), false, std::nullopt},
  };
  for (const auto& c : cases) {
    json request = base;
    // In the null case the key is present with no value, which counts as no prior. The request at
    // the end of the test leaves the key out and must give the same.
    request["prior"] = c.prior;
    // A new setup for each case, so that a prior from an earlier one cannot be mistaken for this
    // one's.
    GameSetup setup;
    std::string error;
    EXPECT_EQ(readGameRequest(request, true, setup, error), c.accepted) << c.prior.dump();
    if (c.accepted) {
      ASSERT_EQ(setup.prior.has_value(), c.elo.has_value()) << c.prior.dump();
      if (c.elo) {
        EXPECT_EQ(setup.prior->elo, *c.elo);
      }
    } else {
      EXPECT_NE(error.find("prior must be"), std::string::npos) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
  }
  GameSetup without;
  std::string error;
  ASSERT_TRUE(readGameRequest(base, true, without, error)) << error;
  EXPECT_FALSE(without.prior.has_value());
}

}  // namespace

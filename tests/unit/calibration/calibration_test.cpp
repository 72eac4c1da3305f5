// The calibration tool's pure parts: campaign and job-list reading, job planning, the game log
// line format and log reading, the rating fit, and the label map drawn from it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calibration/build_record.h"
#include "calibration/campaign.h"
#include "calibration/game_log.h"
#include "calibration/map_fit.h"
#include "calibration/rating_fit.h"

using namespace talvek::bots;
using namespace talvek::calibration;
using namespace talvek::match;

namespace {

const char* BASE =
    "participant a 1000 talvek Bot=i1000-normal Threads=1\n"
    "participant b 1400 talvek Bot=i1400-normal\n"
    "ruler sf 1350 /usr/games/stockfish UCI_LimitStrength=true UCI_Elo=1350\n"
    "opening e2e4 e7e5\n";

TEST(CalibrationCampaign, ReadsParticipantsOpeningsAndPairings) {
  Campaign c;
  std::string error;
  ASSERT_TRUE(parse_campaign(std::string(BASE) + "pairing a b 10 60+0.6\ngames-per-job 3\n"
                                                 "max-plies 200  # comment\n",
                             "x.campaign", c, error))
      << error;
  ASSERT_EQ(c.participants.size(), 3u);
  EXPECT_TRUE(c.participants[2].ruler);
  // Options are compared as an ordered list of pairs: they keep the order in which the line gives
  // them.
  EXPECT_EQ(c.participants[0].options,
            (std::vector<std::pair<std::string, std::string>>{{"Bot", "i1000-normal"}, {"Threads", "1"}}));
  ASSERT_EQ(c.pairings.size(), 1u);
  // The clock is written in seconds but held in whole milliseconds, so 60+0.6 becomes 60000 and
  // 600.
  EXPECT_EQ(c.pairings[0].rules.baseMs, 60000);
  EXPECT_EQ(c.pairings[0].rules.incrementMs, 600);
  EXPECT_EQ(c.gamesPerJob, 3);
  EXPECT_EQ(c.maxPlies, 200);
  EXPECT_EQ(c.openings, (std::vector<std::vector<std::string>>{{"e2e4", "e7e5"}}));
}

TEST(CalibrationCampaign, AQuotedOptionValueKeepsItsBlanksAndSurvivesTheJobList) {
  // So do the words a participant adds to every "go".
  Campaign c;
  std::string error;
  ASSERT_TRUE(parse_campaign(std::string(BASE) +
                                 "participant adapt 1500 talvek Threads=1 Adaptive=true "
                                 "UCI_Opponent=\"none  1350 computer sf 1350\" Hash=32 "
                                 "go=\"depth 3 nodes 500\"\n"
                                 "pairing adapt sf 2 60+0.6\n",
                             "x", c, error))
      << error;
  const std::vector<std::pair<std::string, std::string>> options = {
      {"Threads", "1"}, {"Adaptive", "true"}, {"UCI_Opponent", "none 1350 computer sf 1350"}, {"Hash", "32"},
      {"go", "depth 3 nodes 500"}};
  ASSERT_EQ(c.participants.size(), 4u);
  EXPECT_EQ(c.participants[3].options, options);
  Campaign list;
  ASSERT_TRUE(parse_campaign(job_list_text(c, plan_jobs(c)), "list", list, error)) << error;
  EXPECT_EQ(list.participants[3].options, options);
}

TEST(CalibrationCampaign, ClocksReadAndPrintAsSecondsPlusIncrement) {
  // The increment may be left out when reading but is printed even when it is zero, so "2" comes
  // back as "2+0". Decimals are printed without padding zeros.
  const struct {
    const char* text;
    int64_t baseMs, incrementMs;
    const char* printed;
  } good[] = {{"60+0.6", 60000, 600, "60+0.6"}, {"2", 2000, 0, "2+0"}, {"0.5+0.005", 500, 5, "0.5+0.005"}};
  for (const auto& c : good) {
    HostedGameRules rules;
    ASSERT_TRUE(parse_clock(c.text, rules)) << c.text;
    EXPECT_EQ(rules.baseMs, c.baseMs) << c.text;
    EXPECT_EQ(rules.incrementMs, c.incrementMs) << c.text;
    EXPECT_EQ(clock_text(rules), c.printed);
  }
  // The base must be above zero while the increment may be zero but not negative. A plus sign
  // needs a number after it, and characters left over after either number make the whole clock
  // invalid.
  for (const char* bad : {"", "+1", "0+1", "-5+1", "1+-1", "1x", "1+2x", "1+"}) {
    HostedGameRules rules;
    EXPECT_FALSE(parse_clock(bad, rules)) << bad;
  }
}

TEST(CalibrationCampaign, MalformedLinesNameFileLineAndProblem) {
  const std::string PAIRING_USAGE =
      "x:5: usage: pairing <id> <id> <games> <seconds+increment> [first game]";
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"pairing a b 10\n", PAIRING_USAGE},
      {"pairing a b ten 60+0.6\n", PAIRING_USAGE},
      {"pairing a b 4 60+x\n", PAIRING_USAGE},
      {"\n\npairing a zz 4 60+0.6\n", "x:7: unknown participant 'zz'"},
      {"pairing a a 4 60+0.6\n", "x:5: 'a' paired with itself"},
      {"pairing a b 4 1+0 -2\n", PAIRING_USAGE},
      {"pairing a b 4 1+0\npairing a b 4 1+0\n", "x:6: pairing a b given twice"},
      {"participant a 900 talvek\n", "x:5: participant 'a' defined twice"},
      {"participant c 900\n", "x:5: usage: participant <id> <elo> <program> [option=value]..."},
      {"participant c 900 talvek Bot\n", "x:5: option 'Bot' is not name=value"},
      {"participant c 900 talvek UCI_Opponent=\"none 1400 computer\n",
       "x:5: option 'UCI_Opponent=\"none 1400 computer' has no closing quote"},
      {"participant c 900 talvek UCI_Opponent=\"\"\n", "x:5: option 'UCI_Opponent=' is not name=value"},
      {"ruler c 900 toga go=\"depth\"\n",
       "x:5: go limits 'depth' are not depth, nodes or movetime with a positive number"},
      {"ruler c 900 toga go=\"nodes 0\"\n",
       "x:5: go limits 'nodes 0' are not depth, nodes or movetime with a positive number"},
      {"ruler c 900 toga go=ponder\n",
       "x:5: go limits 'ponder' are not depth, nodes or movetime with a positive number"},
      {"ruler s<1 900 talvek\n", "x:5: participant id 's<1' holds a forbidden character"},
      {"ruler \"s\" 900 talvek\n", "x:5: participant id '\"s\"' holds a forbidden character"},
      {"opening e2e5\n", "x:5: opening move 'e2e5' is not legal there"},
      {"opening\n", "x:5: opening line without moves"},
      {"games-per-job 0\n", "x:5: usage: games-per-job <count of at least 1>"},
      {"job a b 1+0 -1 2\n", "x:5: usage: job <id> <id> <seconds+increment> <first game> <games>"},
      {"book no-such-file.txt\n", "x:5: cannot read book no-such-file.txt"},
      {"play a b\n", "x:5: unknown directive 'play'"},
  };
  for (const auto& c : cases) {
    Campaign campaign;
    std::string error;
    EXPECT_FALSE(parse_campaign(BASE + c.text, "x", campaign, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(CalibrationCampaign, AnchorsFixTheNamedParticipantsOrElseEveryRuler) {
  Campaign c;
  std::string error;
  ASSERT_TRUE(parse_campaign(BASE, "x", c, error)) << error;
  // With no anchor line in the campaign, a ruler is held at the rating on its own line and an
  // ordinary participant is left for the fit to determine.
  EXPECT_EQ(anchorRating(c, c.participants[0]), std::nullopt);
  EXPECT_EQ(anchorRating(c, c.participants[2]), 1350);
  // Anchor lines may come before the participant; then only they are fixed.
  ASSERT_TRUE(parse_campaign(std::string("anchor a 1010\n") + BASE + "anchor b\npairing a b 2 1+0\n",
                             "x", c, error))
      << error;
  // An anchor line with a number overrides the rating on the participant line, 1010 instead of
  // 1000; one without a number takes that rating over, 1400 for b. The ruler sf loses its
  // automatic anchor as soon as other anchors are named.
  EXPECT_EQ(anchorRating(c, c.participants[0]), 1010);
  EXPECT_EQ(anchorRating(c, c.participants[1]), 1400);
  EXPECT_EQ(anchorRating(c, c.participants[2]), std::nullopt);
  // A fit started from the job list must use the same scale as one started from the campaign, so
  // the anchors have to survive the rewriting, including the absence of one for sf.
  Campaign list;
  ASSERT_TRUE(parse_campaign(job_list_text(c, plan_jobs(c)), "list", list, error)) << error;
  for (size_t i = 0; i < c.participants.size(); ++i)
    EXPECT_EQ(anchorRating(list, list.participants[i]), anchorRating(c, c.participants[i])) << i;
  const struct {
    std::string text, error;
  } bad[] = {
      {"anchor\n", "x:5: usage: anchor <id> [elo]"},
      {"anchor a 1x\n", "x:5: usage: anchor <id> [elo]"},
      {"anchor a 1 2\n", "x:5: usage: anchor <id> [elo]"},
      {"\nanchor zz\n", "x:6: unknown participant 'zz'"},
      {"anchor sf\nanchor sf 1400\n", "x:6: 'sf' anchored twice"},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(parse_campaign(BASE + b.text, "x", c, error)) << b.text;
    EXPECT_EQ(error, b.error) << b.text;
  }
}

TEST(CalibrationCampaign, BookFileLinesAreOpeningsAndItsErrorsNameTheBookLine) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "talvek-book-test";
  std::filesystem::create_directories(dir);
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before parse_campaign opens it.
  std::ofstream(dir / "book.txt") << "# book\nd2d4 d7d5\n\ne2e4 c7c5 g1f3\n";
  std::ofstream(dir / "bad.txt") << "d2d4\ne2e4 e2e4\n";
  Campaign c;
  std::string error;
  // Only the directory of the campaign path matters here: x.campaign is never written to disk,
  // since its text is passed in directly, and book.txt is looked up beside it.
  ASSERT_TRUE(parse_campaign("book book.txt\n", (dir / "x.campaign").string(), c, error)) << error;
  // The comment and the blank line in the book yield no openings, so two remain, and they may
  // differ in length.
  EXPECT_EQ(c.openings, (std::vector<std::vector<std::string>>{{"d2d4", "d7d5"},
                                                                {"e2e4", "c7c5", "g1f3"}}));
  EXPECT_FALSE(parse_campaign("\nbook bad.txt\n", (dir / "x.campaign").string(), c, error));
  // A bad move in a book is reported at two places: first the campaign line that named the book,
  // then the book file and its own line. The second e2e4 fails because it is Black's turn and the
  // pawn has already left e2.
  EXPECT_EQ(error, (dir / "x.campaign").string() + ":2: opening move 'e2e4' is not legal there (" +
                       (dir / "bad.txt").string() + " line 2)");
  std::filesystem::remove_all(dir);
}

TEST(CalibrationCampaign, AParticipantsFileIsSharedAndItsErrorsNameItsOwnLines) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "talvek-parts-test";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "all.txt") << "# shared\nparticipant p 900 talvek Bot=i900-normal\n\n"
                                    "ruler sf 1350 /usr/games/stockfish\n";
  std::ofstream(dir / "mixed.txt") << "participant q 900 talvek\npairing q p 2 1+0\n";
  const std::string campaign = (dir / "x.campaign").string();
  Campaign c;
  std::string error;
  ASSERT_TRUE(parse_campaign("participants all.txt\nanchor sf\npairing p sf 2 1+0\n", campaign, c,
                             error))
      << error;
  ASSERT_EQ(c.participants.size(), 2u);
  EXPECT_EQ(c.participants[0].options, (std::vector<std::pair<std::string, std::string>>{{"Bot", "i900-normal"}}));
  EXPECT_TRUE(c.participants[1].ruler);
  const struct {
    std::string text, error;
  } bad[] = {
      {"participants mixed.txt\n", (dir / "mixed.txt").string() +
                                       ":2: only participant and ruler lines belong in a participants file"},
      {"participants all.txt\nparticipants all.txt\n", (dir / "all.txt").string() + ":2: participant 'p' defined twice"},
      {"\nparticipants none.txt\n", campaign + ":2: cannot read participants " + (dir / "none.txt").string()},
      {"participants\n", campaign + ":1: usage: participants <file>"},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(parse_campaign(b.text, campaign, c, error)) << b.text;
    EXPECT_EQ(error, b.error) << b.text;
  }
  std::filesystem::remove_all(dir);
}

TEST(CalibrationPlan, JobsInterleavePairingsAndTheJobListReadsBackTheSame) {
  Campaign c;
  std::string error;
  ASSERT_TRUE(parse_campaign(std::string(BASE) +
                                 "games-per-job 4\npairing a b 10 60+0.6\npairing b sf 4 10+0.1 20\n",
                             "x", c, error));
  const std::vector<Job> jobs = plan_jobs(c);
  // Ten games in jobs of at most four split into 4, 4 and 2. Planning takes one job from each
  // pairing in turn, so b against sf comes second, and the remaining jobs of a against b follow
  // once that pairing is used up. The optional last number of a pairing line, 20, becomes the
  // number of its first game and is the base for the job's firstGame.
  const struct {
    std::string a;
    int first, games;
  } expected[] = {{"a", 0, 4}, {"b", 20, 4}, {"a", 4, 4}, {"a", 8, 2}};
  ASSERT_EQ(jobs.size(), std::size(expected));
  for (size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_EQ(jobs[i].pairing.a, expected[i].a) << i;
    EXPECT_EQ(jobs[i].firstGame, expected[i].first) << i;
    EXPECT_EQ(jobs[i].games, expected[i].games) << i;
  }
  Campaign list;
  // Jobs are written out explicitly, so the list must give back the same jobs in the same order,
  // together with what they refer to: clocks, openings, options and the ruler flag.
  ASSERT_TRUE(parse_campaign(job_list_text(c, jobs), "list", list, error)) << error;
  ASSERT_EQ(list.jobs.size(), jobs.size());
  EXPECT_EQ(list.jobs[1].pairing.b, "sf");
  EXPECT_EQ(list.jobs[1].pairing.rules.baseMs, 10000);
  EXPECT_EQ(list.jobs[1].pairing.rules.incrementMs, 100);
  EXPECT_EQ(list.jobs[1].firstGame, 20);
  EXPECT_EQ(list.jobs[3].firstGame, 8);
  EXPECT_EQ(list.openings, c.openings);
  EXPECT_EQ(list.participants[0].options, c.participants[0].options);
  EXPECT_TRUE(list.participants[2].ruler);
}

TEST(CalibrationPlan, GamesPairUpOnOneOpeningWithColoursSwapped) {
  Campaign c;
  c.openings = {{"e2e4"}, {"d2d4"}, {"c2c4"}};
  // The opening index is game / 2 modulo the number of openings: games 4 and 5 use the third one,
  // and game 6 gives 3 % 3 = 0 and starts over. Because it depends on the game number alone,
  // separate jobs agree on it without sharing state.
  const int openings[] = {0, 0, 1, 1, 2, 2, 0, 0};
  for (int game = 0; game < 8; ++game) {
    EXPECT_EQ(opening_of_game(c, game), openings[game]) << game;
    EXPECT_EQ(first_side_white(game), game % 2 == 0) << game;
  }
}

LoggedGame sampleGame(int number, double whiteScore) {
  LoggedGame g;
  g.white = "b";
  g.black = "a";
  g.a = "a";
  g.b = "b";
  g.clock = "60+0.6";
  g.game = number;
  g.opening = 0;
  g.whiteScore = whiteScore;
  g.reason = "adjudicated: \"material\" up";
  g.plies = 3;
  g.moves = "e2e4 e7e5 g1f3";
  g.revision = "v0.8-3-gabc1234-dirty";
  g.parameters = "adaptive.txt:00112233aabbccdd bots.txt:none";
  return g;
}

TEST(CalibrationLog, ParameterFilesAreKnownByTheirFnv1aHash) {
  // The published 64-bit FNV-1a test values.
  EXPECT_EQ(fnv1a_hex(""), "cbf29ce484222325");
  EXPECT_EQ(fnv1a_hex("a"), "af63dc4c8601ec8c");
  EXPECT_EQ(fnv1a_hex("foobar"), "85944171f73967e8");
  // A participant's own form is named with its hash; one that cannot be read, as none.
  const std::string form = ::testing::TempDir() + "talvek-form-hash.txt";
  std::ofstream(form) << "foobar";
  Participant own{"own", 2000, false, "talvek", {{"Hash", "32"}, {"AdaptiveFile", form}}};
  Participant gone{"gone", 2000, false, "talvek", {{"AdaptiveFile", "/no/such/form.txt"}}};
  Participant plain{"plain", 1000, true, "/usr/games/stockfish", {}};
  EXPECT_EQ(played_parameter_hashes({&own, &plain, &gone}),
            parameter_file_hashes() + " " + form + ":85944171f73967e8 /no/such/form.txt:none");
  std::remove(form.c_str());
}

TEST(CalibrationLog, LinesRoundTripAndBrokenOnesAreRejected) {
  for (double score : {1.0, 0.5, 0.0}) {
    const std::string line = game_json_line(sampleGame(7, score));
    ASSERT_EQ(line.back(), '\n');
    LoggedGame back;
    ASSERT_TRUE(parse_game_json_line(line.substr(0, line.size() - 1), back)) << line;
    EXPECT_EQ(game_json_line(back), line);
  }
  const std::string good = game_json_line(sampleGame(1, 1));
  const std::string broken[] = {
      good.substr(0, good.size() / 2),
      good.substr(0, good.size() - 2),
      "{}",
      "not json",
      std::string(good).replace(good.find("1-0"), 3, "2-0"),
      std::string(good).replace(good.find("\"white\":\"b\""), 11, "\"white\":\"c\""),
      std::string(good).replace(good.find("\"v0.8"), 23, "7"),
  };
  for (const std::string& line : broken) {
    LoggedGame back;
    EXPECT_FALSE(parse_game_json_line(line, back)) << line;
  }

  // A line as earlier versions wrote it, with the draw wording of that time, still reads.
  LoggedGame stored;
  ASSERT_TRUE(parse_game_json_line(
      R"({"white":"sf1500","black":"sf1350","a":"sf1350","b":"sf1500","clock":"60+0.6",)"
      R"("game":3,"opening":1,"result":"1/2-1/2","reason":"fifty moves","plies":120,)"
      R"("moves":"e2e4 e7e5"})",
      stored));
  EXPECT_EQ(stored.white, "sf1500");
  EXPECT_EQ(stored.game, 3);
  EXPECT_EQ(stored.whiteScore, 0.5);
  EXPECT_EQ(stored.reason, "fifty moves");
  EXPECT_EQ(stored.revision, "");

  // Quotes, backslashes and bytes that are not UTF-8 in a name neither break the line nor
  // stop it from being written.
  LoggedGame odd = sampleGame(2, 0);
  odd.reason = "engine \"x\\y\" \xff died";
  const std::string oddLine = game_json_line(odd);
  LoggedGame oddBack;
  ASSERT_TRUE(parse_game_json_line(oddLine, oddBack)) << oddLine;
  EXPECT_EQ(oddBack.reason, "engine \"x\\y\" \xef\xbf\xbd died");
}

TEST(CalibrationLog, ReadingSkipsTornAndDuplicateLinesCountsClashesAndAppendingKeepsThemApart) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "talvek-log-test";
  // The directory is read as a whole below, so a log left behind by an interrupted run would add
  // to the counts; it has to be emptied first.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string first = (dir / "job-1.jsonl").string();
  const std::string torn = game_json_line(sampleGame(2, 0));
  std::ofstream(first) << game_json_line(sampleGame(0, 1)) << "garbage\n"
                       << torn.substr(0, 40);  // a write cut short by a kill
  std::ofstream(dir / "job-2.jsonl") << game_json_line(sampleGame(0, 1))  // same game again
                                     << game_json_line(sampleGame(1, 0.5))
                                     << game_json_line(sampleGame(0, 0));  // another game, same key
  // The line is valid but the extension is not .jsonl, so scanning the directory must pass over
  // it. If it were read, game 5 would appear as a third game.
  std::ofstream(dir / "notes.txt") << game_json_line(sampleGame(5, 1));
  std::string error;
  LogContents logs = read_game_logs({dir.string()}, error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(logs.games.size(), 2u);
  EXPECT_EQ(logs.games[1].game, 1);
  EXPECT_EQ(logs.unreadableLines, 2);
  // Only the line that gives game 0 a different result counts as a clash. The exact repeat of game
  // 0 is dropped without being counted.
  EXPECT_EQ(logs.conflictingGames, 1);
  EXPECT_EQ(logs.games[0].whiteScore, 1);  // the first recorded one counts

  // job-1.jsonl ends in the middle of a line. Appending must begin a new line first, or the torn
  // piece and the new record would merge into one unreadable line and game 2 would be lost.
  ASSERT_TRUE(append_log_line(first, torn, error)) << error;
  // A missing path is reported through error but does not discard what the other paths gave, so
  // the games of the first file are still checked.
  logs = read_game_logs({first, (dir / "missing").string()}, error);
  EXPECT_EQ(error, "no such log file or directory: " + (dir / "missing").string() + "\n");
  ASSERT_EQ(logs.games.size(), 2u);
  EXPECT_EQ(logs.games[1].game, 2);
  EXPECT_EQ(logs.unreadableLines, 2);  // the garbage line and the torn piece, now a line of its own
  std::filesystem::remove_all(dir);
}

// n games between two players with the first scoring `points`, as wins, draws and losses.
FitPlayer fitted(const char* id, double label) { return {id, label, std::nullopt, false}; }
// The rating serves both as the label and as the fixed value, so the fit returns it unchanged with
// a margin of zero.
FitPlayer anchored(const char* id, double rating) { return {id, rating, rating, false}; }
// Marked as a ruler but without a fixed value: its rating is estimated like any other, and the
// mark matters for marginGivenRuler.
FitPlayer freeRuler(const char* id, double label) { return {id, label, std::nullopt, true}; }

void addGames(std::vector<FitGame>& games, int first, int second, int n, double points) {
  // The whole part of the points becomes wins and the fraction becomes draws: 5.5 points give 5
  // wins and 1 draw, and the remaining games are losses. Rounding keeps a fraction such as 0.4999
  // from losing its draw.
  const int wins = int(points), draws = int(std::lround(2 * (points - wins)));
  for (int i = 0; i < n; ++i) {
    const double score = i < wins ? 1 : i < wins + draws ? 0.5 : 0;
    // Alternate colours: the fit must not care who had White.
    if (i % 2) games.push_back({first, second, score});
    else games.push_back({second, first, 1 - score});
  }
}

TEST(CalibrationFit, RecoversRatingsAlongAChainAnchoredAtTheRuler) {
  // 64 % is +100 Elo; the ruler at 1500 fixes the scale for the whole chain.
  const std::vector<FitPlayer> players = {
      anchored("ruler", 1500), fitted("mid", 1200), fitted("low", 1200), fitted("top", 1800)};
  // The labels of the fitted players lie 300 to 400 away from...
  std::vector<FitGame> games;
  addGames(games, 1, 0, 100, 64);  // mid 1600
  addGames(games, 2, 1, 100, 36);  // low 1500
  addGames(games, 3, 0, 100, 76);  // top: 76 % is +200.4, so 1700
  std::string error;
  const std::vector<FitRating> r = fit_ratings(players, games, error);
  ASSERT_EQ(r.size(), 4u) << error;
  EXPECT_EQ(r[0].rating, 1500);
  EXPECT_EQ(r[0].margin, 0);
  EXPECT_NEAR(r[1].rating, 1600, 3);
  EXPECT_NEAR(r[2].rating, 1500, 4);
  EXPECT_NEAR(r[3].rating, 1700, 3);
  // mid played 100 games against the ruler and 100 against low; both sides of a game count it.
  EXPECT_EQ(r[1].games, 200);
  EXPECT_DOUBLE_EQ(r[2].points, 36);
  // 100 games at about 50 %: 1.96 / (ln10/400 * sqrt(100 * p * (1 - p))) is about 68 Elo; a
  // level reached through a second link is less certain than the first.
  EXPECT_NEAR(r[3].margin, 1.96 / (std::log(10.0) / 400 * std::sqrt(100 * 0.76 * 0.24)), 3);
  // Both links of the chain have the same 64 to 36 split and so the same variance. low adds them
  // up, which makes its margin about sqrt(2) = 1.41 times that of mid; 1.3 leaves room for the
  // approximation.
  EXPECT_GT(r[2].margin, r[1].margin * 1.3);
}

TEST(CalibrationFit, PerfectScoresStayFiniteAndEveryGroupNeedsAnAnchor) {
  std::vector<FitGame> games;
  // Ten points out of ten have no finite best rating, because the likelihood keeps growing with
  // the distance. The fit must still return a bounded value, with a wide margin to show how little
  // it is known.
  addGames(games, 1, 0, 10, 10);
  std::string error;
  const std::vector<FitRating> r =
      fit_ratings({anchored("ruler", 1500), fitted("bot", 1500)}, games, error);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_GT(r[1].rating, 1800);
  EXPECT_LT(r[1].rating, 4000);
  EXPECT_GT(r[1].margin, 300);
  EXPECT_TRUE(fit_ratings({fitted("a", 1500), fitted("b", 1500)}, games, error).empty());
  EXPECT_EQ(error, "no anchor among the participants: nothing fixes the scale");
  // Two groups, only one of them anchored: the other's ratings float. A player without games
  // just keeps its label.
  addGames(games, 3, 2, 10, 5);
  // Cleared so that the message checked next can only come from the second failure.
  error.clear();
  EXPECT_TRUE(fit_ratings({anchored("a", 1500), fitted("b", 1500), fitted("c", 1500),
                           fitted("d", 1500), fitted("idle", 900)},
                          games, error)
                  .empty());
  EXPECT_EQ(error, "'c' has no chain of games to an anchor: its rating is undetermined");
  const std::vector<FitRating> linked =
      fit_ratings({anchored("a", 1500), fitted("b", 1500), anchored("c", 1700), fitted("d", 1500),
                   fitted("idle", 900)},
                  games, error);
  ASSERT_EQ(linked.size(), 5u) << error;
  // With c anchored as well, the second group has its own fixed point, and d, who scored half
  // against c, lands on 1700.
  EXPECT_NEAR(linked[3].rating, 1700, 3);
  EXPECT_EQ(linked[4].rating, 900);
}

TEST(CalibrationFit, AFreedRulerIsMeasuredAndTheLikelihoodPrefersTheFittedScale) {
  // Two rulers nominally 200 apart score like 400 apart (91 %). Anchoring only the lower one
  // measures the upper; anchoring both at their labels fits the games worse.
  std::vector<FitGame> games;
  addGames(games, 1, 0, 100, 91);
  addGames(games, 2, 1, 100, 50);  // a bot level that met only the upper ruler
  std::string error;
  const std::vector<FitRating> measured =
      fit_ratings({anchored("sf1350", 1350), fitted("sf1550", 1550), fitted("bot", 1400)}, games,
                  error);
  ASSERT_EQ(measured.size(), 3u) << error;
  // The expected score formula turned round: 400 * log10(91 / 9) is about 402, so the upper ruler
  // measures near 1752 although its label says 1550.
  EXPECT_NEAR(measured[1].rating, 1350 + 400 * std::log10(91.0 / 9), 3);
  EXPECT_NEAR(measured[2].rating, measured[1].rating, 3);
  EXPECT_GT(measured[1].margin, 0);
  // Held against the ruler setting it met, the bot is placed as closely as 100 even games
  // allow; its whole interval also carries that setting's own uncertainty.
  const std::vector<FitRating> onRuler =
      fit_ratings({anchored("sf1350", 1350), freeRuler("sf1550", 1550), fitted("bot", 1400)},
                  games, error);
  ASSERT_EQ(onRuler.size(), 3u) << error;
  EXPECT_NEAR(onRuler[2].marginGivenRuler, 1.96 / (std::log(10.0) / 400 * std::sqrt(100 * 0.25)), 2);
  // The link between the rulers, 91 to 9, carries about 119 Elo of uncertainty, and the bot's own
  // even games about 68. Combined as squares they give about 137, twice the smaller figure, so 1.5
  // is a cautious bound.
  EXPECT_GT(onRuler[2].margin, 1.5 * onRuler[2].marginGivenRuler);
  EXPECT_EQ(onRuler[1].marginGivenRuler, onRuler[1].margin);
  EXPECT_EQ(onRuler[0].marginGivenRuler, 0);
  const std::vector<FitRating> nominal =
      fit_ratings({anchored("sf1350", 1350), anchored("sf1550", 1550), fitted("bot", 1400)}, games,
                  error);
  ASSERT_EQ(nominal.size(), 3u) << error;
  // Even games against an anchor held at 1550 put the bot there, some 200 below its measured
  // rating: the choice of anchors moves the bot too.
  EXPECT_NEAR(nominal[2].rating, 1550, 3);
  // The bot scores 50 % against sf1550 in both fits, so only the rulers' games differ:
  // 91 ln 0.91 + 9 ln 0.09 against 91 ln 0.76 + 9 ln 0.24 (+200 is 75.97 %).
  EXPECT_NEAR(logLikelihood(measured, games) - logLikelihood(nominal, games), 7.585, 0.02);
  // One draw between equals: ln 0.5; one win of a player 400 above: ln(10/11).
  EXPECT_NEAR(logLikelihood({{1500}, {1500}}, {{0, 1, 0.5}}), std::log(0.5), 1e-12);
  EXPECT_NEAR(logLikelihood({{1900}, {1500}}, {{0, 1, 1}}), std::log(10.0 / 11), 1e-12);
}

// The rows of a map as label, internal pairs.
std::vector<std::pair<int, double>> mapRows(const std::vector<MeasuredLevel>& levels) {
  std::vector<std::pair<int, double>> rows;
  for (const LabelPoint& p : monotone_label_points(levels)) rows.push_back({p.label, p.internal});
  return rows;
}

// Levels 1000, 1100, ... on the line rating = 300 + level, all as precise as `margin`.
std::vector<MeasuredLevel> onALine(int count, double margin) {
  std::vector<MeasuredLevel> levels;
  for (int k = 0; k < count; ++k) levels.push_back({1000.0 + 100 * k, 1300.0 + 100 * k, margin});
  return levels;
}

TEST(CalibrationLabelMap, MeasuredLevelsBecomeAMonotoneMap) {
  const struct {
    std::vector<MeasuredLevel> levels;
    std::vector<std::pair<int, double>> rows;  // label, internal
  } cases[] = {
      // On a straight line (given out of order): one row per level, at its own rating.
      {{{1600, 1750, 40}, {1000, 1210, 40}, {1300, 1480.4, 40}}, {{1210, 1000}, {1480, 1300}, {1750, 1600}}},
      // 1300 measured below 1000: the two pool, weighted by precision, at their mean level.
      {{{1000, 1300, 40}, {1300, 1200, 40}, {1600, 1700, 40}}, {{1250, 1150}, {1700, 1600}}},
      {{{1000, 1300, 20}, {1300, 1200, 40}, {1600, 1700, 40}}, {{1280, 1060}, {1700, 1600}}},
      // Two measurements of one level are one level, weighted by precision.
      {{{1000, 1300, 40}, {1300, 1400, 20}, {1300, 1600, 40}, {1600, 1740, 40}},
       {{1300, 1000}, {1440, 1300}, {1740, 1600}}},
      // Equal after rounding: the later level adds no row.
      {{{1000, 1300.2, 40}, {1300, 1300.4, 40}}, {{1300, 1000}}},
      {{{1000, 1300, 40}}, {}},
      {{{1000, 1300, 40}, {1000, 1400, 40}}, {}},
      // Levels inside the depth step at 728 keep their decimals.
      {{{727, 800, 40}, {727.25, 900, 40}, {727.5, 1000, 40}, {727.75, 1100, 40}},
       {{800, 727}, {900, 727.25}, {1000, 727.5}, {1100, 727.75}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mapRows(c.levels), c.rows) << c.levels.size() << " levels, first " << c.levels[0].internal;
}

TEST(CalibrationLabelMap, OneLuckyLevelDoesNotPlaceALabel) {
  // Nine levels on a line, the middle one measured 150 too strong: the local line through its
  // neighbours puts its row back near the line, so the labels near it keep their levels.
  std::vector<MeasuredLevel> levels = onALine(9, 80);
  levels[4].rating += 150;
  const std::vector<std::pair<int, double>> rows = mapRows(levels);
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[4].second, 1400);
  EXPECT_NEAR(rows[4].first, 1700, 60);
  for (size_t k = 0; k < rows.size(); ++k) {
    EXPECT_NEAR(rows[k].first, 1300 + 100 * int(k), 60) << rows[k].second;
    if (k > 0) {
      EXPECT_GT(rows[k].first, rows[k - 1].first);
    }
  }
}

TEST(CalibrationLabelMap, ACeilingSendsHigherLabelsToTheStrongestLevel) {
  // 2400 and 2800 measure below 2000: the top levels pool, and the labels above the pool play
  // the strongest of them.
  const std::vector<std::pair<int, double>> rows =
      mapRows({{1600, 1700, 40}, {2000, 2000, 40}, {2400, 1850, 40}, {2800, 1810, 40}});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].second, 1600);
  EXPECT_GT(rows[1].second, 2000);
  EXPECT_LT(rows[1].second, 2800);
  EXPECT_GT(rows[1].first, rows[0].first);
  EXPECT_LE(rows[1].first, 2000);
  EXPECT_EQ(rows[2], std::make_pair(rows[1].first + 1, 2800.0));
}

}  // namespace

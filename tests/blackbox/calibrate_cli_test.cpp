// "talvek --calibrate": a tiny campaign played by local workers, stopped and resumed; an
// engine that is missing or dies; malformed job lists; merged logs fitted.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "engine_process.h"

namespace fs = std::filesystem;

namespace {

// Low levels, a short clock and a short game: a game takes well under a second.
const char* TINY_CAMPAIGN =
    "participant low 700 talvek Bot=v700-normal Threads=1 Hash=1\n"
    "participant mid 1000 talvek Bot=v1000-normal Threads=1 Hash=1\n"
    "ruler anchor 1200 talvek Bot=v1200-normal Threads=1 Hash=1\n"
    "opening e2e4 e7e5\nopening d2d4 d7d5\n"
    "games-per-job 2\nmax-plies 14\n"
    "pairing low mid 4 2+0.02\npairing mid anchor 4 2+0.02\npairing low anchor 4 2+0.02\n";

// Climbs from tests/blackbox to tests and then into fixtures. A relative __FILE__ is resolved
// against the directory the test program runs in, so call this before anything changes that
// directory.
std::string fixture(const std::string& name) {
  // Absolute: the jobs run in their own working directory.
  return fs::absolute(fs::path(__FILE__).parent_path().parent_path() / "fixtures" / name).string();
}

// Reads the raw bytes, so two files can be compared exactly. A file that cannot be opened gives an
// empty string instead of an exception, and a check against expected text then fails with a
// readable message.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// A fresh directory per test, removed afterwards.
struct Workspace {
  fs::path dir;
  // The process id keeps test programs running at the same time apart. The folder is still cleared
  // first, because a killed run may have left one behind and process ids are reused.
  explicit Workspace(const std::string& name)
      : dir(fs::temp_directory_path() / ("talvek-calibrate-" + name + "-" + std::to_string(getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // Runs on every return from the test body, including the early return of a failed ASSERT, so
  // nothing in the folder can be looked at after the test.
  ~Workspace() { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // Replaces a file of the same name. The stream creates no folders, so a name such as "logs/x"
  // needs "logs" to exist already.
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  // Puts --calibrate before the arguments and runs with the workspace as working directory, which
  // is why the tests can pass bare names such as "tiny.jobs" and expect them unchanged in the
  // messages. Standard input is empty. Tests that play whole campaigns pass a longer timeout than
  // the default minute.
  ProcessResult calibrate(const std::vector<std::string>& args, int timeoutMs = 60000) const {
    std::vector<std::string> all = {"--calibrate"};
    all.insert(all.end(), args.begin(), args.end());
    return runEngine(all, "", timeoutMs, dir.string());
  }
};

// The game keys (pairing sides, clock, number) of every complete line in the logs, and the
// number of lines that are not games.
struct LogCensus {
  // A multiset and not a set: a game played twice stays in twice, so comparing with the expected
  // keys catches replays as well as gaps.
  std::multiset<std::string> keys;
  int otherLines = 0;
};

// Looks only at .jsonl files, so the PGN files beside them do not count as stray lines. The folder
// must exist, since directory_iterator throws on a missing one.
LogCensus census(const fs::path& logDir) {
  LogCensus result;
  // Anchored at both ends, so a line cut off before its closing brace is no game. The groups are
  // a, b, clock and number. The colours must be present but are not captured, since a and b
  // already name the pairing whoever has White.
  const std::regex game(R"re(^\{"white":"\w+","black":"\w+","a":"(\w+)","b":"(\w+)","clock":"([^"]+)","game":(\d+),.*"result":"(1-0|0-1|1/2-1/2)".*\}$)re");
  for (const auto& entry : fs::directory_iterator(logDir)) {
    if (entry.path().extension() != ".jsonl") continue;
    for (const std::string& line : splitLines(readAll(entry.path()))) {
      std::smatch m;
      // A matching line gives a key such as "low mid 2+0.02 0", the same form expectedKeys builds.
      if (std::regex_match(line, m, game))
        result.keys.insert(m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str());
      else if (!line.empty())
        ++result.otherLines;
    }
  }
  return result;
}

// The twelve keys TINY_CAMPAIGN must produce: three pairings of four games, numbered from 0 within
// each pairing. Change this together with the campaign's pairing lines.
std::multiset<std::string> expectedKeys() {
  std::multiset<std::string> keys;
  for (const char* pairing : {"low mid", "mid anchor", "low anchor"})
    for (int game = 0; game < 4; ++game)
      keys.insert(std::string(pairing) + " 2+0.02 " + std::to_string(game));
  return keys;
}

TEST(CalibrateCli, LocalWorkersPlayEveryGameOnceAndTheFitMergesLogs) {
  Workspace ws("local");
  ws.write("tiny.campaign", TINY_CAMPAIGN);
  const ProcessResult planned = ws.calibrate({"plan", "tiny.campaign", "tiny.jobs"});
  ASSERT_EQ(planned.exitStatus, 0) << planned.output;
  EXPECT_EQ(planned.output, "wrote tiny.jobs: 6 jobs, 12 games\n");
  // A job list may go into a folder that does not exist yet, as the logs may.
  const ProcessResult nested = ws.calibrate({"plan", "tiny.campaign", "new/dir/tiny.jobs"});
  EXPECT_EQ(nested.output, "wrote new/dir/tiny.jobs: 6 jobs, 12 games\n");

  const ProcessResult run = ws.calibrate({"run", "tiny.jobs", "2", "logs"}, 110000);
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("campaign: 6 jobs, 12 games, 0 already recorded, 2 workers\n"), std::string::npos);
  EXPECT_TRUE(std::regex_search(run.output, std::regex(R"(progress: 12/12 games, elapsed \d+:\d\d:\d\d)")));
  EXPECT_NE(run.output.find("done: 12/12 games recorded\n"), std::string::npos) << run.output;
  const LogCensus logs = census(ws.dir / "logs");
  EXPECT_EQ(logs.keys, expectedKeys());
  EXPECT_EQ(logs.otherLines, 0);
  // Each game names the engine's revision and its parameter files, by hash where found.
  const std::regex build(
      R"re("revision":"[^"]+","parameters":"adaptive\.txt:([0-9a-f]{16}|none) bots\.txt:([0-9a-f]{16}|none) calibration\.txt:([0-9a-f]{16}|none) tracker_calibration\.txt:([0-9a-f]{16}|none) weights_default\.txt:[0-9a-f]{16}")re");
  EXPECT_TRUE(std::regex_search(readAll(ws.dir / "logs" / "job-00000.jsonl"), build))
      << readAll(ws.dir / "logs" / "job-00000.jsonl");
  // Job 5 holds games 2 and 3 of "low - anchor", both from the second book line, in SAN.
  const std::string pgn = readAll(ws.dir / "logs" / "job-00005.pgn");
  const std::regex game(R"re(\[Event "Talvek calibration"\]\n\[Site "localhost"\]\n\[Date "\d{4}\.\d\d\.\d\d"\]\n)re"
                        R"re(\[Round "([34])"\]\n(?:\[.*\]\n)+\n1\. d4 d5 2\. )re");
  std::vector<std::string> rounds;
  for (auto it = std::sregex_iterator(pgn.begin(), pgn.end(), game); it != std::sregex_iterator(); ++it)
    rounds.push_back((*it)[1]);
  EXPECT_EQ(rounds, (std::vector<std::string>{"3", "4"})) << pgn;

  // The logs concatenated into one file fit exactly as the directory does.
  std::string all;
  for (int job = 0; job < 6; ++job) all += readAll(ws.dir / "logs" / ("job-0000" + std::to_string(job) + ".jsonl"));
  ws.write("all.jsonl", all);
  const ProcessResult fromDir = ws.calibrate({"fit", "tiny.jobs", "logs", "--out", "dir"});
  const ProcessResult fromFile = ws.calibrate({"fit", "tiny.jobs", "all.jsonl", "--out", "file"});
  ASSERT_EQ(fromDir.exitStatus, 0) << fromDir.output;
  ASSERT_EQ(fromFile.exitStatus, 0) << fromFile.output;
  EXPECT_TRUE(fromDir.output.starts_with("Calibration fit: 12 games, 3 participants")) << fromDir.output;
  EXPECT_EQ(readAll(ws.dir / "dir.txt"), readAll(ws.dir / "file.txt"));
  EXPECT_EQ(readAll(ws.dir / "dir.json"), readAll(ws.dir / "file.json"));
  EXPECT_TRUE(std::regex_search(fromDir.output, std::regex(R"(\nanchor +1200 +8 .* anchor \(fixed\))")));
  // Each pairing's line shows its four games.
  const std::regex fourGames(R"( 2\+0\.02 +4   )");
  EXPECT_EQ(std::distance(std::sregex_iterator(fromDir.output.begin(), fromDir.output.end(), fourGames),
                          std::sregex_iterator()),
            3);
  EXPECT_NE(readAll(ws.dir / "dir.svg").find("<title>mid: "), std::string::npos);
  EXPECT_NE(readAll(ws.dir / "dir.json").find("\"games\": 12,"), std::string::npos);
}

// What a child wrote to its stdout pipe up to its end.
std::string outputOf(const ChildProcess& child) {
  std::string text;
  char buffer[4096];
  // Read returns 0 once no process holds the write end any more, and a negative value on an error;
  // both end the loop. The descriptor is closed afterwards, so this works once per child.
  for (ssize_t n; (n = read(child.fromChild, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(child.fromChild);
  return text;
}

// Interrupts a run with SIGINT, damages one log as a harder stop would, resumes, and then checks
// that the twelve games are there exactly once and that the fit reports the damaged line and a
// clashing game separately.
TEST(CalibrateCli, AnInterruptedRunResumesWithoutReplayingOrLosingGames) {
  Workspace ws("resume");
  std::string longer = TINY_CAMPAIGN;
  // The replaced text "max-plies 14" is 12 characters long. Longer games leave time to interrupt
  // the run before all twelve are finished.
  longer.replace(longer.find("max-plies 14"), 12, "max-plies 40");
  ws.write("tiny.campaign", longer);
  ASSERT_EQ(ws.calibrate({"plan", "tiny.campaign", "tiny.jobs"}).exitStatus, 0);
  // Started directly and not through calibrate, because the test needs the process id while the
  // run is still going. A single worker also slows the campaign down.
  const ChildProcess run =
      spawnProcess(TALVEK_BINARY, {"--calibrate", "run", "tiny.jobs", "1", "logs"}, ws.dir);
  close(run.toChild);
  // Stop the run with Ctrl-C once it has recorded two games.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The existence test must come first, as census throws until the run has created the folder. If
  // the deadline passes, the signal is still sent, so the child is not left running, and the count
  // check below reports the failure.
  while (std::chrono::steady_clock::now() < deadline &&
         (!fs::exists(ws.dir / "logs") || census(ws.dir / "logs").keys.size() < 2))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(run.pid, SIGINT);
  // A run stopped by the signal exits with 128 plus its number, which is 130 for SIGINT.
  EXPECT_EQ(waitExit(run.pid, 30000), 128 + SIGINT);
  const std::string runOutput = outputOf(run);
  // Counted only after the process has ended, since another game may be recorded between the last
  // poll and the signal. The closing message must name this final number.
  const LogCensus before = census(ws.dir / "logs");
  ASSERT_GE(before.keys.size(), 2u);
  // With all twelve games recorded there would be nothing left to resume, and the rest of the test
  // would prove nothing.
  ASSERT_LT(before.keys.size(), 12u);
  EXPECT_TRUE(runOutput.ends_with("interrupted: " + std::to_string(before.keys.size()) +
                                  "/12 games recorded; run the same command again to resume\n"))
      << runOutput;
  // Taken before the log is damaged, so that the check after resuming can show that the old lines
  // were only added to, never rewritten.
  const std::string firstLog = readAll(ws.dir / "logs" / "job-00000.jsonl");
  // A write torn by a harder kill: half a line at the end of a log.
  { std::ofstream(ws.dir / "logs" / "job-00000.jsonl", std::ios::app) << "{\"white\":\"low\",\"bla"; }

  // Uses two workers where the first run had one: the number of workers may change between a run
  // and its continuation.
  const ProcessResult resumed = ws.calibrate({"run", "tiny.jobs", "2", "logs"}, 110000);
  ASSERT_EQ(resumed.exitStatus, 0) << resumed.output;
  EXPECT_NE(resumed.output.find(", " + std::to_string(before.keys.size()) + " already recorded"),
            std::string::npos) << resumed.output;
  const LogCensus after = census(ws.dir / "logs");
  EXPECT_EQ(after.keys, expectedKeys());
  EXPECT_EQ(after.otherLines, 1);  // the torn piece, on a line of its own and never counted
  EXPECT_TRUE(readAll(ws.dir / "logs" / "job-00000.jsonl").starts_with(firstLog));
  // A different game logged under a recorded game's number, as a mis-planned follow-up writes.
  std::string clash = firstLog.substr(0, firstLog.find('\n') + 1);
  // Ten characters are replaced, the length of the key with its colon and opening quote, giving a
  // reason such as "other checkmate". Pairing, clock and number stay the same, so the line claims
  // a recorded game's place with different content.
  clash.replace(clash.find("\"reason\":\""), 10, "\"reason\":\"other ");
  std::ofstream(ws.dir / "logs" / "job-99999.jsonl") << clash;
  const ProcessResult fit = ws.calibrate({"fit", "tiny.jobs", "logs"});
  // Still 12 games: neither the torn line nor the clashing one adds to the total, and each is
  // reported under its own heading.
  EXPECT_NE(fit.output.find("Calibration fit: 12 games"), std::string::npos) << fit.output;
  EXPECT_NE(fit.output.find("ignored: 1 unreadable log lines"), std::string::npos) << fit.output;
  EXPECT_NE(fit.output.find("ignored: 1 games numbered like a different game"), std::string::npos)
      << fit.output;
}

TEST(CalibrateCli, AMissingOrDyingEngineFailsTheJobAndKeepsRecordedGames) {
  Workspace ws("engines");
  // Written as a job list by hand, without the plan step. A job line ends with its first game
  // number and its number of games, so "0 2" means games 0 and 1.
  ws.write("list",
           "participant bot 700 talvek Bot=v700-normal Hash=1\n"
           "ruler gone 1000 /no/such/engine\n"
           "ruler crasher 1000 " + fixture("opponent_crash.sh") + "\n"
           "opening e2e4 e7e5\nmax-plies 20\n"
           "job gone bot 2+0.02 0 2\njob crasher bot 2+0.02 0 2\n");
  const ProcessResult missing = ws.calibrate({"job", "list", "0", "logs"});
  EXPECT_EQ(missing.exitStatus, 3);
  EXPECT_EQ(missing.output, "job 0: cannot run gone: /no/such/engine is not an executable file\n");
  // The missing engine is noticed before any game starts, so not even an empty log is left.
  EXPECT_FALSE(fs::exists(ws.dir / "logs" / "job-00000.jsonl"));

  // Game 0 was recorded by an earlier attempt; the crasher dies during game 1.
  const std::string recorded =
      "{\"white\":\"crasher\",\"black\":\"bot\",\"a\":\"crasher\",\"b\":\"bot\",\"clock\":\"2+0.02\","
      "\"game\":0,\"opening\":0,\"result\":\"0-1\",\"reason\":\"checkmate\",\"plies\":4,"
      "\"moves\":\"e2e4 e7e5 h2h3 h7h6\"}\n";
  // Relies on the logs folder being there after the failed job above, since write creates none.
  ws.write("logs/job-00001.jsonl", recorded);
  const ProcessResult died = ws.calibrate({"job", "list", "1", "logs"});
  // Status 4 means an engine was lost during play, unlike status 3 for one that could not be
  // started.
  EXPECT_EQ(died.exitStatus, 4);
  EXPECT_NE(died.output.find("job 1: game 1 aborted, crasher died or stopped answering (crash by "
                             "crasher); the game is not recorded\n"),
            std::string::npos)
      << died.output;
  // Equal to the byte: the aborted game adds no line, and the earlier game is neither replayed nor
  // rewritten.
  EXPECT_EQ(readAll(ws.dir / "logs" / "job-00001.jsonl"), recorded);
}

TEST(CalibrateCli, AParticipantsGoLimitsReachEveryGoButNoSetoption) {
  // The fixture dies on a "go" without the limits, and on none of them plays a legal move: a
  // recorded game ended by its illegal move shows the limits arrived before the clocks.
  Workspace ws("golimits");
  ws.write("list",
           "participant bot 700 talvek Bot=i700-normal Hash=1\n"
           "ruler deep 1000 " + fixture("opponent_go_limits.sh") + " go=\"depth 2\"\n"
           "opening e2e4 e7e5\nmax-plies 20\njob deep bot 2+0.02 0 2\n");
  const ProcessResult run = ws.calibrate({"job", "list", "0", "logs"});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  const std::string log = readAll(ws.dir / "logs" / "job-00000.jsonl");
  EXPECT_EQ(splitLines(log).size(), 2u) << log;
  EXPECT_NE(log.find("illegal move"), std::string::npos) << log;
}

TEST(CalibrateCli, AnEngineWithoutItsDataFolderPlaysNoEloLabels) {
  // Copied without its data folder, the engine would play every label as the internal level
  // of that number and measure another engine: participants that play labels are refused,
  // bots that name their internal level play as anywhere.
  Workspace ws("nodata");
  ws.write("list",
           "participant ad 1500 talvek Adaptive=true Hash=1\n"
           "participant low 700 talvek Bot=i700-normal Hash=1\n"
           "ruler up 1000 talvek Bot=i1000-normal Hash=1\n"
           "opening e2e4 e7e5\nmax-plies 6\n"
           "job ad up 2+0.02 0 1\njob low up 2+0.02 0 1\n");
  fs::create_directories(ws.dir / "copy");
  fs::copy_file(TALVEK_BINARY, ws.dir / "copy" / "talvek");
  const auto job = [&](const char* index) {
    return runProgram((ws.dir / "copy" / "talvek").string(),
                      {"--calibrate", "job", "list", index, "logs"}, "", 60000, ws.dir.string(),
                      {"TALVEK_DATA=/no/such/folder"});
  };
  const ProcessResult refused = job("0");
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_TRUE(refused.output.starts_with(
      "participant ad plays Elo labels, but this talvek finds no data folder (looked in "
      "/no/such/folder, "))
      << refused.output;
  EXPECT_FALSE(fs::exists(ws.dir / "logs"));
  // The list as a whole names a label player, so every job of it is refused alike.
  EXPECT_EQ(job("1").exitStatus, 2);
  const ProcessResult ownData = ws.calibrate({"job", "list", "0", "logs"});
  EXPECT_EQ(ownData.exitStatus, 0) << ownData.output;
}

// One log line: `white` against `black`, game `number` of the pairing a-b.
std::string logLine(const std::string& a, const std::string& b, int number, const char* result) {
  // Side a has White in even games. The result is written from White's side, so with number 1 a
  // "1-0" is a win for b.
  const bool aWhite = number % 2 == 0;
  return "{\"white\":\"" + (aWhite ? a : b) + "\",\"black\":\"" + (aWhite ? b : a) + "\",\"a\":\"" + a +
         "\",\"b\":\"" + b + "\",\"clock\":\"60+0.6\",\"game\":" + std::to_string(number) +
         ",\"opening\":0,\"result\":\"" + result +
         "\",\"reason\":\"checkmate\",\"plies\":40,\"moves\":\"e2e4\"}\n";
}

TEST(CalibrateCli, AdaptiveGamesLogItsLevelBeforeEachOfItsMoves) {
  Workspace ws("levels");
  // A form that starts every game from 2000, whatever the built-in prior.
  ws.write("form.txt", "neutral_prior 2000\n");
  ws.write("adaptive.campaign",
           "participant ad 2000 talvek Threads=1 Hash=1 AdaptiveFile=" + (ws.dir / "form.txt").string() +
               " Adaptive=true\n"
           "ruler low 700 talvek Bot=v700-normal Threads=1 Hash=1\n"
           "opening e2e4 e7e5\ngames-per-job 2\nmax-plies 16\npairing ad low 2 2+0.02\n");
  ASSERT_EQ(ws.calibrate({"plan", "adaptive.campaign", "jobs"}).exitStatus, 0);
  const ProcessResult run = ws.calibrate({"run", "jobs", "1", "logs"}, 110000);
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  const std::vector<std::string> lines = splitLines(readAll(ws.dir / "logs" / "job-00000.jsonl"));
  ASSERT_EQ(lines.size(), 2u);
  // One entry per Adaptive move after the book's two plies, on its own colour's plies: the
  // first at the prior (and the concessions on top), with no balance yet.
  // Each entry then says how the level was reached: anchor, edge, target and rule.
  const std::regex logged(
      R"re("levels":"((\d+):(\d+):(?:none:none|\d+:\d+\.\.\d+):0:(-?\d+):(-?\d+):(-?\d+):start)re"
      R"re((?: \d+:\d+:(?:none:none|\d+:\d+\.\.\d+):-?\d+:-?\d+:-?\d+:-?\d+:(?:follow|repeat))*)")re");
  for (const std::string& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, logged)) << line;
    const int firstPly = std::stoi(m[2]);
    // The prior of 2000 with what the target adds beyond the anchor and the edge (the
    // concessions), within rounding.
    const int concessions = std::stoi(m[6]) - std::stoi(m[4]) - std::stoi(m[5]);
    EXPECT_LE(std::abs(std::stoi(m[3]) - (2000 + concessions)), 2) << line;
    EXPECT_EQ(firstPly % 2, line.starts_with("{\"white\":\"ad\"") ? 0 : 1) << line;
    std::istringstream entries(m[1].str());
    std::string entry;
    int expected = firstPly;
    while (entries >> entry) {
      EXPECT_EQ(std::stoi(entry), expected) << line;
      expected += 2;
    }
  }
  // The fit reads the lines as any others.
  const ProcessResult fit = ws.calibrate({"fit", "jobs", "logs"});
  EXPECT_TRUE(fit.output.starts_with("Calibration fit: 2 games, 2 participants")) << fit.output;
}

TEST(CalibrateCli, FitWritesTheLabelMapFromTheMeasuredLevels) {
  Workspace ws("map");
  ws.write("list",
           "participant n1000 1000 talvek Bot=i1000-normal\n"
           "participant n1400 1400 talvek Bot=i1400-normal\n"
           "participant f1400 1400 talvek Bot=i1400-fire\n"
           "participant v1200 1200 talvek Bot=v1200-normal\n"
           "ruler sf 1500 /usr/games/stockfish\n"
           "job n1000 sf 60+0.6 0 100\njob n1400 sf 60+0.6 0 100\njob f1400 sf 60+0.6 0 10\n"
           "job v1200 sf 60+0.6 0 10\n");
  // n1000 scores 36 % against the ruler (-100), n1400 64 % (+100). The Fire level and the
  // labelled bot (whose level behind its label is unknown) are left out.
  std::string log;
  for (int game = 0; game < 100; ++game) {
    const bool aWins = game < 36;
    // The comparison turns "a wins" into a result for White. In game 1 n1000 has Black, so its win
    // is written "0-1". The next line negates aWins, which gives n1400 the other 64 games.
    log += logLine("n1000", "sf", game, (game % 2 == 0) == aWins ? "1-0" : "0-1");
    log += logLine("n1400", "sf", game, (game % 2 == 0) == !aWins ? "1-0" : "0-1");
  }
  for (int game = 0; game < 10; ++game) {
    log += logLine("f1400", "sf", game, "1/2-1/2");
    // The result follows the colours, so v1200 wins all ten games; even such a score must not
    // bring it into the map.
    log += logLine("v1200", "sf", game, game % 2 == 0 ? "1-0" : "0-1");
  }
  ws.write("games.jsonl", log);
  const ProcessResult fit =
      ws.calibrate({"fit", "list", "games.jsonl", "--write-calibration", "calibration.txt"});
  ASSERT_EQ(fit.exitStatus, 0) << fit.output;
  EXPECT_TRUE(fit.output.ends_with("wrote calibration.txt: 2 rows\n")) << fit.output;
  const std::vector<std::string> lines = splitLines(readAll(ws.dir / "calibration.txt"));
  ASSERT_GE(lines.size(), 3u);
  // 220 is every game in the log, 100 + 100 + 10 + 10, including those of the two participants
  // that get no row.
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(# measured \d{4}-\d\d-\d\d \d\d:\d\d UTC by talvek --calibrate fit from 220 games of list)")))
      << lines[1];
  EXPECT_NE(readAll(ws.dir / "calibration.txt").find("# anchors (fixed ratings): sf=1500\n"), std::string::npos);
  std::smatch low, high;
  const std::regex row(R"((\d+) (\d+))");
  ASSERT_TRUE(std::regex_match(lines[lines.size() - 2], low, row)) << lines[lines.size() - 2];
  ASSERT_TRUE(std::regex_match(lines.back(), high, row)) << lines.back();
  // A row is the measured label and then the internal level. A 36 % score is about 100 points
  // below the ruler's 1500, so label 1400 maps to level 1000; 64 % gives 1600 for level 1400. The
  // small tolerance allows for rounding in the fit.
  EXPECT_NEAR(std::stoi(low[1]), 1400, 3);
  EXPECT_EQ(low[2], "1000");
  EXPECT_NEAR(std::stoi(high[1]), 1600, 3);
  EXPECT_EQ(high[2], "1400");

  // The same log holds only one Fire level, f1400. A map needs two, so the command fails and
  // leaves no file.
  const ProcessResult fire =
      ws.calibrate({"fit", "list", "games.jsonl", "--write-calibration", "fire.txt", "--style", "fire"});
  EXPECT_EQ(fire.exitStatus, 3);
  EXPECT_TRUE(fire.output.ends_with("fewer than two measured fire levels: no calibration map\n"));
  EXPECT_FALSE(fs::exists(ws.dir / "fire.txt"));
}

TEST(CalibrateCli, BadInputGetsOneLineWithFileAndLine) {
  Workspace ws("input");
  ws.write("broken.campaign", "participant a 1000 talvek\n\npairing a b 4 60+0.6\n");
  ws.write("list", "participant a 1000 talvek\nruler b 1000 talvek\njob a b 1+0 0 2\n");
  ws.write("noruler", "participant a 1000 talvek\nparticipant b 1000 talvek\njob a b 1+0 0 2\n");
  // The anchored ruler never met a or b: nothing fixes their ratings.
  ws.write("island", "participant a 1000 talvek\nparticipant b 1000 talvek\n"
                     "ruler c 1350 talvek\nanchor c\njob a b 1+0 0 2\n");
  ws.write("game.jsonl",
           "{\"white\":\"a\",\"black\":\"b\",\"a\":\"a\",\"b\":\"b\",\"clock\":\"1+0\",\"game\":0,"
           "\"opening\":-1,\"result\":\"1-0\",\"reason\":\"checkmate\",\"plies\":4,\"moves\":\"f2f3 "
           "e7e5 g2g4 d8h4\"}\n");
  // In this table status 2 goes with a campaign or job list that cannot be used, and status 3 with
  // a fit that has too little to work on.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string output;
  } cases[] = {
      {{"plan", "broken.campaign"}, 2, "broken.campaign:3: unknown participant 'b'\n"},
      {{"plan", "missing.campaign"}, 2, "missing.campaign: cannot read the file\n"},
      {{"job", "list", "1"}, 2, "list: no job '1' (the list has 1 jobs, numbered from 0)\n"},
      {{"job", "list", "x"}, 2, "list: no job 'x' (the list has 1 jobs, numbered from 0)\n"},
      {{"run", "broken.campaign"}, 2, "broken.campaign:3: unknown participant 'b'\n"},
      {{"fit", "list", "nothing"}, 3,
       "no such log file or directory: nothing\nno games in the logs: nothing to fit\n"},
      {{"fit", "noruler", "game.jsonl"}, 3,
       "no anchor among the participants: nothing fixes the scale\n"},
      {{"fit", "island", "game.jsonl"}, 3,
       "'a' has no chain of games to an anchor: its rating is undetermined\n"},
  };
  for (const auto& c : cases) {
    const ProcessResult r = ws.calibrate(c.args);
    // The failure text uses the first two arguments, so every case needs at least two. The bare
    // "run" is therefore tested after the loop.
    EXPECT_EQ(r.exitStatus, c.status) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(r.output, c.output) << c.args[0] << " " << c.args[1];
  }
  const ProcessResult usage = ws.calibrate({"run"});
  EXPECT_EQ(usage.exitStatus, 1);
  EXPECT_TRUE(usage.output.starts_with("usage: talvek --calibrate plan <campaign>")) << usage.output;
  const ProcessResult help = ws.calibrate({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  // Both print the same text; only the status tells a wrong call, 1, from a request for help, 0.
  EXPECT_EQ(help.output, usage.output);
}

}  // namespace

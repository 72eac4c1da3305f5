/*
 * Plays calibration jobs between pairs of engine processes and records each finished game in the
 * job's log and PGN file. run_job first reads the job's log, starts the engines only if games are
 * still to play, then plays and appends them one by one. run_all_jobs lets worker threads draw job
 * indices from a shared counter and reports progress after each game. Nothing but the logs carries
 * state between runs, so repeating a run plays only the games that are not in them. runLock orders
 * the log appends against the interrupt message.
 */
#include "calibration/job_runner.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "calibration/build_record.h"
#include "calibration/game_log.h"
#include "core/clock.h"
#include "core/pgn.h"
#include "core/san.h"

namespace talvek::calibration {

using namespace core;
using namespace match;

namespace {

// Guards the run's console lines and its log appends. It lives as long as the process because
// the interrupt thread, which may outlive a run, holds it from its count to the exit: no line
// lands in the middle of its message and no game is recorded after it was counted.
std::mutex runLock;

// Index 7 with "jsonl" gives logDir + "/job-00007.jsonl". The zero padding makes name order equal
// job order up to 99999.
std::string numbered(const std::string& logDir, int index, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "/job-%05d.%s", index, extension);
  return logDir + name;
}

// Hours are not wrapped into days: 3725 seconds give "1:02:05" and 90000 give "25:00:00".
std::string duration_text(int64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60),
                int(seconds % 60));
  return text;
}

// Splits the participant's options: the "go" entry becomes the engine's goLimits, and the rest are
// passed on as engine options in their order. If "go" occurs twice, the last one counts.
std::unique_ptr<HostedEngine> engine_for(const Participant& p, const std::string& selfPath) {
  auto engine = std::make_unique<HostedEngine>();
  engine->label = p.id;
  engine->path = p.program == SELF_PROGRAM ? selfPath : p.program;
  for (const auto& option : p.options)
    if (option.first == GO_LIMITS_OPTION)
      engine->goLimits = option.second;
    else
      engine->options.push_back(option);
  return engine;
}

// The game as PGN, its moves replayed from the start position into SAN.
std::string pgn_text(const LoggedGame& g) {
  PgnGame pgn;
  pgn.event = "Talvek calibration";
  pgn.date = pgnDateToday();
  pgn.round = std::to_string(g.game + 1);
  pgn.white = g.white;
  pgn.black = g.black;
  pgn.result = result_text(g.whiteScore);
  pgn.timeControl = g.clock;
  pgn.termination = g.reason;
  GameRecord game = new_game();
  std::istringstream moves(g.moves);
  for (std::string text; moves >> text;) {
    Move legal = NULL_MOVE;
    if (check_move(game.pos, text, legal) != MoveCheck::Legal) break;  // a hosted game holds legal moves only
    // The SAN has to be made before the move is played, because it is worked out from the position
    // the move starts in.
    pgn.san.push_back(moveToSan(game.pos, legal));
    play_move(game, legal);
  }
  return writePgn(pgn) + '\n';  // games in one file stand a blank line apart
}

// A game after book line `opening` (none when -1); the campaign reader checked its moves.
GameRecord opening_game(const Campaign& list, int opening) {
  GameRecord game = new_game();
  if (opening < 0) return game;
  for (const std::string& text : list.openings[opening]) {
    Move legal = NULL_MOVE;
    check_move(game.pos, text, legal);
    play_move(game, legal);
  }
  return game;
}

// Holds the engines by side of the pairing, not by colour. The same two serve all games of a job,
// and run_job assigns the colours anew for each game.
struct JobEngines {
  std::unique_ptr<HostedEngine> a, b;
};

// Both ids of the pairing must name participants of the list, since the lookups are dereferenced
// directly. JOB_DONE here means only that both engines are ready.
JobStatus start_engines(const Campaign& list, const Pairing& pairing, const std::string& selfPath,
                        int index, JobEngines& engines, std::ostream& out) {
  engines.a = engine_for(*find_participant(list, pairing.a), selfPath);
  engines.b = engine_for(*find_participant(list, pairing.b), selfPath);
  for (HostedEngine* engine : {engines.a.get(), engines.b.get()}) {
    // Checked before the launch so that a wrong path gets its own message instead of looking like
    // a failed handshake.
    if (access(engine->path.c_str(), X_OK) != 0) {
      out << "job " << index << ": cannot run " << engine->label << ": " << engine->path
          << " is not an executable file" << std::endl;
      return JOB_ENGINE_UNAVAILABLE;
    }
    // Whatever launch writes here is dropped; the line below reports the failure instead.
    std::ostringstream handshake;
    if (!launch(*engine, handshake)) {
      out << "job " << index << ": " << engine->label << " (" << engine->path
          << ") does not answer the UCI handshake" << std::endl;
      return JOB_ENGINE_UNAVAILABLE;
    }
  }
  return JOB_DONE;
}

}  // namespace

std::string job_log_path(const std::string& logDir, int index) {
  return numbered(logDir, index, "jsonl");
}

std::string job_pgn_path(const std::string& logDir, int index) {
  return numbered(logDir, index, "pgn");
}

// Stops at the first failure with a status that names it; games appended before that stay
// recorded, and a later call with the same index goes on from them. onGame runs after a game is in
// the log, on the calling thread.
JobStatus run_job(const Campaign& list, int index, const std::string& logDir,
                  const std::string& selfPath, std::ostream& out,
                  const std::function<void()>& onGame) {
  if (index < 0 || index >= int(list.jobs.size())) {
    out << "job " << index << ": no such job (the list has " << list.jobs.size() << ")"
        << std::endl;
    return JOB_BAD_INDEX;
  }
  const Job& job = list.jobs[index];
  const Pairing& pairing = job.pairing;
  const std::string logPath = job_log_path(logDir, index);
  std::string error;
  // Only this job's own file is consulted. On a first run it does not exist, which leaves a note
  // in error and an empty set.
  std::set<std::string> recorded;
  for (const LoggedGame& game : read_game_logs({logPath}, error).games)
    recorded.insert(game_key(game));

  // One record is reused for all games. The fields set here are the same for each of them, and a,
  // b and clock must be in place before the loop below builds keys from it.
  LoggedGame record;
  record.a = pairing.a;
  record.b = pairing.b;
  record.clock = clock_text(pairing.rules);
  record.revision = engine_revision();
  record.parameters = played_parameter_hashes(
      {find_participant(list, pairing.a), find_participant(list, pairing.b)});
  // With firstGame 8, four games and game 9 already logged, this becomes 8, 10, 11. Colours and
  // opening depend on the game number, so a resumed game gets the same ones it would have had
  // before.
  std::vector<int> todo;
  for (int game = job.firstGame; game < job.firstGame + job.games; ++game) {
    record.game = game;
    if (!recorded.count(game_key(record))) todo.push_back(game);
  }
  if (todo.empty()) {
    out << "job " << index << ": all " << job.games << " games already recorded" << std::endl;
    return JOB_DONE;
  }
  JobEngines engines;
  // This works because JOB_DONE is the zero status: any other value ends the job here.
  if (const JobStatus status = start_engines(list, pairing, selfPath, index, engines, out))
    return status;

  HostedGameRules rules = pairing.rules;
  // The ply limit comes from the campaign and replaces whatever the pairing's rules hold.
  rules.maxPlies = list.maxPlies;
  rules.adjudicateAtCap = true;
  for (int game : todo) {
    const bool aWhite = first_side_white(game);
    // Indexed by colour, White first. Side a has White in even games and Black in odd ones.
    HostedEngine* const sides[2] = {aWhite ? engines.a.get() : engines.b.get(),
                                    aWhite ? engines.b.get() : engines.a.get()};
    const int opening = opening_of_game(list, game);
    GameRecord played = opening_game(list, opening);
    const HostedGameEnd end = play_hosted_game(played, sides, rules);
    if (end.crashed) {
      out << "job " << index << ": game " << game << " aborted, " << end.crashed->label
          << " died or stopped answering (" << end.reason << "); the game is not recorded"
          << std::endl;
      return JOB_ENGINE_DIED;
    }
    record.game = game;
    record.white = sides[WHITE]->label;
    record.black = sides[BLACK]->label;
    record.opening = opening;
    // Maps White's result from -1, 0, 1 to 0, 0.5, 1. The divisor must stay a double, or a draw
    // would become 0.
    record.whiteScore = (end.whiteResult + 1) / 2.0;
    record.reason = end.reason;
    record.plies = int(played.moves.size());
    record.moves.clear();
    for (const std::string& move : played.moves) record.moves += (record.moves.empty() ? "" : " ") + move;
    record.levels.clear();
    for (const std::string& level : played.levels)
      record.levels += (record.levels.empty() ? "" : " ") + level;
    {
      // The block ends before onGame is called because the progress callback of run_all_jobs takes
      // the same non-recursive mutex; holding it longer would deadlock.
      std::lock_guard<std::mutex> hold(runLock);
      if (!append_log_line(logPath, game_json_line(record), error)) {
        out << "job " << index << ": " << error << std::endl;
        return JOB_LOG_UNWRITABLE;
      }
      // The JSON line goes first because it alone decides whether a game counts as played. A
      // failed PGN append does not fail the job.
      append_log_line(job_pgn_path(logDir, index), pgn_text(record), error);
    }
    out << "job " << index << ": game " << game << " " << record.white << " - " << record.black
        << " " << result_text(record.whiteScore) << " ("
        << end.reason << ", " << record.plies << " plies)" << std::endl;
    if (onGame) onGame();
  }
  for (HostedEngine* engine : {engines.a.get(), engines.b.get()}) {
    engine->process.send("quit");
    engine->process.stop();
  }
  return JOB_DONE;
}

// Returns 0 when no job failed and 1 otherwise. SIGINT and SIGTERM stay blocked in the calling
// thread after the return, and the detached thread keeps waiting for them.
int run_all_jobs(const Campaign& list, const std::string& logDir, int workers,
                 const std::string& selfPath, std::ostream& out) {
  int total = 0;
  for (const Job& job : list.jobs) total += job.games;
  std::string error;
  const int already = int(read_game_logs({logDir}, error).games.size());
  out << "campaign: " << list.jobs.size() << " jobs, " << total << " games, " << already
      << " already recorded, " << workers << (workers == 1 ? " worker" : " workers") << std::endl;

  std::atomic<int> playedNow{0}, nextJob{0}, failed{0};
  const int64_t startNs = nowNanoseconds();
  // The pace comes from this run's games only, as those recorded earlier took none of its time.
  // With 40 recorded before, 10 played in 600 seconds and 100 in total, 50 remain and the estimate
  // is 3000 seconds. The increment comes first, so played is at least 1 in the division; the max
  // keeps the estimate from going negative when the logs hold more games than the list.
  auto progress = [&] {
    const int played = ++playedNow;
    const int done = already + played;
    const int64_t elapsed = (nowNanoseconds() - startNs) / 1000000000;
    const int64_t left = int64_t(double(elapsed) / played * std::max(total - done, 0));
    std::lock_guard<std::mutex> hold(runLock);
    out << "progress: " << done << "/" << total << " games, elapsed " << duration_text(elapsed)
        << ", about " << duration_text(left) << " left" << std::endl;
  };
  auto worker = [&] {
    // The atomic increment hands each index to exactly one worker, and a worker ends when it draws
    // one past the list.
    for (int index; (index = nextJob++) < int(list.jobs.size());) {
      // Each job writes to its own stream, so the lines of parallel jobs do not mix; the text is
      // printed only when the job fails.
      std::ostringstream report;
      const JobStatus status = run_job(list, index, logDir, selfPath, report, progress);
      if (status != JOB_DONE) ++failed;
      if (status == JOB_DONE) continue;  // its game lines went by as progress
      std::lock_guard<std::mutex> hold(runLock);
      out << report.str() << std::flush;
    }
  };
  // Ctrl-C or a termination ends the run at once with a line that says where it stands: the
  // logs hold every finished game, and the games in progress are played again on resume.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Must come before any thread is started here, because threads inherit the mask. An unblocked
  // thread could take the signal, and its default action would end the process without the
  // message.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // The thread may outlive this call, so it shares nothing with it; it counts from the logs.
  std::thread([&out, logDir, total, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::string ignored;
    runLock.lock();  // held until the exit
    out << "interrupted: " << read_game_logs({logDir}, ignored).games.size() << "/" << total
        << " games recorded; run the same command again to resume" << std::endl;
    // Ends the process without running destructors or waiting for the workers, so the endl above
    // is what flushes the message. SIGINT, signal 2, gives exit status 130.
    _exit(128 + signal);
  }).detach();
  std::vector<std::thread> threads;
  // A count of zero or less still starts one worker.
  for (int i = 0; i < std::max(workers, 1); ++i) threads.emplace_back(worker);
  for (std::thread& thread : threads) thread.join();
  // Counted afresh from the logs, so the closing line shows what a resume would find there.
  const int recorded = int(read_game_logs({logDir}, error).games.size());
  out << "done: " << recorded << "/" << total << " games recorded";
  if (failed) out << ", " << failed << " jobs failed (run again to resume)";
  out << std::endl;
  return failed ? 1 : 0;
}

}  // namespace talvek::calibration

#pragma once
// Plays the jobs of a job list: one job, or all of them with local worker threads. Every
// finished game is appended to its job's log at once; games already in the log are skipped,
// so a stopped run resumes where it stopped.

#include <functional>
#include <ostream>
#include <string>

#include "calibration/campaign.h"

namespace talvek::calibration {

enum JobStatus {
  JOB_DONE = 0,
  JOB_BAD_INDEX = 2,
  JOB_ENGINE_UNAVAILABLE = 3,  // an engine cannot be started or does not answer
  JOB_ENGINE_DIED = 4,         // an engine died or hung in a game; that game is not recorded
  JOB_LOG_UNWRITABLE = 5,
};

std::string job_log_path(const std::string& logDir, int index);  // "<dir>/job-00012.jsonl"
std::string job_pgn_path(const std::string& logDir, int index);

// `selfPath` is the executable that SELF_PROGRAM stands for. `onGame` runs after each recorded
// game. Reports on `out`, one line per event.
JobStatus run_job(const Campaign& list, int index, const std::string& logDir,
                  const std::string& selfPath, std::ostream& out,
                  const std::function<void()>& onGame = {});

// All jobs with `workers` threads and a progress line per game; 0 when every job is done,
// 1 when some failed (each with its line). SIGINT and SIGTERM end the process at once with a
// line that counts the recorded games; `out` must outlive the process (standard output).
int run_all_jobs(const Campaign& list, const std::string& logDir, int workers,
                 const std::string& selfPath, std::ostream& out);

}  // namespace talvek::calibration

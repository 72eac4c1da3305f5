/*
 * Turns the arguments after --calibrate into one of four steps and hands the real work to the
 * campaign, job runner and fit code. The steps are linked through files: plan writes a job list,
 * job and run load that list and play it into a log folder, and fit loads the list again together
 * with the logs. Each step checks its arguments first and its input next, before it writes
 * anything, prints problems on the given stream and returns the process exit status.
 */
#include "calibration/calibrate_cli.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bots/data_dir.h"
#include "calibration/campaign.h"
#include "calibration/fit_report.h"
#include "calibration/game_log.h"
#include "calibration/job_runner.h"
#include "calibration/map_fit.h"

namespace talvek::calibration {

using namespace bots;

namespace {

const char* CALIBRATE_USAGE =
    "usage: talvek --calibrate plan <campaign> [jobList]\n"
    "         expand a campaign file into a job list (default <campaign>.jobs)\n"
    "       talvek --calibrate job <jobList> <index> [logDir]\n"
    "         play job <index> (0-based), appending each game to <logDir>/job-<index>.jsonl\n"
    "         and .pgn (default logDir <jobList>.logs); recorded games are skipped\n"
    "       talvek --calibrate run <jobList> [workers] [logDir]\n"
    "         play every job with that many local workers (default 1); resumable\n"
    "       talvek --calibrate fit <jobList> <log file or dir>... [--out <prefix>]\n"
    "                              [--write-calibration <file>] [--style <style>]\n"
    "         fit one rating per participant, anchors fixed (every ruler when the list\n"
    "         names no anchor); writes <prefix>.txt, .json and .svg (default prefix\n"
    "         <jobList>.fit); with --write-calibration also the label map (e.g.\n"
    "         data/calibration.txt) from the measured levels of one style (default normal)\n";

// Exit statuses, with 0 for success. A malformed command line gives 1; an unusable input file, a
// bad job index or a missing data folder gives 2.
constexpr int USAGE_ERROR = 1;
constexpr int INPUT_ERROR = 2;
constexpr int NOTHING_TO_FIT = 3;
constexpr int OUTPUT_ERROR = 4;

// The whole text must be one number in int range. "4x" and "-3" are refused, yet both have already
// overwritten value by then, so callers use it only on success.
bool read_count(const std::string& text, int& value) {
  const auto [rest, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  return problem == std::errc() && rest == text.data() + text.size() && value >= 0;
}

// Creates the file's folder when it is missing, as the run does for its log folder.
bool write_text(const std::string& path, const std::string& text, std::ostream& out) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ignored;  // a folder that cannot be made shows as the write's failure
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  // Testing the flush catches a failed open as well as a write error that buffering would
  // otherwise hold back until the file closes.
  if (file.flush()) return true;
  out << "cannot write " << path << std::endl;
  return false;
}

// Judges by the folder being there afterwards, since create_directories also returns false for one
// that already exists. A plain file of that name fails the test.
bool make_log_dir(const std::string& dir, std::ostream& out) {
  std::error_code code;
  std::filesystem::create_directories(dir, code);
  if (std::filesystem::is_directory(dir, code)) return true;
  out << "cannot create the log directory " << dir << std::endl;
  return false;
}

// An engine copied without its data folder plays every Elo label as the internal level of the
// same number: its games would measure another engine than the one installed. (A data folder
// without a label map, named by TALVEK_DATA, asks for exactly that and is accepted.)
bool dataFolderFound(const Campaign& list, std::ostream& out) {
  if (!bots::dataDirectory().empty()) return true;
  for (const Participant& participant : list.participants) {
    // Participants that play no Elo labels do not depend on the label map, so a list made up only
    // of them plays without a data folder.
    if (!plays_elo_labels(participant)) continue;
    out << "participant " << participant.id
        << " plays Elo labels, but this talvek finds no data folder (looked in "
        << bots::dataDirectoryCandidatesText() << "): its labels would play as internal levels"
        << std::endl;
    return false;
  }
  return true;
}

int plan(const std::vector<std::string>& args, std::ostream& out) {
  if (args.empty() || args.size() > 2) return out << CALIBRATE_USAGE, USAGE_ERROR;
  Campaign campaign;
  std::string error;
  if (!load_campaign(args[0], campaign, error)) return out << error << std::endl, INPUT_ERROR;
  // A list written by plan loads without error but holds job lines instead of pairings, so
  // planning it again ends here.
  if (campaign.pairings.empty()) return out << args[0] << ": no pairing" << std::endl, INPUT_ERROR;
  const std::vector<Job> jobs = plan_jobs(campaign);
  const std::string listPath = args.size() > 1 ? args[1] : args[0] + ".jobs";
  if (!write_text(listPath, job_list_text(campaign, jobs), out)) return OUTPUT_ERROR;
  int games = 0;
  for (const Job& job : jobs) games += job.games;
  out << "wrote " << listPath << ": " << jobs.size() << " jobs, " << games << " games" << std::endl;
  return 0;
}

int job(const std::vector<std::string>& args, std::ostream& out) {
  int index = 0;
  if (args.size() < 2 || args.size() > 3) return out << CALIBRATE_USAGE, USAGE_ERROR;
  Campaign list;
  std::string error;
  if (!load_campaign(args[0], list, error)) return out << error << std::endl, INPUT_ERROR;
  if (!read_count(args[1], index) || index >= int(list.jobs.size())) {
    out << args[0] << ": no job '" << args[1] << "' (the list has " << list.jobs.size()
        << " jobs, numbered from 0)" << std::endl;
    return INPUT_ERROR;
  }
  // Comes before the log folder is made, so a refused job leaves nothing on disk.
  if (!dataFolderFound(list, out)) return INPUT_ERROR;
  const std::string logDir = args.size() > 2 ? args[2] : args[0] + ".logs";
  if (!make_log_dir(logDir, out)) return OUTPUT_ERROR;
  return run_job(list, index, logDir, runningExecutablePath(""), out);
}

// Without a worker argument the default of 1 stands. read_count lets 0 through, so the separate
// test for less than 1 turns it away.
int run(const std::vector<std::string>& args, std::ostream& out) {
  int workers = 1;
  if (args.empty() || args.size() > 3 || (args.size() > 1 && !read_count(args[1], workers)) ||
      workers < 1)
    return out << CALIBRATE_USAGE, USAGE_ERROR;
  Campaign list;
  std::string error;
  if (!load_campaign(args[0], list, error)) return out << error << std::endl, INPUT_ERROR;
  if (!dataFolderFound(list, out)) return INPUT_ERROR;
  // The same default folder as in job, so games played by either command land together and the
  // later one can skip those already recorded.
  const std::string logDir = args.size() > 2 ? args[2] : args[0] + ".logs";
  if (!make_log_dir(logDir, out)) return OUTPUT_ERROR;
  return run_all_jobs(list, logDir, workers, runningExecutablePath(""), out);
}

int fit(const std::vector<std::string>& args, std::ostream& out) {
  std::vector<std::string> logs;
  std::string prefix, calibrationPath, style = "normal";
  for (size_t i = 1; i < args.size(); ++i) {
    // An option in last place has no value to take, so it falls through to the "--" test and
    // prints the usage, as an unknown option does.
    if (args[i] == "--out" && i + 1 < args.size()) prefix = args[++i];
    else if (args[i] == "--write-calibration" && i + 1 < args.size()) calibrationPath = args[++i];
    else if (args[i] == "--style" && i + 1 < args.size()) style = args[++i];
    else if (args[i].starts_with("--")) return out << CALIBRATE_USAGE, USAGE_ERROR;
    else logs.push_back(args[i]);
  }
  if (args.empty() || logs.empty()) return out << CALIBRATE_USAGE, USAGE_ERROR;
  if (prefix.empty()) prefix = args[0] + ".fit";
  Campaign list;
  std::string error;
  if (!load_campaign(args[0], list, error)) return out << error << std::endl, INPUT_ERROR;
  const LogContents contents = read_game_logs(logs, error);
  // Problems met while reading the logs are shown but do not stop the fit, which goes on with the
  // contents that were read.
  out << error;
  CampaignFit result;
  if (!fit_campaign(list, contents, result, error)) return out << error << std::endl, NOTHING_TO_FIT;
  const std::string report = fit_text_report(result);
  out << report;
  if (!write_text(prefix + ".txt", report, out) || !write_text(prefix + ".json", fit_json(result), out) ||
      !write_text(prefix + ".svg", fit_svg(result), out))
    return OUTPUT_ERROR;
  out << "wrote " << prefix << ".txt, .json, .svg" << std::endl;
  if (calibrationPath.empty()) return 0;
  LabelMap map;
  // The reports are already on disk here, so a fit that yields no map still leaves them behind.
  if (!calibration_from_fit(list, args[0], result, style, map, error))
    return out << error << std::endl, NOTHING_TO_FIT;
  if (!writeLabelMap(calibrationPath, map, error)) return out << error << std::endl, OUTPUT_ERROR;
  out << "wrote " << calibrationPath << ": " << map.points.size() << " rows" << std::endl;
  return 0;
}

}  // namespace

// Usage that was asked for counts as success, while a missing or unknown command prints the same
// text and returns 1. Null arguments become empty strings, since a std::string cannot be built
// from null.
int run_calibrate_option(int argc, char** argv, std::ostream& out) {
  const std::string command = argc > 2 && argv[2] ? argv[2] : "";
  std::vector<std::string> args;
  for (int i = 3; i < argc; ++i) args.push_back(argv[i] ? argv[i] : "");
  if (command == "plan") return plan(args, out);
  if (command == "job") return job(args, out);
  if (command == "run") return run(args, out);
  if (command == "fit") return fit(args, out);
  out << CALIBRATE_USAGE;
  if (command == "--help" || command == "-h") return 0;
  return USAGE_ERROR;
}

}  // namespace talvek::calibration

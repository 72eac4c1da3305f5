#pragma once
// The game log of the calibration: one JSON line per finished game, appended to a per-job
// file. A line that does not parse (a torn last line after a kill) is never counted.

#include <string>
#include <vector>

namespace talvek::calibration {

struct LoggedGame {
  std::string white, black;
  std::string a, b;      // the pairing's two sides, in its order
  std::string clock;     // "seconds+increment"
  int game = 0;          // number within the pairing
  int opening = -1;      // book line, -1 = none
  double whiteScore = 0;  // 1, 0.5 or 0
  std::string reason;
  int plies = 0;
  std::string moves;     // UCI texts from the start position, space-separated
  // Adaptive's level before each of its moves, "<ply>:<label>:<estimate or none>:<balance>",
  // space-separated; logged only when not empty.
  std::string levels;
  // The engine that ran the game: its revision and its parameter files' hashes
  // (build_record.h); empty in logs written before they were recorded.
  std::string revision;
  std::string parameters;
};

// "1-0", "1/2-1/2" or "0-1".
const char* result_text(double whiteScore);

// The key that names one game of a campaign: its pairing, clock and number.
std::string game_key(const LoggedGame& game);

std::string game_json_line(const LoggedGame& game);  // ends with a line feed
bool parse_game_json_line(const std::string& line, LoggedGame& game);

struct LogContents {
  std::vector<LoggedGame> games;  // in file order, duplicates (same key) dropped
  int unreadableLines = 0;
  // Games under the key of a different game already read (a follow-up pairing that did not
  // start at the next game number); only the first is counted.
  int conflictingGames = 0;
};
// Reads log files, or every *.jsonl file in a directory, in name order; a missing path leaves
// a note in `error` and is otherwise skipped.
LogContents read_game_logs(const std::vector<std::string>& paths, std::string& error);

// Appends the line with one write. A file whose last line is torn gets a line feed first, so
// the torn piece stays a line of its own. False with `error` when the file cannot be written.
bool append_log_line(const std::string& path, const std::string& line, std::string& error);

}  // namespace talvek::calibration

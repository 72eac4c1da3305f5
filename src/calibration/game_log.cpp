/*
 * Turns finished games into JSON lines, appends them to log files and reads them back. A game goes
 * out through game_json_line and append_log_line; it returns through read_game_logs, which cuts
 * each file at its line feeds, parses the pieces strictly and keeps the first game under each key.
 * The same key lets a caller tell which games are already recorded, so the files double as the
 * state a run resumes from. Writer and parser must agree on the member names and on the three
 * result texts.
 */
#include "calibration/game_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

namespace talvek::calibration {

namespace {

using Json = nlohmann::ordered_json;  // members in the order they are written

bool text_member(const Json& line, const char* key, std::string& value) {
  const auto it = line.find(key);
  if (it == line.end() || !it->is_string()) return false;
  value = it->get<std::string>();
  return true;
}

// Refuses a number outside the int range instead of narrowing it: 3000000000 returns false and
// leaves value as it was. A float such as 1.5 is refused too.
bool int_member(const Json& line, const char* key, int& value) {
  const auto it = line.find(key);
  if (it == line.end() || !it->is_number_integer()) return false;
  const int64_t number = it->get<int64_t>();
  if (number < INT32_MIN || number > INT32_MAX) return false;
  value = int(number);
  return true;
}

// A path to a regular file is taken whatever its extension; the .jsonl filter applies only inside
// a directory, which keeps the PGN files beside the logs out.
std::vector<std::string> log_files(const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code code;
  if (fs::is_regular_file(path, code)) return {path};
  if (!fs::is_directory(path, code)) {
    error += "no such log file or directory: " + path + "\n";
    return {};
  }
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(path, code))
    if (entry.is_regular_file() && entry.path().extension() == ".jsonl")
      files.push_back(entry.path().string());
  // Directory iteration has no set order. Sorting makes it repeatable which of two games under one
  // key counts as the first.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

const char* result_text(double whiteScore) {
  return whiteScore == 1 ? "1-0" : whiteScore == 0 ? "0-1" : "1/2-1/2";
}

// The sides stand in the pairing's order, not by colour, so game 3 of x against y at 60+1 is "x y
// 60+1 3" whoever has White. Moves and result are left out, which is how two different games can
// meet under one key.
std::string game_key(const LoggedGame& game) {
  return game.a + ' ' + game.b + ' ' + game.clock + ' ' + std::to_string(game.game);
}

// The dump has no indentation and escapes line feeds inside strings, so a game always fills
// exactly one line, as the reader needs.
std::string game_json_line(const LoggedGame& g) {
  Json line = {{"white", g.white}, {"black", g.black}, {"a", g.a},
                     {"b", g.b},         {"clock", g.clock}, {"game", g.game},
                     {"opening", g.opening}, {"result", result_text(g.whiteScore)},
                     {"reason", g.reason}, {"plies", g.plies}, {"moves", g.moves}};
  if (!g.levels.empty()) line["levels"] = g.levels;
  if (!g.revision.empty()) line["revision"] = g.revision;
  if (!g.parameters.empty()) line["parameters"] = g.parameters;
  // Bytes that are not UTF-8 (from an engine's name, say) become U+FFFD instead of an error.
  return line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// On false, g may be partly filled, so a caller must not use it.
bool parse_game_json_line(const std::string& text, LoggedGame& g) {
  // With exceptions off, malformed text yields a discarded value that is not an object, so the
  // first test below rejects it.
  const Json line = Json::parse(text, nullptr, false);
  std::string result;
  if (!line.is_object() || !text_member(line, "white", g.white) ||
      !text_member(line, "black", g.black) || !text_member(line, "a", g.a) ||
      !text_member(line, "b", g.b) || !text_member(line, "clock", g.clock) ||
      !int_member(line, "game", g.game) || !int_member(line, "opening", g.opening) ||
      !text_member(line, "result", result) || !text_member(line, "reason", g.reason) ||
      !int_member(line, "plies", g.plies) || !text_member(line, "moves", g.moves))
    return false;
  // The optional members are cleared first, or a reused g would keep the values of an earlier
  // line.
  g.levels.clear();
  if (line.contains("levels") && !text_member(line, "levels", g.levels)) return false;
  g.revision.clear();
  g.parameters.clear();
  if (line.contains("revision") && !text_member(line, "revision", g.revision)) return false;
  if (line.contains("parameters") && !text_member(line, "parameters", g.parameters)) return false;
  if (result == "1-0") g.whiteScore = 1;
  else if (result == "0-1") g.whiteScore = 0;
  else if (result == "1/2-1/2") g.whiteScore = 0.5;
  else return false;
  // Each game is between the pairing's two sides.
  return (g.white == g.a && g.black == g.b) || (g.white == g.b && g.black == g.a);
}

LogContents read_game_logs(const std::vector<std::string>& paths, std::string& error) {
  LogContents contents;
  std::map<std::string, std::string> seen;  // game key -> the game as first recorded
  for (const std::string& path : paths) {
    for (const std::string& file : log_files(path, error)) {
      std::ifstream in(file, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      size_t start = 0;
      while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // A line without its line feed was cut short while being written.
        if (end == std::string::npos) {
          ++contents.unreadableLines;
          break;
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        LoggedGame game;
        if (!parse_game_json_line(line, game)) {
          ++contents.unreadableLines;
          continue;
        }
        // Comparing the rewritten game rather than the raw line ignores spacing and member order.
        // An identical copy is dropped silently; a differing one counts as a conflict.
        const std::string record = game_json_line(game);
        const auto [first, isNew] = seen.emplace(game_key(game), record);
        if (isNew) contents.games.push_back(game);
        else if (first->second != record) ++contents.conflictingGames;
      }
    }
  }
  return contents;
}

bool append_log_line(const std::string& path, const std::string& line, std::string& error) {
  // Read access is needed for the pread of the last byte; O_APPEND puts the write at the end of
  // the file.
  const int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  const off_t size = lseek(fd, 0, SEEK_END);
  char last = '\n';
  // An empty file skips the read and counts as whole.
  const bool torn = size > 0 && pread(fd, &last, 1, size - 1) == 1 && last != '\n';
  const std::string data = (torn ? "\n" : "") + line;
  const ssize_t written = write(fd, data.data(), data.size());
  // A short write counts as failure, and the fsync means a true result is given only once the
  // system reports the data flushed.
  const bool ok = written == ssize_t(data.size()) && fsync(fd) == 0;
  close(fd);
  if (!ok) error = "cannot write " + path + ": " + std::strerror(errno);
  return ok;
}

}  // namespace talvek::calibration

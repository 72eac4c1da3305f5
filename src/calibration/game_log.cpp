#include "calibration/game_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace talvek::calibration {

namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) continue;  // never in ids, moves or reasons
    out += c;
  }
  return out + '"';
}

// A flat JSON object of string and number members, the only kind this log writes.
bool parse_flat_object(const std::string& line, std::map<std::string, std::string>& members) {
  size_t i = 0;
  auto skip = [&] { while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i; };
  auto string_at = [&](std::string& out) {
    if (i >= line.size() || line[i] != '"') return false;
    for (++i; i < line.size(); ++i) {
      if (line[i] == '"') return ++i, true;
      if (line[i] == '\\' && ++i == line.size()) return false;
      out += line[i];
    }
    return false;
  };
  skip();
  if (i >= line.size() || line[i++] != '{') return false;
  for (;;) {
    skip();
    std::string key, value;
    if (!string_at(key)) return false;
    skip();
    if (i >= line.size() || line[i++] != ':') return false;
    skip();
    if (i < line.size() && line[i] == '"') {
      if (!string_at(value)) return false;
    } else {
      const size_t start = i;
      while (i < line.size() && (std::isdigit(static_cast<unsigned char>(line[i])) ||
                                 line[i] == '-' || line[i] == '.'))
        ++i;
      if (i == start) return false;
      value = line.substr(start, i - start);
    }
    members[key] = value;
    skip();
    if (i < line.size() && line[i] == ',') { ++i; continue; }
    if (i < line.size() && line[i] == '}') { ++i; break; }
    return false;
  }
  skip();
  return i == line.size();
}

bool number_of(const std::map<std::string, std::string>& m, const char* key, int& value) {
  const auto it = m.find(key);
  if (it == m.end()) return false;
  const std::string& s = it->second;
  const auto [rest, problem] = std::from_chars(s.data(), s.data() + s.size(), value);
  return problem == std::errc() && rest == s.data() + s.size();
}

bool text_of(const std::map<std::string, std::string>& m, const char* key, std::string& value) {
  const auto it = m.find(key);
  if (it == m.end()) return false;
  value = it->second;
  return true;
}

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
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

const char* result_text(double whiteScore) {
  return whiteScore == 1 ? "1-0" : whiteScore == 0 ? "0-1" : "1/2-1/2";
}

std::string game_key(const LoggedGame& game) {
  return game.a + ' ' + game.b + ' ' + game.clock + ' ' + std::to_string(game.game);
}

std::string game_json_line(const LoggedGame& g) {
  std::ostringstream out;
  out << "{\"white\":" << quoted(g.white) << ",\"black\":" << quoted(g.black)
      << ",\"a\":" << quoted(g.a) << ",\"b\":" << quoted(g.b) << ",\"clock\":" << quoted(g.clock)
      << ",\"game\":" << g.game << ",\"opening\":" << g.opening << ",\"result\":\"" << result_text(g.whiteScore)
      << "\",\"reason\":" << quoted(g.reason) << ",\"plies\":" << g.plies
      << ",\"moves\":" << quoted(g.moves) << "}\n";
  return out.str();
}

bool parse_game_json_line(const std::string& line, LoggedGame& g) {
  std::map<std::string, std::string> m;
  std::string result;
  if (!parse_flat_object(line, m) || !text_of(m, "white", g.white) ||
      !text_of(m, "black", g.black) || !text_of(m, "a", g.a) || !text_of(m, "b", g.b) ||
      !text_of(m, "clock", g.clock) || !number_of(m, "game", g.game) ||
      !number_of(m, "opening", g.opening) || !text_of(m, "result", result) ||
      !text_of(m, "reason", g.reason) || !number_of(m, "plies", g.plies) ||
      !text_of(m, "moves", g.moves))
    return false;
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
  const int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  const off_t size = lseek(fd, 0, SEEK_END);
  char last = '\n';
  const bool torn = size > 0 && pread(fd, &last, 1, size - 1) == 1 && last != '\n';
  const std::string data = (torn ? "\n" : "") + line;
  const ssize_t written = write(fd, data.data(), data.size());
  const bool ok = written == ssize_t(data.size()) && fsync(fd) == 0;
  close(fd);
  if (!ok) error = "cannot write " + path + ": " + std::strerror(errno);
  return ok;
}

}  // namespace talvek::calibration

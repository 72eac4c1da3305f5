/*
 * Moves evaluation weights between text files and the registry. Loading cuts comments off each
 * line, skips blank and bracketed lines, looks the name up and stores the number through
 * set_weight, which clamps it and rebuilds the tables at once. The listing puts range and default
 * behind a '#', so the loader drops them again and a saved file can be read back.
 */
#include "eval/weights_file.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "eval/weights.h"

namespace talvek::eval {

namespace {

std::string trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Read like the C library's decimal conversion: blanks, a sign, digits; no digits read 0.
int readNumber(const std::string& text) {
  // Text after the digits is ignored, so "12abc" reads 12. The clamp matters where long is wider
  // than int.
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return int(std::clamp<long>(value, INT_MIN, INT_MAX));
}

}  // namespace

bool loadWeightsFile(const std::string& path, std::string& message) {
  message.clear();
  // A directory or a device (/dev/zero would be read forever) is no weights file.
  std::error_code ignored;
  std::ifstream in;
  // With an error code this test answers false for a missing path instead of throwing, so the
  // stream stays closed and the check below covers both cases.
  if (std::filesystem::is_regular_file(path, ignored)) in.open(path);
  if (!in.is_open()) {
    message = "cannot open '" + path + "'";
    return false;
  }
  int applied = 0, lineNumber = 0;
  std::vector<std::string> unknown;
  std::string line;
  while (std::getline(in, line)) {
    ++lineNumber;
    // Without a comment mark the search gives npos and substr keeps the whole line.
    line = trim(line.substr(0, line.find_first_of("#;")));
    if (line.empty() || line[0] == '[') continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      message = "line " + std::to_string(lineNumber) + ": expected 'name = value'";
      return false;
    }
    const std::string name = trim(line.substr(0, equals));
    const int index = weight_index(name);
    if (index < 0) {
      unknown.push_back(name);
      continue;
    }
    set_weight(index, readNumber(trim(line.substr(equals + 1))));
    ++applied;
  }
  // The loop ends both at the end of the file and on a read error; bad() tells them apart.
  if (in.bad()) {
    message = "cannot read '" + path + "'";
    return false;
  }
  if (!unknown.empty()) {
    message = "applied " + std::to_string(applied) + " weights, ignored unknown:";
    for (const std::string& name : unknown) message += " " + name;
  }
  return true;
}

std::string weightsText() {
  std::ostringstream text;
  for (int i = 0; i < weight_count(); ++i) {
    const WeightRow& row = weight_row(i);
    text << row.name << " = " << weight_current(i) << "   # " << row.minimum << ".."
         << row.maximum << ", default " << row.defaultValue << '\n';
  }
  return text.str();
}

bool saveWeightsFile(const std::string& path, std::string& error) {
  std::ofstream out(path, std::ios::trunc);
  if (out) out << "# Talvek weights file - generated " << weight_count() << " parameters\n"
               << weightsText();
  // Closing flushes the buffer, so a write that fails only now still shows in the stream state.
  out.close();
  if (!out) {
    error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

}  // namespace talvek::eval

#include "calibration/build_record.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "bots/data_dir.h"
#include "talvek_revision.h"

namespace talvek::calibration {

namespace {

// The files that change how the engine plays or reads a player, and where the engine takes
// each from: the label map only from the data directory itself, the rest from the first
// folder that has it.
struct ParameterFile {
  const char* name;
  bool directoryOnly;
};
constexpr ParameterFile PARAMETER_FILES[] = {{"adaptive.txt", false},
                                             {"bots.txt", false},
                                             {"calibration.txt", true},
                                             {"tracker_calibration.txt", false},
                                             {"weights_default.txt", false}};

}  // namespace

std::string engine_revision() { return TALVEK_REVISION; }

std::string fnv1a_hex(const std::string& bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

namespace {

// "none" for a file that cannot be read.
std::string fileHash(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (path.empty() || !in) return "none";
  return fnv1a_hex(std::string(std::istreambuf_iterator<char>(in), {}));
}

}  // namespace

std::string parameter_file_hashes() {
  std::string all;
  for (const ParameterFile& file : PARAMETER_FILES) {
    const std::string path =
        file.directoryOnly ? bots::dataDirectoryFile(file.name) : bots::findDataFile(file.name);
    if (!all.empty()) all += ' ';
    all.append(file.name).append(1, ':').append(fileHash(path));
  }
  return all;
}

std::string played_parameter_hashes(const std::vector<const Participant*>& players) {
  std::string all = parameter_file_hashes();
  for (const Participant* player : players)
    for (const auto& [name, value] : player->options)
      if (name == "AdaptiveFile") all.append(1, ' ').append(value).append(1, ':').append(fileHash(value));
  return all;
}

}  // namespace talvek::calibration

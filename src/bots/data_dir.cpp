/*
 * Finds the data files and holds two process-wide values: the program's directory and the path of
 * the current weights file. The program's directory should be set before any lookup, since it
 * starts as "." and would otherwise point at the working directory. Each lookup builds the
 * candidate list afresh, so it follows the latest directory and environment, and answers with an
 * empty string when nothing fits.
 */
#include "bots/data_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace talvek::bots {

namespace fs = std::filesystem;

namespace {
std::string exeDirectory = ".";
std::string weightsFilePath;

std::string environmentDataDirectory() {
  const char* value = std::getenv("TALVEK_DATA");
  return value ? value : "";
}

// An install puts the executable in <prefix>/bin (or games) and the data in <prefix>/share.
std::string installedDataDirectory() {
  const fs::path base = exeDirectory.empty() ? "/" : exeDirectory;  // "/talvek" leaves ""
  // A program in /opt/bin gives /opt/share/talvek. The ".." is folded in the text alone, without
  // consulting the disk.
  return (base / ".." / "share" / "talvek").lexically_normal().string();
}

// A directory or a device named like a data file is no data file.
bool readableFile(const std::string& path) {
  // With an error code, a missing or unreachable path counts as no file instead of throwing.
  std::error_code ignored;
  return fs::is_regular_file(path, ignored) && std::ifstream(path).is_open();
}
}  // namespace

std::string runningExecutablePath(const std::string& programPath) {
  std::error_code error;
  // On a system without /proc this sets the error code, and the caller's path is used.
  const fs::path real = fs::read_symlink("/proc/self/exe", error);
  return error || real.empty() ? programPath : real.string();
}

void setExecutableDirectory(const std::string& programPath) {
  const size_t separator = programPath.find_last_of("/\\");
  exeDirectory = separator == std::string::npos ? "." : programPath.substr(0, separator);
}

void setRunningExecutableDirectory(int argc, char** argv) {
  setExecutableDirectory(runningExecutablePath(argc >= 1 && argv[0] ? argv[0] : ""));
}

const std::string& executableDirectory() { return exeDirectory; }

std::vector<std::string> dataDirectoryCandidates() {
  std::vector<std::string> directories;
  const std::string fromEnvironment = environmentDataDirectory();
  if (!fromEnvironment.empty()) directories.push_back(fromEnvironment);
  directories.push_back(exeDirectory + "/data");
  directories.push_back(installedDataDirectory());
  directories.push_back("data");
  return directories;
}

std::string dataDirectoryCandidatesText() {
  std::string text;
  for (const std::string& directory : dataDirectoryCandidates())
    text += (text.empty() ? "" : ", ") + directory;
  return text;
}

std::string dataDirectory() {
  std::error_code ignored;
  for (const std::string& directory : dataDirectoryCandidates())
    if (fs::is_directory(directory, ignored)) return directory;
  return {};
}

std::string findDataFile(const std::string& name) {
  std::vector<std::string> candidates;
  for (const std::string& directory : dataDirectoryCandidates()) {
    candidates.push_back(directory + "/" + name);
    // A tree copied from Windows may keep the separators in its file names.
    if (directory == exeDirectory + "/data") candidates.push_back(exeDirectory + "\\data\\" + name);
  }
  // The bare name comes last, so a file in a data directory wins over one of the same name in the
  // working directory.
  candidates.push_back(name);
  for (const std::string& path : candidates)
    if (readableFile(path)) return path;
  return {};
}

// Unlike findDataFile, this stays with the first directory that exists: a file missing there is
// not sought in later ones, so files of two directories never mix.
std::string dataDirectoryFile(const std::string& name) {
  const std::string directory = dataDirectory();
  if (directory.empty()) return {};
  const std::string path = directory + "/" + name;
  return readableFile(path) ? path : std::string();
}

const std::string& currentWeightsFile() { return weightsFilePath; }

void setCurrentWeightsFile(const std::string& path) { weightsFilePath = path; }

}  // namespace talvek::bots

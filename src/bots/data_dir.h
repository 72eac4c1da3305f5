#pragma once
// Where the data files are: beside the executable, an install's share/talvek, or
// $TALVEK_DATA.

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace talvek::bots {

// The running program's real path (symbolic links resolved), read from /proc/self/exe, so a
// GUI that starts the engine by name from PATH is served like one that gives the full path.
// Falls back to the program path it was started with when the system does not tell.
std::string runningExecutablePath(const std::string& programPath);

// Remembers the directory part of the program path; "." when it has none.
void setExecutableDirectory(const std::string& programPath);
// The running program's directory, from runningExecutablePath of argv[0] (none when absent).
void setRunningExecutableDirectory(int argc, char** argv);
const std::string& executableDirectory();

// The directories searched for data files, in order: $TALVEK_DATA (when set and not empty),
// <exe dir>/data (a build tree), <exe dir>/../share/talvek (an install), data (the working
// directory).
std::vector<std::string> dataDirectoryCandidates();
// The candidates joined by ", ", for messages.
std::string dataDirectoryCandidatesText();
// The first of those that exists as a directory; empty when none does.
std::string dataDirectory();

// The first regular, readable file named `name` in $TALVEK_DATA, <exe dir>/data,
// <exe dir>\data\, <exe dir>/../share/talvek, data, then the working directory itself.
// Empty when none can be opened.
std::string findDataFile(const std::string& name);

// The file `name` in dataDirectory() when it is a regular, readable file; empty otherwise.
// For files that only mean something together with the rest of that directory.
std::string dataDirectoryFile(const std::string& name);

// Parses the file at `path` with `parse(stream, value, error)`. On an error it reports one line,
// "info string <what> error: <path> <error> (<fallback>)", and leaves `value` as it was, so the
// caller's built-in default stays in force.
template <class Value, class Parse>
bool loadDataFile(const std::string& path, Parse parse, Value& value, std::ostream& out,
                  const char* what, const char* fallback) {
  std::ifstream in(path);
  std::string error;
  Value loaded;
  if (!parse(in, loaded, error)) {
    out << "info string " << what << " error: " << path << ' ' << error << " (" << fallback << ")"
        << std::endl;
    return false;
  }
  value = std::move(loaded);
  return true;
}

// The weights file loaded last with success; empty before the first.
const std::string& currentWeightsFile();
void setCurrentWeightsFile(const std::string& path);

}  // namespace talvek::bots

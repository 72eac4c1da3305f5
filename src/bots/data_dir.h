#pragma once
// The data directory beside the executable, and what is loaded from it at start-up.

#include <string>

// Remembers the directory part of the program path (argv[0]); "." when it has none.
void setExecutableDirectory(const std::string& programPath);
const std::string& executableDirectory();

// The first readable of: <exe dir>/data/<name>, <exe dir>\data\<name>, data/<name>, <name>.
// Empty when none can be opened.
std::string findDataFile(const std::string& name);

// The weights file loaded last with success; empty before the first.
const std::string& currentWeightsFile();
void setCurrentWeightsFile(const std::string& path);

// Loads weights_default.txt, the bot catalog bots.txt and the calibration map when found;
// silent when missing.
void loadStartupData();

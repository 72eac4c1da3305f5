#pragma once
// The fixed start-up steps shared by the executable and tests: the global tables, then the
// option table and what is loaded from the data files.

#include <string>

namespace talvek::uci {

void initGlobalTables();

// Loads weights_default.txt, the bot catalog bots.txt and the calibration map when found.
// Only a broken calibration map prints, its one line (see loadLabelMap); whatever else
// could not be loaded is kept for startupDataProblem.
void loadStartupData();
// One line saying which data files the last loadStartupData could not load and where it
// looked; empty when everything loaded.
const std::string& startupDataProblem();

// Start-up loading before the information options and the UCI loop: the program's directory,
// the option table, the start position and the data files.
void startupLoading(int argc, char** argv);

}  // namespace talvek::uci

#pragma once
// Command-line options of the executable.

// Handles an information option in argv[1]; true when it did (the process then exits 0).
bool runInfoOption(int argc, char** argv);
// Start-up loading before the information options and the UCI loop.
void startupLoading(int argc, char** argv);

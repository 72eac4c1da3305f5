#pragma once
// Command-line options of the executable.

// Runs the tool named by argv[1] and returns its exit status; -1 when argv[1] names no tool.
int runToolOption(int argc, char** argv);
// Handles an information option in argv[1]; true when it did (the process then exits 0).
bool runInfoOption(int argc, char** argv);

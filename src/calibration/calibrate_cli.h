#pragma once
// "--calibrate plan|job|run|fit …": the command line of the calibration tool.

#include <ostream>

namespace talvek::calibration {

// argv[1] is "--calibrate"; returns the process exit status.
int run_calibrate_option(int argc, char** argv, std::ostream& out);

}  // namespace talvek::calibration

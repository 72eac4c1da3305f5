#pragma once
// "--tracker-replay <games.jsonl> [depth]": the moves of logged games rated one by one with the
// searches of the live tracker, limited by depth so that a rerun writes the same values. The
// default depth is the tracker's own cap, which the live phase reaches within its usual budget. The
// output is the data set the whole-game estimate is fitted from (tools/tracker/fit_tracker.py).

#include <istream>
#include <ostream>

#include "adaptive/tracker_phase.h"

namespace talvek::calibration {

// Reads game log lines (as the calibration writes them, optionally with "book": the number of
// opening plies that were not the players' choice) and writes, per rated move, one line
//   <game> <mover> <side w|b> <ply> <best> <played> <value>
// game = "g" + the line's number, ply 1-based, scores in centipawns from the mover's view.
// Lines that are not games, and games with an illegal move, are named in a "# skipped" line.
void replay_games(std::istream& games, int depth, std::ostream& out);

// argv[1] is "--tracker-replay"; returns the exit status (2 for a usage error).
int run_tracker_replay(int argc, char** argv, std::ostream& out);

}  // namespace talvek::calibration

#pragma once
// A finished or running game as PGN text.

#include <string>
#include <vector>

namespace talvek::core {

struct PgnGame {
  std::string event = "Talvek play page";
  std::string site = "localhost";
  std::string date;  // "YYYY.MM.DD"
  std::string round = "-";
  std::string white, black;
  std::string result;       // "1-0", "0-1", "1/2-1/2"; empty for a game without a result
  std::string timeControl;  // PGN form: "300+3", or "-" for none
  std::string startFen;     // empty for the standard start position
  int firstMoveNumber = 1;
  bool blackMovesFirst = false;
  std::vector<std::string> san;
  std::string termination;     // why the game ended, when it did
  std::string playerEstimate;  // the player's final performance estimate, when known
};

// Tag values with quotes and backslashes escaped; moves wrapped below 80 columns.
std::string writePgn(const PgnGame& game);
// Today's date in PGN form, in UTC.
std::string pgnDateToday();

}  // namespace talvek::core

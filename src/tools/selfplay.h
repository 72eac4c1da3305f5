#pragma once
// One game between two bots of the catalog in this process: before every move the engine
// takes on the style and Elo limits of the bot to move and searches to a fixed depth.

#include <ostream>
#include <string>

namespace talvek::tools {

// Plays a (White) against b (Black) for at most `moves` plies, printing the game to `out` and,
// when logPath is not empty, writing the same report there. Returns 0 after a game and 2 when
// a bot id names no style.
int self_play(const std::string& a, const std::string& b, int moves, int depth,
              const std::string& logPath, std::ostream& out);

}  // namespace talvek::tools

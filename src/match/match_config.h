#pragma once
// What one "--match" run plays: the opponent, our bot, and the ladder's Elo and time axes.

#include <string>

namespace talvek::match {

struct MatchConfig {
  std::string opponentPath;
  std::string botId = "v2800-ausgeglichen";
  int startElo = 2300;
  int step = 50;
  int maxElo = 2800;
  int gamesPerLevel = 4;
  int ourMs = 1000;       // our move time
  int opponentMs = 0;     // the opponent's move time; 0 = not fixed, it follows the ladder
  int maxPlies = 220;     // plies after the opening before material adjudication
  std::string logDir = "reports";
  int maxLevels = 12;
  bool up = false;        // a purely ascending ladder
  std::string weightsFile;  // loaded over the bot's style when not empty
  int ourThreads = 0;     // 0 = automatic
  bool chess960 = false;  // games from the Chess960 start positions instead of the opening lines
};

}  // namespace talvek::match

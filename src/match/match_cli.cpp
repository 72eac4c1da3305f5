/*
 * Turns the "--match" command line into a MatchConfig and hands it to the ladder. Arguments are
 * positional, so giving a later one means giving those before it, while trailing ones may be left
 * off and keep the defaults from MatchConfig. Parsing fails only for a missing opponent; the usage
 * text is then printed and nothing is played.
 */
#include "match/match_cli.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "match/match_ladder.h"

namespace talvek::match {

namespace {

// Printed as is: the doubled percent signs are part of the text.
const char* MATCH_USAGE =
    "usage: talvek --match <opponent.exe> [startElo] [step] [games/level] [ms/move] [maxElo] "
    "[ourBot] [logDir] [levels|up] [oppMs] [weightsFile] [ourThreads] [--chess960]\n"
    "example: talvek --match C:/engines/stockfish18.exe 2300 50 4 1000 2800 v2800-ausgeglichen "
    "reports\n"
    "  the tool starts at startElo and walks towards the level where the\n"
    "  score is 50 %% (down as well as up). 'up' forces a pure ascending\n"
    "  ladder, a number sets the maximum number of levels (default 12).\n"
    "  oppMs limits the opponent's time per move (Stockfish cannot be\n"
    "  limited below Elo 1320, less time is the only way further down).\n"
    "  --chess960 (anywhere after --match) plays Chess960 from the 960\n"
    "  start positions, the opponent with UCI_Chess960 on.\n";

}  // namespace

bool parse_match_arguments(int argc, char** argv, MatchConfig& config) {
  // The flag is taken out first, so that the positional arguments keep their places.
  std::vector<char*> kept;
  for (int i = 0; i < argc; ++i) {
    // Starting at 2 keeps the program name and "--match" in place. With "--match engine.exe
    // --chess960 2300", 2300 moves from index 4 to 3, where startElo is read.
    if (i >= 2 && argv[i] && std::string(argv[i]) == "--chess960")
      config.chess960 = true;
    else
      kept.push_back(argv[i]);
  }
  argc = int(kept.size());
  argv = kept.data();
  if (argc < 3 || !argv[2]) return false;
  auto given = [&](int index) { return index < argc && argv[index]; };
  // Decimal integers the way the C library reads them; missing arguments keep the default.
  auto number = [&](int index, int& field) {
    // An argument that is present but not numeric becomes 0 instead of keeping the default.
    if (given(index)) field = std::atoi(argv[index]);
  };
  config.opponentPath = argv[2];
  number(3, config.startElo);
  number(4, config.step);
  number(5, config.gamesPerLevel);
  number(6, config.ourMs);
  number(7, config.maxElo);
  if (given(8)) config.botId = argv[8];
  if (given(9)) config.logDir = argv[9];
  if (given(10)) {
    config.up = std::string(argv[10]) == "up";
    // Text other than "up" or a number reads as 0 and is raised to 1, so at least one level is
    // allowed.
    if (!config.up) config.maxLevels = std::max(std::atoi(argv[10]), 1);
  }
  // A negative value becomes 0, which leaves the opponent's time to the ladder.
  if (given(11)) config.opponentMs = std::max(std::atoi(argv[11]), 0);
  if (given(12)) config.weightsFile = argv[12];
  number(13, config.ourThreads);
  config.ourThreads = std::max(config.ourThreads, 0);
  return true;
}

int runMatchOption(int argc, char** argv, std::ostream& out) {
  MatchConfig config;
  if (!parse_match_arguments(argc, argv, config)) {
    out << MATCH_USAGE << std::flush;
    return 1;
  }
  return run_match(config, out);
}

}  // namespace talvek::match

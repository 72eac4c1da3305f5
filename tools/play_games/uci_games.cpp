// uci_games: plays games between two UCI engines under a real clock, alternating colours over
// the match openings, and counts results, illegal moves, crashes and time forfeits.
//
// usage: uci_games <engineA> <engineB> [--games N] [--tc seconds+increment] [--max-plies N]
//                  [--adjudicate-score centipawns|mate] [--ponder]
//                  [--option-a name=value]... [--option-b name=value]... [--chess960]
//                  [--pgn file]

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "core/attacks.h"
#include "core/movegen.h"
#include "match/hosted_game.h"
#include "match/game_record.h"

using talvek::core::BLACK;
using talvek::core::initAttackTables;
using talvek::core::initZobrist;
using talvek::core::WHITE;
using talvek::match::chess960_start_number;
using talvek::match::EngineTally;
using talvek::match::GameRecord;
using talvek::match::HostedEngine;
using talvek::match::HostedGameEnd;
using talvek::match::HostedGameRules;
using talvek::match::launch;
using talvek::match::new_chess960_game;
using talvek::match::new_game;
using talvek::match::OPENING_LINE_COUNT;
using talvek::match::parse_clock;
using talvek::match::parseScoreMargin;
using talvek::match::play_hosted_game;
using talvek::match::play_opening;
using talvek::match::write_pgn_start_and_moves;
using talvek::match::write_pgn_tag;

namespace {

const char* USAGE =
    "usage: uci_games <engineA> <engineB> [--games N] [--tc seconds+increment] [--max-plies N]\n"
    "                 [--adjudicate-score centipawns|mate] [--ponder]\n"
    "                 [--option-a name=value]... [--option-b name=value]... [--chess960]\n"
    "                 [--pgn file]\n"
    "  plays N games (default 2) with alternating colours from the match openings at the\n"
    "  clock (default 2+0.05) and prints one line per game and a summary line; with\n"
    "  --adjudicate-score a game is won once both engines' latest scores give one side at\n"
    "  least that many centipawns, or a mate (with 'mate', only a mate); with --ponder both\n"
    "  engines think on the opponent's time on the reply their bestmove names; --chess960\n"
    "  plays from the Chess960 start positions with UCI_Chess960 on for both, --pgn writes\n"
    "  every game's start and moves to the file\n";

// The defaults here are what a run uses when an option is left out. The clock, ply limit and score
// margin live in rules, which goes unchanged to each game.
struct HostSettings {
  int games = 2;
  HostedGameRules rules;
  // Only decides whether the ponder line is printed in the summary; the engines carry their own
  // ponder flags, set at the same time.
  bool ponder = false;
  bool chess960 = false;
  std::string pgnPath;
};

// Splits at the first '=' so the value may itself contain one: "Path=a=b" gives name "Path" and
// value "a=b". An empty value is accepted ("Path="), but an empty name ("=5") or text without '='
// is refused and nothing is added.
bool parseOption(const std::string& text, HostedEngine& engine) {
  const size_t equals = text.find('=');
  if (equals == 0 || equals == std::string::npos) return false;
  engine.options.emplace_back(text.substr(0, equals), text.substr(equals + 1));
  return true;
}

// Fills settings and both engines from the command line and returns false on the first argument it
// can't use, which makes main print the usage. Arguments not starting with "--" are taken as
// engine paths, first a, then b; a third one is refused.
bool parseArguments(int argc, char** argv, HostSettings& settings, HostedEngine& a,
                    HostedEngine& b) {
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last matches none of the value branches, falls
    // through to the "--" test and is refused, so argv[++i] stays in range.
    const bool hasValue = i + 1 < argc;
    if (arg == "--games" && hasValue) {
      // atoi turns text with no leading number into 0, which the check at the end of the function
      // then rejects.
      settings.games = std::atoi(argv[++i]);
    } else if (arg == "--tc" && hasValue) {
      if (!parse_clock(argv[++i], settings.rules)) return false;
    } else if (arg == "--adjudicate-score" && hasValue) {
      if (!parseScoreMargin(argv[++i], settings.rules)) return false;
    } else if (arg == "--max-plies" && hasValue) {
      settings.rules.maxPlies = std::atoi(argv[++i]);
    } else if (arg == "--ponder") {
      a.ponder = b.ponder = settings.ponder = true;
    } else if ((arg == "--option-a" || arg == "--option-b") && hasValue) {
      if (!parseOption(argv[++i], arg == "--option-a" ? a : b)) return false;
    } else if (arg == "--chess960") {
      settings.chess960 = true;
    } else if (arg == "--pgn" && hasValue) {
      settings.pgnPath = argv[++i];
    } else if (arg.starts_with("--") || positional == 2) {
      return false;
    } else {
      (positional++ == 0 ? a : b).path = arg;
    }
  }
  return positional == 2 && settings.games >= 1 && settings.rules.maxPlies >= 1;
}

// The conditional picks the counter itself, not a copy, so += changes the tally. The result is
// from the view of the tally's owner: positive is a win, zero a draw.
void countResult(EngineTally& tally, int result) {
  (result > 0 ? tally.wins : result < 0 ? tally.losses : tally.draws) += 1;
}

// Wins, draws and losses come from A's tally alone, since B's are its mirror image. A draw counts
// half: 3 wins and 2 draws in 5 games give 100 * (3 + 1) / 5 = 80.0 %. With no game played the
// score is 0 rather than a division by zero.
void printSummary(const HostSettings& settings, int played, const HostedEngine& a,
                  const HostedEngine& b) {
  const EngineTally& t = a.tally;
  const double score = played ? 100.0 * (t.wins + 0.5 * t.draws) / played : 0.0;
  std::printf(
      "summary: %d games  A +%d =%d -%d  score A %.1f %%  illegal moves A %d B %d  crashes A %d "
      "B %d  time forfeits A %d B %d  (tc %lld+%lld ms)\n",
      played, t.wins, t.draws, t.losses, score, t.illegalMoves, b.tally.illegalMoves, t.crashes,
      b.tally.crashes, t.timeForfeits, b.tally.timeForfeits, (long long)settings.rules.baseMs,
      (long long)settings.rules.incrementMs);
  if (settings.ponder)
    std::printf("ponder: hits A %d B %d  misses A %d B %d\n", t.ponderHits, b.tally.ponderHits,
                t.ponderMisses, b.tally.ponderMisses);
  std::fflush(stdout);
}

}  // namespace

// Exit status is 0 after a full run, 1 for bad arguments or an unwritable PGN file, and 3 when an
// engine can't be launched, at the start or between games.
int main(int argc, char** argv) {
  HostSettings settings;
  HostedEngine a, b;
  a.label = "A";
  b.label = "B";
  if (!parseArguments(argc, argv, settings, a, b)) {
    std::cout << USAGE;
    return 1;
  }
  initAttackTables();
  initZobrist();
  // Must come before launch, so that the option is already in each engine's list when its process
  // starts.
  if (settings.chess960)
    for (HostedEngine* engine : {&a, &b}) engine->options.emplace_back("UCI_Chess960", "true");
  std::ofstream pgn;
  // Opened before the engines are launched, so a bad path ends the run without starting a process.
  // An existing file is overwritten.
  if (!settings.pgnPath.empty()) {
    pgn.open(settings.pgnPath);
    if (!pgn) {
      std::cout << "cannot write " << settings.pgnPath << std::endl;
      return 1;
    }
  }
  if (!launch(a, std::cout) || !launch(b, std::cout)) return 3;

  int played = 0;
  for (int index = 0; index < settings.games; ++index) {
    // Games come in pairs that share a start with colours swapped: games 0 and 1 use opening 0,
    // games 2 and 3 opening 1, wrapping around after the last line. With an odd number of games, A
    // gets White once more than B.
    const bool aWhite = index % 2 == 0;
    // Indexed by colour, with White's engine first; the tallies, the game line and the PGN tags
    // all look engines up through it.
    HostedEngine* sides[2] = {aWhite ? &a : &b, aWhite ? &b : &a};
    const int opening = (index / 2) % OPENING_LINE_COUNT;
    const int chess960Start = chess960_start_number(index / 2, 0);
    GameRecord game = settings.chess960 ? new_chess960_game(chess960Start) : new_game();
    if (!settings.chess960) play_opening(game, opening);
    const HostedGameEnd end = play_hosted_game(game, sides, settings.rules);
    const char* result = end.whiteResult > 0 ? "1-0" : end.whiteResult < 0 ? "0-1" : "1/2-1/2";
    // whiteResult is from White's side, so Black's tally gets it negated: -1 is a loss for White's
    // engine and a win for Black's.
    countResult(sides[WHITE]->tally, end.whiteResult);
    countResult(sides[BLACK]->tally, -end.whiteResult);
    ++played;
    // Openings are numbered from 1 in the output though the index starts at 0; the Chess960 number
    // is printed as it is.
    const std::string start = settings.chess960 ? "Chess960 start " + std::to_string(chess960Start)
                                                : "opening " + std::to_string(opening + 1);
    std::printf("game %d/%d: %s white, %s black, %s: %s (%s, %d plies)\n", index + 1,
                settings.games, sides[WHITE]->label.c_str(), sides[BLACK]->label.c_str(),
                start.c_str(), result, end.reason.c_str(), int(game.moves.size()));
    // Shows each game's line at once even when the output goes to a pipe or file, where stdout is
    // usually buffered in blocks.
    std::fflush(stdout);
    if (pgn.is_open()) {
      write_pgn_tag(pgn, "Round", std::to_string(index + 1));
      write_pgn_tag(pgn, "White", sides[WHITE]->path);
      write_pgn_tag(pgn, "Black", sides[BLACK]->path);
      write_pgn_tag(pgn, "Result", result);
      write_pgn_tag(pgn, "Termination", end.reason);
      write_pgn_start_and_moves(pgn, game);
    }
    // A crashed or hung engine gets a fresh process for the next game.
    if (end.crashed && index + 1 < settings.games && !launch(*end.crashed, std::cout)) {
      // The games finished so far still get their summary when the replacement process can't be
      // started.
      printSummary(settings, played, a, b);
      return 3;
    }
  }
  for (HostedEngine* engine : {&a, &b}) {
    engine->process.send("quit");
    engine->process.stop();
  }
  printSummary(settings, played, a, b);
  return 0;
}

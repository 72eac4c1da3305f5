/*
 * Reads commands one line at a time and runs each through dispatch, where the first word picks the
 * handler and the rest of the line stays in the stream for it to parse. A "go" search has its own
 * thread and works beside this loop, so handlers that replace the position or clear search state
 * wait for it first, and some raise the stop signal before waiting. The loop ends at "quit" or at
 * end of input.
 */
#include "uci/uci_loop.h"

#include <sstream>
#include <string>
#include <vector>

#include "adaptive/adaptive_mode.h"
#include "adaptive/performance_tracker.h"
#include "adaptive/player_level.h"
#include "bots/bot_catalog.h"
#include "core/clock.h"
#include "core/movegen.h"
#include "core/output.h"
#include "eval/weights_file.h"
#include "search/ordering.h"
#include "talvek_version.h"
#include "tools/bench.h"
#include "uci/diagnostics.h"
#include "uci/engine_state.h"
#include "uci/go_command.h"
#include "uci/options.h"
#include "uci/startup.h"

namespace talvek::uci {

using namespace adaptive;
using namespace bots;
using namespace core;
using namespace eval;
using namespace search;
using namespace tools;

namespace {

const char* ENGINE_NAME = "Talvek " TALVEK_VERSION;
const char* ENGINE_AUTHOR = "the Talvek developers";

void commandUci() {
  // Held over the whole reply, so output written under the same mutex cannot land between the
  // option lines.
  std::lock_guard lock(outputMutex());
  std::ostream& out = uciOut();
  out << "id name " << ENGINE_NAME << '\n' << "id author " << ENGINE_AUTHOR << '\n';
  printOptions(out);
  out << "uciok" << std::endl;
  // Said after the handshake, where every GUI reads it, rather than at start-up.
  if (!startupDataProblem().empty()) out << "info string " << startupDataProblem() << '\n';
}

void commandBench(std::istream& words) {
  // The bench searches use the same search state as a running "go".
  waitForSearch();
  int depth = 10;
  // A word that is no number, as in "bench x", makes the read store 0, so the default is put back.
  // "bench 0" reads well and is raised to 1 below.
  if (!(words >> depth)) depth = 10;
  depth = std::max(depth, 1);
  const TimedCount counted = runBench(depth);
  uciOut() << "info string bench depth " << depth << " nodes " << counted.nodes << " time "
           << counted.ms << " ms nps " << counted.rate() << "\nBench: " << counted.nodes << '\n';
}

void commandIsReady() {
  std::lock_guard lock(outputMutex());
  uciOut() << "readyok" << std::endl;
}

void commandNewGame() {
  // The stop comes before the wait, or a long search would hold this command up until it ended by
  // itself. The state is cleared only after the wait.
  raiseStopSignal();
  waitForSearch();
  clear_search_state();
  reset_adaptive_game();
  reset_player_level();
  reset_tracker();
  engineState().gameKeys.clear();
}

// position [startpos | fen <six fields>] [moves <m1> <m2> ...]
void commandPosition(std::istream& words) {
  EngineState& state = engineState();
  // No stop signal is raised here: a running search ends in its own way before the position is
  // replaced.
  waitForSearch();
  std::string word, fen;
  if (!(words >> word)) return;
  if (word == "startpos") {
    fen = START_FEN;
  } else if (word == "fen") {
    // The fields are counted, not recognised, so "moves" is taken as the keyword only after six of
    // them.
    for (int i = 0; i < 6 && words >> word; ++i) fen += (i ? " " : "") + word;
  } else {
    return;
  }
  std::string movesWord;
  words >> movesWord;

  std::string error;
  if (!parseFen(state.position, fen, error, chess960Enabled())) {
    uciOut() << "info string invalid fen: " << error << '\n';
    return;
  }
  // Copied before the loop, because makeMove changes state.position in place and the game record
  // needs the position it began from.
  const Position start = state.position;
  // Holds the starting key and then one key per applied move: "startpos moves e2e4 e7e5" leaves
  // three.
  state.gameKeys.assign(1, state.position.key);
  std::vector<Move> applied;
  while (movesWord == "moves" && words >> word) {
    const Move move = findLegalMove(state.position, word);
    if (move == NULL_MOVE) {
      uciOut() << "info string illegal move: " << word << '\n';
      // The moves before the illegal one stay applied, and the game is recorded up to that point.
      break;
    }
    applied.push_back(move);
    makeMove(state.position, move);
    state.gameKeys.push_back(state.position.key);
  }
  state.hasGame = true;
  state.gameStart = start;
  state.gameMoves = applied;
  track_position(start, applied);
}

// performance [prepare]: the tracker's line, or a head start for it while the opponent thinks.
void commandPerformance(std::istream& words) {
  std::string word;
  // A search starts only for "prepare" with the tracker enabled; any other form prints the line
  // and returns.
  if (!(words >> word && word == "prepare" && tracker_enabled())) {
    print_performance();
    return;
  }
  raiseStopSignal();
  waitForSearch();
  // Set once the earlier search is over and before the new one starts, which then runs as if "go
  // movetime 250" had been typed.
  engineState().prepared = true;
  std::istringstream limits("movetime 250");
  goCommand(limits);
}

void commandWeights() {
  std::lock_guard lock(outputMutex());
  uciOut() << weightsText();
}

void commandDebug(std::istream& words) {
  std::string word;
  // Anything but "on", a missing word included, turns debug off.
  engineState().debug = (words >> word) && word == "on";
}

// Runs one command line; returns false once "quit" was seen.
bool dispatch(const std::string& line) {
  std::istringstream words(line);
  std::string command;
  // A blank line holds no command and keeps the loop going.
  if (!(words >> command)) return true;
  if (command == "uci") commandUci();
  else if (command == "isready") commandIsReady();
  else if (command == "setoption") setOption(words);
  else if (command == "ucinewgame") commandNewGame();
  else if (command == "position") commandPosition(words);
  else if (command == "go") goCommand(words);
  else if (command == "stop") raiseStopSignal();
  else if (command == "ponderhit") ponderHit();
  else if (command == "quit") return false;
  else if (command == "performance") commandPerformance(words);
  else if (command == "debug") commandDebug(words);
  else if (command == "d") commandDisplay();
  else if (command == "perft") commandPerft(words);
  else if (command == "bench") commandBench(words);
  else if (command == "sanity") commandSanity();
  else if (command == "eval") commandEval();
  else if (command == "weights") commandWeights();
  else if (command == "listbots") listBots();
  else if (command == "see") commandSee(words);
  else if (command == "compiler") commandCompiler();
  else uciOut() << "info string unknown command: " << command << '\n';
  return true;
}

}  // namespace

int runUciLoop(std::istream& in, std::ostream& out) {
  std::ostream& previous = uciOut();
  setUciOut(&out);
  // The destructor runs however the function is left. It ends the search before switching the
  // stream back, since a search still running could write to the caller's stream after this
  // function has returned.
  struct Restore {
    std::ostream& previous;
    ~Restore() {
      raiseStopSignal();
      waitForSearch();
      setUciOut(&previous);
    }
  } restore{previous};
  std::string line;
  while (std::getline(in, line)) {
    const bool keepGoing = dispatch(line);
    // Many handlers end their lines with '\n', which does not flush, so a GUI reading through a
    // pipe gets each reply here.
    out.flush();
    if (!keepGoing) break;
  }
  return 0;
}

}  // namespace talvek::uci

/*
 * Handles the options that print something or preselect a bot, and tells the caller whether
 * argv[1] was one of them. runInfoOption compares the word, reads an optional depth or bot id from
 * argv[2] and hands the work to the engine's other modules. Perft works on the engine's shared
 * position, while the benchmark sets up positions of its own.
 */
#include "uci/cli.h"

#include <iostream>
#include <string>

#include "bots/bot_catalog.h"
#include "core/clock.h"
#include "core/movegen.h"
#include "core/output.h"
#include "eval/weights_file.h"
#include "talvek_version.h"
#include "tools/bench.h"
#include "tools/tool_options.h"
#include "uci/engine_state.h"
#include "uci/options.h"

namespace talvek::uci {

using namespace bots;
using namespace core;
using namespace eval;
using namespace tools;

namespace {

// Adjacent literals join into one string at compile time, so TALVEK_VERSION has to be a string
// literal too. The text also lists options that are handled outside runInfoOption, so a change to
// those belongs here as well.
const char* USAGE =
    "Talvek " TALVEK_VERSION " - UCI chess engine\n"
    "\n"
    "usage: talvek [option]\n"
    "  (no option)                 start the UCI protocol loop\n"
    "  --perft <depth>             run perft from the start position\n"
    "  --bench <depth>             run the internal benchmark\n"
    "  --bot <id>                  preselect a bot profile (see data/bots.txt)\n"
    "  --list-bots                 print the bot catalog as UCI info lines\n"
    "  --weights                   print all weight values\n"
    "  --gen-data [dir]            write the data files (weights, styles, bots, adaptive)\n"
    "  --selftest [dir]            run the built-in test suite\n"
    "  --selfplay <a> <b> <moves> <depth> [log]\n"
    "                              play a game between two bot profiles\n"
    "  --match <engine.exe> [startElo] [step] [games] [ms] [maxElo] [bot] [dir] [levels] "
    "[oppMs]\n"
    "                              play against another UCI engine and measure Elo\n"
    "  --tune [games] [depth] [passes] [outFile]\n"
    "                              Texel tuning: self play data, then fit the weights\n"
    "  --calibrate plan|job|run|fit ...\n"
    "                              measure the bots' strength on a ruler (run it alone for help)\n"
    "  --tracker-replay <games.jsonl> [depth]\n"
    "                              rate logged games' moves as the live tracker does\n"
    "  --serve [--port N] [--host ADDR] [--max-games N] [--idle-seconds N]\n"
    "                              serve the play page on http://127.0.0.1:8080\n"
    "                              (port 0: any free port; other hosts than loopback\n"
    "                              only when asked; at most 8 games, idle ones end\n"
    "                              after 600 s)\n";

// Overwrites the engine's current position with the start position. Only the count itself is
// timed, not the parsing. Depth 5, the default, should give the well-known 4865609 leaf nodes.
void runPerftOption(int depth) {
  std::string error;
  Position& pos = engineState().position;
  parseFen(pos, START_FEN, error);
  const TimedCount counted = timeCount([&] { return perft(pos, depth); });
  std::cout << "perft(" << depth << ") = " << counted.nodes << "  time " << counted.ms
            << " ms  nps " << counted.rate() << std::endl;
}

// The closing "Bench:" line repeats the node total by itself. That total can be compared between
// runs only at the same depth and Hash size, while time and rate vary with the machine.
void runBenchOption(int depth) {
  const TimedCount counted = runBench(depth);
  std::cout << "bench(" << depth << ") = " << counted.nodes << " nodes  time " << counted.ms
            << " ms  nps " << counted.rate() << "\nBench: " << counted.nodes << std::endl;
}

}  // namespace

// True means the option was recognised, not that its work succeeded.
bool runInfoOption(int argc, char** argv) {
  if (argc < 2 || !argv[1]) return false;
  const std::string option = argv[1];
  if (option == "-h" || option == "--help") {
    std::cout << USAGE << std::endl;
  } else if (option == "--perft") {
    runPerftOption(intArgument(argc, argv, 2, 5));
  } else if (option == "--bench") {
    runBenchOption(intArgument(argc, argv, 2, 10));
  } else if (option == "--weights") {
    // The text is sent without endl, so it is flushed explicitly.
    std::cout << weightsText() << std::flush;
  } else if (option == "--list-bots") {
    listBots();
    uciOut().flush();
  } else if (option == "--bot") {
    // Without an id no bot is selected, yet the option still counts as handled.
    if (argc > 2 && argv[2]) selectBot(argv[2]);
    uciOut().flush();
  } else {
    return false;
  }
  return true;
}

}  // namespace talvek::uci

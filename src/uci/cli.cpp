#include "uci/cli.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "adaptive/adaptive_probe.h"
#include "bots/bot_catalog.h"
#include "bots/data_dir.h"
#include "bots/data_files.h"
#include "bots/elo_label.h"
#include "calibration/calibrate_cli.h"
#include "core/clock.h"
#include "core/movegen.h"
#include "core/output.h"
#include "eval/weights_file.h"
#include "match/match_cli.h"
#include "talvek_version.h"
#include "tools/selfplay.h"
#include "tools/tuning.h"
#include "uci/bench.h"
#include "uci/engine_state.h"
#include "uci/options.h"
#include "uci/selftest.h"

namespace {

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
    "  --gen-data [dir]            write the data files (weights, styles, bots)\n"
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
    "  --serve [--port N] [--host ADDR] [--max-games N] [--idle-seconds N]\n"
    "                              serve the play page on http://127.0.0.1:8080\n"
    "                              (port 0: any free port; other hosts than loopback\n"
    "                              only when asked; at most 8 games, idle ones end\n"
    "                              after 600 s)\n";

// Decimal integer the way the C library reads it: blanks, a sign, digits; no digits read 0.
int intArgument(int argc, char** argv, int index, int fallback) {
  return index < argc ? std::atoi(argv[index]) : fallback;
}

std::string textArgument(int argc, char** argv, int index, const std::string& fallback) {
  return index < argc && argv[index] ? argv[index] : fallback;
}

void runPerftOption(int depth) {
  std::string error;
  Position& pos = engineState().position;
  parseFen(pos, START_FEN, error);
  const TimedCount counted = timeCount([&] { return perft(pos, depth); });
  std::cout << "perft(" << depth << ") = " << counted.nodes << "  time " << counted.ms
            << " ms  nps " << counted.rate() << std::endl;
}

void runBenchOption(int depth) {
  const TimedCount counted = timeCount([&] { return runBench(depth); });
  std::cout << "bench(" << depth << ") = " << counted.nodes << " nodes  time " << counted.ms
            << " ms  nps " << counted.rate() << std::endl;
}

// Tools that play bots run before start-up loading, so they load the calibration map here.
void loadCalibrationForTool(int argc, char** argv) {
  if (argc >= 1 && argv[0]) setExecutableDirectory(argv[0]);
  loadCalibration(std::cout);
}

}  // namespace

int runToolOption(int argc, char** argv) {
  if (argc < 2 || !argv[1]) return -1;
  const std::string option = argv[1];
  if (option == "--adaptive-probe") return run_adaptive_probe(std::cin, std::cout);
  if (option == "--gen-data") {
    const std::string directory = argc > 2 ? argv[2] : "data";
    std::string error;
    const int written = generateDataFiles(directory, error);
    if (written < 0) {
      std::cout << "gen-data failed: " << error << std::endl;
      return 1;
    }
    std::cout << "wrote " << written << " data files to " << directory << std::endl;
    return 0;
  }
  if (option == "--selftest") {
    const std::string directory =
        selftestDataDirectory(textArgument(argc, argv, 2, ""), argc > 0 && argv[0] ? argv[0] : "");
    std::cout << "data dir: " << directory << "\n\n";
    return runSelfTests(directory, std::cout) == 0 ? 0 : 1;
  }
  if (option == "--selfplay" || option == "--match") loadCalibrationForTool(argc, argv);
  if (option == "--selfplay")
    return self_play(textArgument(argc, argv, 2, "v1200-furchtsam"),
                     textArgument(argc, argv, 3, "v1200-stier"), intArgument(argc, argv, 4, 60),
                     intArgument(argc, argv, 5, 5),
                     textArgument(argc, argv, 6, "reports/selfplay.txt"), std::cout);
  if (option == "--match") return runMatchOption(argc, argv, std::cout);
  if (option == "--calibrate") return run_calibrate_option(argc, argv, std::cout);
  if (option == "--tune") {
    TuneSettings settings;
    settings.games = intArgument(argc, argv, 2, settings.games);
    settings.depth = intArgument(argc, argv, 3, settings.depth);
    settings.passes = intArgument(argc, argv, 4, settings.passes);
    settings.outputPath = textArgument(argc, argv, 5, settings.outputPath);
    settings.rangePercent = intArgument(argc, argv, 6, settings.rangePercent);
    return run_tuning(settings, std::cout);
  }
  return -1;
}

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
    std::cout << weightsText() << std::flush;
  } else if (option == "--list-bots") {
    listBots();
    uciOut().flush();
  } else if (option == "--bot") {
    if (argc > 2 && argv[2]) selectBot(argv[2]);
    uciOut().flush();
  } else {
    return false;
  }
  return true;
}

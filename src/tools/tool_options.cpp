/*
 * Matches argv[1] against the tool options, gathers the tool's arguments and runs it to its end,
 * passing back an exit status. Arguments are positional, and the two readers supply a default for
 * those left off the end. Because this happens before the normal start-up loading, the branches
 * that need the label map or the weights load them first.
 */
#include "tools/tool_options.h"

#include <cstdlib>
#include <iostream>

#include "adaptive/adaptive_params.h"
#include "adaptive/adaptive_probe.h"
#include "bots/data_dir.h"
#include "bots/data_files.h"
#include "bots/elo_label.h"
#include "calibration/calibrate_cli.h"
#include "calibration/tracker_replay.h"
#include "eval/weights_file.h"
#include "match/match_cli.h"
#include "selftest/selftest.h"
#include "tools/selfplay.h"
#include "tools/tuning.h"

namespace talvek::tools {

using namespace adaptive;
using namespace bots;
using namespace calibration;
using namespace match;
using namespace selftest;

namespace {

// Tools that play bots run before start-up loading, so they load the calibration map here.
void loadLabelMapForTool(int argc, char** argv) {
  // The executable's directory is set before the load, so that it is already known when the map is
  // looked for.
  if (argc >= 1 && argv[0]) setExecutableDirectory(argv[0]);
  loadLabelMap(std::cout);
}

// The replay rates moves with the evaluation the engine plays with: the default weights file.
void loadWeightsForTool(int argc, char** argv) {
  if (argc >= 1 && argv[0]) setExecutableDirectory(argv[0]);
  // A missing file is passed over silently and a failed load only warns, so the replay runs in
  // either case. The warning goes to stderr, apart from the replay's output on stdout.
  const std::string path = findDataFile("weights_default.txt");
  std::string message;
  if (!path.empty() && !eval::loadWeightsFile(path, message))
    std::cerr << "weights_default.txt not loaded: " << message << std::endl;
}

}  // namespace

int intArgument(int argc, char** argv, int index, int fallback) {
  return index < argc ? std::atoi(argv[index]) : fallback;
}

// An empty word still counts as given. In "--selfplay a b 60 5 ''" argument 6 is the empty string,
// not the default path, and self_play then writes no log.
std::string textArgument(int argc, char** argv, int index, const std::string& fallback) {
  return index < argc && argv[index] ? argv[index] : fallback;
}

int runToolOption(int argc, char** argv) {
  if (argc < 2 || !argv[1]) return -1;
  const std::string option = argv[1];
  if (option == "--adaptive-probe") return run_adaptive_probe(std::cin, std::cout);
  if (option == "--gen-data") {
    const std::string directory = argc > 2 ? argv[2] : "data";
    std::string error;
    // A negative count signals failure and skips the next write. Otherwise the adaptive file adds
    // one to the count, or turns it into -1 when its own write fails, so one check below covers
    // both.
    int written = generateDataFiles(directory, error);
    // Adaptive's parameters sit above the bots' data, so they are written here.
    if (written >= 0)
      written = writeDataFile(directory, ADAPTIVE_FILE_NAME, adaptiveParamsText({}), error)
                    ? written + 1
                    : -1;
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
    // Every nonzero result becomes 1, so it cannot be taken for the -1 that means no tool was
    // named.
    return runSelfTests(directory, std::cout) == 0 ? 0 : 1;
  }
  if (option == "--selfplay" || option == "--match") loadLabelMapForTool(argc, argv);
  if (option == "--selfplay")
    return self_play(textArgument(argc, argv, 2, "v1200-furchtsam"),
                     textArgument(argc, argv, 3, "v1200-stier"), intArgument(argc, argv, 4, 60),
                     intArgument(argc, argv, 5, 5),
                     textArgument(argc, argv, 6, "reports/selfplay.txt"), std::cout);
  if (option == "--match") return runMatchOption(argc, argv, std::cout);
  if (option == "--calibrate") {
    // Its jobs' participants are this executable: they look for data beside it.
    setRunningExecutableDirectory(argc, argv);
    return run_calibrate_option(argc, argv, std::cout);
  }
  if (option == "--tracker-replay") {
    loadWeightsForTool(argc, argv);
    return run_tracker_replay(argc, argv, std::cout);
  }
  // Each fallback is the field's own default, so "--tune 100 8" changes games and depth and leaves
  // 5 passes. To set a later argument, all those before it must be given too.
  if (option == "--tune") {
    TuneSettings settings;
    settings.games = intArgument(argc, argv, 2, settings.games);
    settings.depth = intArgument(argc, argv, 3, settings.depth);
    settings.passes = intArgument(argc, argv, 4, settings.passes);
    settings.outputPath = textArgument(argc, argv, 5, settings.outputPath);
    settings.rangePercent = intArgument(argc, argv, 6, settings.rangePercent);
    return run_tuning(settings, std::cout);
  }
  // No tool matched, which leaves the caller free to try the word as something else.
  return -1;
}

}  // namespace talvek::tools

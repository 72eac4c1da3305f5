/*
 * Builds the process-wide tables, then the option table, the start position and whatever data
 * files can be found. startupLoading sets the executable's directory and builds the options before
 * loadStartupData runs, because the loading looks for files and refreshes weight options. A
 * missing weights, adaptive or bots file does not stop start-up: the problem is gathered into one
 * line, which the "uci" command prints later.
 */
#include "uci/startup.h"

#include <fstream>

#include "adaptive/adaptive_params.h"
#include "adaptive/game_estimate.h"
#include "bots/bot_catalog.h"
#include "bots/data_dir.h"
#include "bots/elo_label.h"
#include "core/attacks.h"
#include "core/output.h"
#include "core/position.h"
#include "eval/weights.h"
#include "eval/weights_file.h"
#include "search/search.h"
#include "search/tt.h"
#include "uci/engine_state.h"
#include "uci/options.h"

namespace talvek::uci {

using namespace adaptive;
using namespace bots;
using namespace core;
using namespace eval;
using namespace search;

namespace {
std::string dataProblem;
}  // namespace

void initGlobalTables() {
  initAttackTables();
  initZobrist();
  init_weights();
  init_reduction_table();
  tt().resize_mib(32);
}

void loadStartupData() {
  std::string problems;
  // Joins problems with "; ", so two of them read as "first; second" and a single one has no
  // separator.
  const auto note = [&](const std::string& problem) {
    problems += (problems.empty() ? "" : "; ") + problem;
  };

  const std::string weightsPath = findDataFile("weights_default.txt");
  std::string message;
  if (weightsPath.empty()) {
    note("weights_default.txt not found, built-in weights in use");
  } else if (loadWeightsFile(weightsPath, message)) {
    setCurrentWeightsFile(weightsPath);
    // buildOptions ran before these weights were loaded, so the weight options are refreshed here.
    refreshWeightOptions();
  } else {
    note("weights_default.txt not loaded (" + message + ")");
  }

  loadLabelMap(uciOut());
  load_tracker_calibration(uciOut());
  if (!loadDataDirectoryAdaptiveParams(uciOut()))
    note("adaptive.txt not found, built-in Adaptive values in use");

  // Cleared first, so a repeated call that finds no bots.txt keeps no bots from the earlier load.
  botCatalog().clear();
  const std::string botsPath = findDataFile("bots.txt");
  if (!botsPath.empty()) {
    std::ifstream in(botsPath);
    botCatalog() = readBotCatalog(in);
  }
  if (botsPath.empty())
    note("bots.txt not found, no bots");
  else if (botCatalog().empty())
    note("bots.txt at " + botsPath + " holds no bots");

  // Each call starts afresh, so a load without problems removes an earlier report.
  dataProblem.clear();
  if (!problems.empty())
    dataProblem =
        "could not load data: " + problems + " (looked in " + dataDirectoryCandidatesText() + ")";
}

const std::string& startupDataProblem() { return dataProblem; }

void startupLoading(int argc, char** argv) {
  setRunningExecutableDirectory(argc, argv);
  buildOptions();
  std::string error;
  parseFen(engineState().position, START_FEN, error);
  loadStartupData();
}

}  // namespace talvek::uci

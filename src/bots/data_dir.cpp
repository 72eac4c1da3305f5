#include "bots/data_dir.h"

#include <fstream>

#include "bots/bot_catalog.h"
#include "bots/elo_label.h"
#include "eval/weights_file.h"
#include "uci/options.h"
#include "uci/output.h"

namespace {
std::string exeDirectory = ".";
std::string weightsFilePath;
}  // namespace

void setExecutableDirectory(const std::string& programPath) {
  const size_t separator = programPath.find_last_of("/\\");
  exeDirectory = separator == std::string::npos ? "." : programPath.substr(0, separator);
}

const std::string& executableDirectory() { return exeDirectory; }

std::string findDataFile(const std::string& name) {
  const std::string candidates[] = {exeDirectory + "/data/" + name,
                                    exeDirectory + "\\data\\" + name, "data/" + name, name};
  for (const std::string& path : candidates)
    if (std::ifstream(path).is_open()) return path;
  return {};
}

const std::string& currentWeightsFile() { return weightsFilePath; }

void setCurrentWeightsFile(const std::string& path) { weightsFilePath = path; }

void loadStartupData() {
  const std::string weightsPath = findDataFile("weights_default.txt");
  std::string message;
  if (!weightsPath.empty() && loadWeightsFile(weightsPath, message)) {
    setCurrentWeightsFile(weightsPath);
    refreshWeightOptions();
  }

  loadCalibration(uciOut());

  botCatalog().clear();
  const std::string botsPath = findDataFile("bots.txt");
  if (botsPath.empty()) return;
  std::ifstream in(botsPath);
  botCatalog() = readBotCatalog(in);
}

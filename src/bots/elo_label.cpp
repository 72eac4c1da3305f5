#include "bots/elo_label.h"

#include <algorithm>
#include <fstream>

#include "bots/data_dir.h"
#include "bots/elo_profile.h"

namespace {
CalibrationMap calibration;
}  // namespace

void loadCalibration(std::ostream& out) {
  calibration = {};
  // A map was measured with the data beside it: a data directory without one (such as
  // $TALVEK_DATA pointing at other data) plays the internal levels, never a later folder's map.
  const std::string path = dataDirectoryFile(CALIBRATION_FILE_NAME);
  if (path.empty()) return;
  std::ifstream in(path);
  std::string error;
  CalibrationMap loaded;
  if (!parseCalibrationMap(in, loaded, error)) {
    out << "info string calibration error: " << path << ' ' << error
        << " (Elo labels are used as internal levels)" << std::endl;
    return;
  }
  calibration = std::move(loaded);
}

void setCalibration(CalibrationMap map) { calibration = std::move(map); }

bool calibrationLoaded() { return !calibration.points.empty(); }

double internalEloOfLabel(int label) {
  return std::clamp(internalEloOf(calibration, label), double(INTERNAL_ELO_MIN), double(ELO_MAX));
}

double applyEloLabel(int label) {
  const double internal = internalEloOfLabel(label);
  applyElo(internal);
  return internal;
}

std::string internalLevelNote(double internal) {
  return calibrationLoaded() ? " internal " + internalLevelText(internal) : std::string();
}

std::string labelReachNote(int label) {
  const int reach = labelReach(calibration, label);
  if (reach == 0) return {};
  const std::string clock = calibration.clock.empty() ? "" : " at " + calibration.clock + " on one core";
  return " plays about " + std::to_string(reach) + clock;
}

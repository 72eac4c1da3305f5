#include "bots/elo_label.h"

#include <algorithm>

#include "bots/data_dir.h"
#include "bots/elo_profile.h"

namespace talvek::bots {

namespace {
LabelMap labelMap;
}  // namespace

void loadLabelMap(std::ostream& out) {
  labelMap = {};
  // A map was measured with the data beside it: a data directory without one (such as
  // $TALVEK_DATA pointing at other data) plays the internal levels, never a later folder's map.
  const std::string path = dataDirectoryFile(CALIBRATION_FILE_NAME);
  if (path.empty()) return;
  loadDataFile(path, parseLabelMap, labelMap, out, "calibration",
               "Elo labels are used as internal levels");
}

void setLabelMap(LabelMap map) { labelMap = std::move(map); }

bool labelMapLoaded() { return !labelMap.points.empty(); }

double internalEloOfLabel(int label) {
  return std::clamp(internalEloOf(labelMap, label), double(INTERNAL_ELO_MIN), double(INTERNAL_ELO_MAX));
}

int lastMeasuredLabel() {
  if (labelMap.points.empty()) return INTERNAL_ELO_MAX - 1;
  return labelMap.points.back().label;
}

bool beyondLabelMap(int label) { return label > lastMeasuredLabel(); }

double applyEloLabel(int label) {
  const double internal = internalEloOfLabel(label);
  applyElo(internal);
  return internal;
}

std::string internalLevelNote(double internal) {
  return labelMapLoaded() ? " internal " + internalLevelText(internal) : std::string();
}

std::string labelReachNote(int label) {
  const int reach = labelReach(labelMap, label);
  if (reach == 0) return {};
  const std::string clock = labelMap.clock.empty() ? "" : " at " + labelMap.clock + " on one core";
  return " plays about " + std::to_string(reach) + clock;
}

}  // namespace talvek::bots

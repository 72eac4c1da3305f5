#pragma once
// The label map: from the Elo label a user asks for to the internal Elo level that plays at that
// strength, as measured against an outside ruler. Stored as data/calibration.txt:
//
//   # <free header lines: when, how and against what the map was measured>
//   clock <seconds+increment>      (optional: the clock the games were played at)
//   <label> <internal>
//   ...
//
// one row per line, labels strictly increasing, internal levels never decreasing (a stronger
// label never plays weaker) and within INTERNAL_ELO_MIN..INTERNAL_ELO_MAX (elo_profile.h). An internal
// level may carry up to two decimals, which matter at a depth step (see snapInternalLevel).

#include <istream>
#include <string>
#include <vector>

namespace talvek::bots {

inline constexpr const char* CALIBRATION_FILE_NAME = "calibration.txt";
// Labels outside this range cannot come from any measurement.
constexpr int LABEL_ELO_MIN = 0;
constexpr int LABEL_ELO_MAX = 4000;

struct LabelPoint {
  int label = 0;
  double internal = 0;
};

struct LabelMap {
  std::vector<std::string> header;  // comment lines without their leading "#" and one blank
  std::string clock;                // "60+0.6", or empty when the file names none
  std::vector<LabelPoint> points;
};

// Reads a whole calibration file. On failure returns false with error "line N: <reason>"
// (N counts from 1; a file without rows reports the line after its last one).
bool parseLabelMap(std::istream& in, LabelMap& map, std::string& error);
// The file text: each header line as "# " + line, then one "label internal" row per point.
std::string labelMapText(const LabelMap& map);
// Writes labelMapText to path, replacing the file. False with error when it cannot be
// written or the map breaks the rules parseLabelMap enforces.
bool writeLabelMap(const std::string& path, const LabelMap& map, std::string& error);

// The internal level for a label: piecewise-linear between rows, snapped by
// snapInternalLevel, clamped to the first and last rows; the label itself when the map has no
// rows.
double internalEloOf(const LabelMap& map, int label);

// Labels above the last row all play its level, which measured about the last row's label:
// that label when `label` lies beyond it, else 0.
int labelReach(const LabelMap& map, int label);

}  // namespace talvek::bots

#pragma once
// Elo labels: the Elo a user asks for (UCI_Elo, bot ids, the match runner, self-play). With a
// calibration map loaded from data/calibration.txt a label plays at the internal level the
// map gives it; without one the label is the internal level itself.

#include <ostream>
#include <string>

#include "bots/label_map.h"

namespace talvek::bots {

// Looks for data/calibration.txt beside the executable and loads it. A missing file is silent;
// a broken one prints one line on out and leaves no map in force.
void loadLabelMap(std::ostream& out);
// Puts a map in force (an empty one removes it).
void setLabelMap(LabelMap map);
bool labelMapLoaded();

// The internal level a label plays at, in INTERNAL_ELO_MIN..INTERNAL_ELO_MAX.
double internalEloOfLabel(int label);
// True when the label lies beyond the map's last row, the strongest level measured (without a
// map: at INTERNAL_ELO_MAX or above).
bool beyondLabelMap(int label);
// The strongest label the map plays below full strength: its last row (without a map, one
// below INTERNAL_ELO_MAX). Labels above it are beyond the map.
int lastMeasuredLabel();
// Applies the strength of the internal level the label maps to and returns that level.
double applyEloLabel(int label);
// Text appended to lines that show a label: " internal N" while a map is in force, else empty.
std::string internalLevelNote(double internal);
// Text appended to lines that show a label beyond the strongest measured level:
// " plays about N at 60+0.6 on one core" (the map's clock), else empty.
std::string labelReachNote(int label);

}  // namespace talvek::bots

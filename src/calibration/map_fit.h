#pragma once
// From measured internal levels to the label map: which internal level plays at each label.

#include <string>
#include <vector>

#include "bots/label_map.h"
#include "calibration/campaign.h"
#include "calibration/fit_report.h"

namespace talvek::calibration {

struct MeasuredLevel {
  double internal = 0;  // the internal Elo level played
  double rating = 0;    // its measured rating
  double margin = 0;    // half width of the 95 % interval
};

// A smooth monotone map. Levels measured at one internal level are merged first (weighted by
// precision). Each level's rating is then read off a local straight line through the seven
// levels nearest in internal level (tricube weights in the distance, times precision), so one
// level's luck does not place a label; the smoothed ratings are made non-decreasing in the
// internal level (pooling neighbours that break the order), and each pool becomes one row
// "label = its rating, internal = its level". Rows whose rounded label does not rise are
// dropped. When the strongest levels pool (a ceiling), one more row one point above the top
// sends every higher label to the strongest of them. Empty when fewer than two levels are given.
std::vector<bots::LabelPoint> monotone_label_points(std::vector<MeasuredLevel> levels);

// The measured levels of one style: the fitted participants that play a bot of that style
// (their "Bot" option "i<level>-<style>" names the internal level that played) and played at
// least one game. Labelled bots ("v<elo>-<style>") are left out: the level behind a label is
// whatever map was in force when they played.
std::vector<MeasuredLevel> measured_levels(const Campaign& list, const CampaignFit& fit,
                                           const std::string& style);

// The whole map with its header: when, from what, against which rulers.
bool calibration_from_fit(const Campaign& list, const std::string& listName, const CampaignFit& fit,
                          const std::string& style, bots::LabelMap& map, std::string& error);

}  // namespace talvek::calibration

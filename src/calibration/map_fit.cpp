#include "calibration/map_fit.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "bots/bot_catalog.h"
#include "bots/elo_profile.h"
#include "core/clock.h"

namespace talvek::calibration {

using namespace bots;
using namespace core;

namespace {

struct Pool {
  double weight = 0, weightedRating = 0, weightedInternal = 0;
  int levels = 1;
  double strongestInternal = 0;
  double rating() const { return weightedRating / weight; }
};

std::string bot_option(const Participant& p) {
  for (const auto& [name, value] : p.options)
    if (name == "Bot") return value;
  return "";
}

std::string eloText(double elo) { return std::to_string(std::lround(elo)); }

// How many levels, the level itself included, the local line through each level spans.
constexpr size_t SMOOTHING_LEVELS = 7;

double precision(const MeasuredLevel& level) {
  return 1 / std::max(level.margin * level.margin, 1.0);
}

// Sorted by internal level, one entry per level: measurements of one level are merged.
std::vector<MeasuredLevel> mergedLevels(std::vector<MeasuredLevel> levels) {
  std::sort(levels.begin(), levels.end(),
            [](const MeasuredLevel& x, const MeasuredLevel& y) { return x.internal < y.internal; });
  std::vector<MeasuredLevel> merged;
  for (const MeasuredLevel& level : levels) {
    if (merged.empty() || merged.back().internal != level.internal) {
      merged.push_back(level);
      continue;
    }
    MeasuredLevel& same = merged.back();
    const double a = precision(same), b = precision(level);
    same.rating = (a * same.rating + b * level.rating) / (a + b);
    same.margin = 1 / std::sqrt(a + b);
  }
  return merged;
}

// The rating at levels[i] on the weighted straight line through its nearest levels.
double smoothedRating(const std::vector<MeasuredLevel>& levels, size_t i) {
  const double x = levels[i].internal;
  std::vector<double> distances;
  for (const MeasuredLevel& level : levels) distances.push_back(std::abs(level.internal - x));
  std::sort(distances.begin(), distances.end());
  // Just past the farthest of the nearest levels, which so weighs almost nothing.
  const double reach = std::max(
      distances[std::min(SMOOTHING_LEVELS, distances.size()) - 1] * 1.0001, 1e-9);
  double sum = 0, sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
  for (const MeasuredLevel& level : levels) {
    const double u = std::abs(level.internal - x) / reach;
    if (u >= 1) continue;
    const double w = std::pow(1 - u * u * u, 3) * precision(level);
    const double dx = level.internal - x;  // centred on the level: the line's value there
    sum += w;
    sumX += w * dx;
    sumY += w * level.rating;
    sumXX += w * dx * dx;
    sumXY += w * dx * level.rating;
  }
  const double meanX = sumX / sum, meanY = sumY / sum;
  const double varianceX = sumXX / sum - meanX * meanX;
  if (varianceX <= 1e-12) return meanY;
  const double slope = (sumXY / sum - meanX * meanY) / varianceX;
  return meanY - slope * meanX;
}

}  // namespace

std::vector<LabelPoint> monotone_label_points(std::vector<MeasuredLevel> measured) {
  const std::vector<MeasuredLevel> levels = mergedLevels(std::move(measured));
  if (levels.size() < 2) return {};
  std::vector<Pool> pools;
  for (size_t i = 0; i < levels.size(); ++i) {
    const MeasuredLevel& level = levels[i];
    const double weight = precision(level);
    pools.push_back({weight, weight * smoothedRating(levels, i), weight * level.internal, 1,
                     level.internal});
    // A stronger level measured weaker than a weaker one: neither can be trusted alone.
    while (pools.size() > 1 && pools[pools.size() - 2].rating() >= pools.back().rating()) {
      const Pool last = pools.back();
      pools.pop_back();
      pools.back().weight += last.weight;
      pools.back().weightedRating += last.weightedRating;
      pools.back().weightedInternal += last.weightedInternal;
      pools.back().levels += last.levels;
      pools.back().strongestInternal = last.strongestInternal;
    }
  }
  std::vector<LabelPoint> points;
  for (const Pool& pool : pools) {
    const int label = std::clamp(int(std::lround(pool.rating())), LABEL_ELO_MIN, LABEL_ELO_MAX);
    const double internal =
        std::clamp(snapInternalLevel(pool.weightedInternal / pool.weight),
                   double(INTERNAL_ELO_MIN), double(INTERNAL_ELO_MAX));
    if (!points.empty() && label <= points.back().label)
      continue;
    points.push_back({label, internal});
  }
  // Levels pooled at the top all reach the ceiling at the measured clock; labels above it get
  // the strongest of them, which is the strongest at slower clocks.
  const Pool& top = pools.back();
  if (top.levels > 1 && !points.empty() && points.back().label < LABEL_ELO_MAX &&
      top.strongestInternal > points.back().internal)
    points.push_back({points.back().label + 1, top.strongestInternal});
  return points;
}

std::vector<MeasuredLevel> measured_levels(const Campaign& list, const CampaignFit& fit,
                                           const std::string& style) {
  std::vector<MeasuredLevel> levels;
  for (size_t i = 0; i < fit.players.size(); ++i) {
    const Participant* p = find_participant(list, fit.players[i].id);
    if (!p || p->ruler || fit.ratings[i].games == 0) continue;
    // Only bots that name their internal level say which level played; a labelled bot's
    // level depends on the map in force when it played.
    const std::string bot = bot_option(*p);
    const double internal = directInternalElo(bot);
    if (internal < 0 || bot.substr(bot.find('-') + 1) != style) continue;
    levels.push_back({internal, fit.ratings[i].rating, fit.ratings[i].margin});
  }
  return levels;
}

bool calibration_from_fit(const Campaign& list, const std::string& listName,
                          const CampaignFit& fit, const std::string& style, LabelMap& map,
                          std::string& error) {
  map.points = monotone_label_points(measured_levels(list, fit, style));
  if (map.points.size() < 2) {
    error = "fewer than two measured " + style + " levels: no calibration map";
    return false;
  }
  // Every ruler with the rating the fit used: fixed for an anchor, measured for the others.
  std::string rulers, anchors;
  for (size_t i = 0; i < fit.players.size(); ++i) {
    const FitPlayer& p = fit.players[i];
    const FitRating& r = fit.ratings[i];
    if (p.anchor) anchors += (anchors.empty() ? "" : ", ") + p.id + "=" + eloText(*p.anchor);
    if (!p.ruler || p.anchor) continue;
    rulers += (rulers.empty() ? "" : ", ") + p.id + "=" +
              (r.games ? eloText(r.rating) + "±" + eloText(r.margin) : "unplayed");
  }
  std::set<std::string> clocks;
  for (const PairingScore& s : fit.pairings) clocks.insert(s.clock);
  std::string clockList;
  for (const std::string& clock : clocks) clockList += (clockList.empty() ? "" : ", ") + clock;
  map.header = {
      "Talvek Elo labels: label internal-level (the internal level that plays at the label)",
      "measured " + utcNow("%Y-%m-%d %H:%M UTC") + " by talvek --calibrate fit from " +
          std::to_string(fit.games) + " games of " + listName,
      "method: maximum likelihood, logistic Elo, draws half a point, anchors fixed; " + style +
          " style levels, smoothed over the seven nearest levels, made monotone",
      "anchors (fixed ratings): " + anchors,
      "clocks: " + clockList,
  };
  // One clock: the map says so, and the labels beyond its strongest level name it.
  if (clocks.size() == 1) map.clock = *clocks.begin();
  if (!rulers.empty()) map.header.push_back("rulers (measured ratings, 95 % intervals): " + rulers);
  return true;
}

}  // namespace talvek::calibration

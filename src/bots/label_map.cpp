/*
 * Reads, checks, writes and looks up the table that maps Elo labels to internal levels.
 * parseLabelMap checks rows while reading and writeLabelMap checks the whole map before writing,
 * both through rowProblem, so a file and a map built in code obey the same row rules. The lookups
 * rely on those rules, above all on rising labels, and do not check again. They accept an empty
 * map, which means no calibration.
 */
#include "bots/label_map.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "bots/elo_profile.h"
#include "bots/text_words.h"

namespace talvek::bots {

namespace {

// Why the point cannot follow previous (nullptr for the first row); empty when it can.
std::string rowProblem(const LabelPoint* previous, const LabelPoint& point) {
  if (point.label < LABEL_ELO_MIN || point.label > LABEL_ELO_MAX)
    return "label " + std::to_string(point.label) + " outside " + std::to_string(LABEL_ELO_MIN) +
           ".." + std::to_string(LABEL_ELO_MAX);
  if (point.internal < INTERNAL_ELO_MIN || point.internal > INTERNAL_ELO_MAX)
    return "internal level " + internalLevelText(point.internal) + " outside " +
           std::to_string(INTERNAL_ELO_MIN) + ".." + std::to_string(INTERNAL_ELO_MAX);
  // Equal labels are refused too, since internalEloOf divides by the distance between neighbours.
  if (previous && point.label <= previous->label)
    return "label " + std::to_string(point.label) + " does not follow " +
           std::to_string(previous->label) + " in increasing order";
  // Equal levels pass: two labels may share one level, which gives a flat stretch.
  if (previous && point.internal < previous->internal)
    return "internal level " + internalLevelText(point.internal) + " is below " +
           internalLevelText(previous->internal) + " of a weaker label";
  return {};
}

// "label internal" with nothing after it; the reason when the line is not such a row.
std::string parseRow(std::string_view line, LabelPoint& point) {
  size_t pos = 0;
  const std::string_view label = nextWord(line, pos);
  const std::string_view internal = nextWord(line, pos);
  if (internal.empty()) return "expected two numbers: label internal";
  if (!parseInteger(label, point.label))
    return "label '" + std::string(label) + "' is not an integer";
  if (!parseLevelNumber(internal, point.internal))
    return "internal level '" + std::string(internal) +
           "' is not a number of at most four digits and two decimals";
  if (const std::string_view extra = nextWord(line, pos); !extra.empty())
    return "unexpected '" + std::string(extra) + "' after the two numbers";
  return {};
}

// "1+0", "60+0.6": seconds and increment, each digits with at most one point.
bool isClockText(std::string_view text) {
  // The split is at the first plus, so a second one falls into the increment and fails the digit
  // test. Equal find and rfind mean one point or none.
  const size_t plus = text.find('+');
  if (plus == std::string_view::npos) return false;
  for (const std::string_view part : {text.substr(0, plus), text.substr(plus + 1)}) {
    if (part.empty() || part.front() == '.' || part.back() == '.' ||
        part.find_first_not_of("0123456789.") != std::string_view::npos ||
        part.find('.') != part.rfind('.'))
      return false;
  }
  return true;
}

// "clock <seconds+increment>", once; the reason when the line is not that.
std::string parseClockLine(std::string_view line, LabelMap& map) {
  size_t pos = 0;
  nextWord(line, pos);
  const std::string_view clock = nextWord(line, pos);
  if (!nextWord(line, pos).empty() || !isClockText(clock))
    return "expected 'clock <seconds+increment>', such as 'clock 60+0.6'";
  if (!map.clock.empty()) return "a second clock line";
  map.clock = std::string(clock);
  return {};
}

std::string mapProblem(const LabelMap& map) {
  if (map.points.empty()) return "no rows (expected lines: label internal)";
  if (!map.clock.empty() && !isClockText(map.clock)) return "clock '" + map.clock + "' is not seconds+increment";
  for (size_t i = 0; i < map.points.size(); ++i) {
    const std::string problem = rowProblem(i ? &map.points[i - 1] : nullptr, map.points[i]);
    if (!problem.empty()) return "row " + std::to_string(i + 1) + ": " + problem;
  }
  return {};
}

}  // namespace

bool parseLabelMap(std::istream& in, LabelMap& map, std::string& error) {
  // Filled apart from map, so a failed read leaves the caller's map as it was.
  LabelMap parsed;
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    const size_t first = line.find_first_not_of(BLANKS);
    if (first == std::string::npos) continue;
    if (line[first] == '#') {
      std::string_view text = std::string_view(line).substr(first + 1);
      // Only one space goes, the one labelMapText puts back, so deeper indentation survives a read
      // and a write.
      if (text.starts_with(' ')) text.remove_prefix(1);
      while (!text.empty() && BLANKS.find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
      // Comments after the first row are dropped and would be lost when the map is written again.
      if (parsed.points.empty()) parsed.header.emplace_back(text);
      continue;
    }
    if (std::string_view(line).substr(first).starts_with("clock")) {
      const std::string problem = parseClockLine(line, parsed);
      if (!problem.empty()) {
        error = "line " + std::to_string(lineNumber) + ": " + problem;
        return false;
      }
      continue;
    }
    LabelPoint point;
    std::string problem = parseRow(line, point);
    if (problem.empty())
      problem = rowProblem(parsed.points.empty() ? nullptr : &parsed.points.back(), point);
    if (!problem.empty()) {
      error = "line " + std::to_string(lineNumber) + ": " + problem;
      return false;
    }
    parsed.points.push_back(point);
  }
  if (parsed.points.empty()) {
    error = "line " + std::to_string(lineNumber + 1) + ": " + mapProblem(parsed);
    return false;
  }
  map = std::move(parsed);
  return true;
}

std::string labelMapText(const LabelMap& map) {
  std::ostringstream text;
  for (const std::string& line : map.header) text << (line.empty() ? "#" : "# " + line) << '\n';
  if (!map.clock.empty()) text << "clock " << map.clock << '\n';
  for (const LabelPoint& point : map.points)
    text << point.label << ' ' << internalLevelText(point.internal) << '\n';
  return text.str();
}

bool writeLabelMap(const std::string& path, const LabelMap& map, std::string& error) {
  // Checked before opening, because trunc would empty an existing file even when the map is then
  // refused.
  if (const std::string problem = mapProblem(map); !problem.empty()) {
    error = "calibration map not written: " + problem;
    return false;
  }
  std::ofstream out(path, std::ios::trunc);
  if (out) out << labelMapText(map);
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

double internalEloOf(const LabelMap& map, int label) {
  const std::vector<LabelPoint>& points = map.points;
  if (points.empty()) return label;
  // Labels at or beyond an end take that end's level; nothing is extrapolated. A map with one row
  // is answered by these two returns.
  if (label <= points.front().label) return snapInternalLevel(points.front().internal);
  if (label >= points.back().label) return snapInternalLevel(points.back().internal);
  // The label now lies strictly between the first and the last, so the loop stops inside the list.
  size_t upper = 1;
  while (points[upper].label < label) ++upper;
  const LabelPoint& low = points[upper - 1];
  const LabelPoint& high = points[upper];
  // With rows "1000 900" and "1200 1000", label 1050 gives 50 / 200 = 0.25 and so level 925. The
  // cast keeps the division from being cut to a whole number.
  const double fraction = double(label - low.label) / (high.label - low.label);
  return snapInternalLevel(low.internal + fraction * (high.internal - low.internal));
}

int labelReach(const LabelMap& map, int label) {
  // 0 means there is no map or the label does not pass the last row: with that row at 2400, label
  // 2600 gives 2400 and label 2400 gives 0.
  return !map.points.empty() && label > map.points.back().label ? map.points.back().label : 0;
}

}  // namespace talvek::bots

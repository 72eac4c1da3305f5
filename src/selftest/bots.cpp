// Self-tests of the personalities: styles, Elo levels, bot ids, the data files and applying
// a style over the neutral baseline.
#include <fstream>
#include <sstream>

#include "bots/bot_catalog.h"
#include "bots/data_files.h"
#include "bots/elo_profile.h"
#include "bots/styles.h"
#include "eval/weights.h"
#include "selftest/groups.h"

namespace talvek::selftest {

using namespace botdata;
using namespace bots;
using namespace eval;

namespace {

// Every non-empty line that is not a comment names one bot.
int countBots(std::istream& in) {
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    // getline leaves the carriage return of a CRLF file in place; without removing it, a blank
    // line would have length 1 and count as a bot.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') ++count;
  }
  return count;
}

// Derived from the tables, so it follows them when they grow; with the 5 styles and 43 levels
// checked below it is 215.
int expectedBotCount() { return int(STYLE_PROFILES.size() * eloLevels().size()); }

// Round trip over every style and level, once with the style's id and once with its bot word, so
// both spellings must resolve. The fallback -1 is not a level and exposes an id that fails to
// parse. Styles are compared by address, so the lookup has to return the element of STYLE_PROFILES
// itself and not a copy.
bool idsResolve() {
  for (const StyleProfile& style : STYLE_PROFILES)
    for (int elo : eloLevels())
      for (std::string_view word : {style.id, botStyleWord(style)}) {
        const std::string id = botId(elo, word);
        if (eloOfBot(id, -1) != elo || styleOfBot(id) != &style) return false;
      }
  return true;
}

// 0 stands for no node limit, the most a level can get.
uint64_t nodeAllowance(const EloLevel& level) {
  return level.nodeLimit == 0 ? UINT64_MAX : uint64_t(level.nodeLimit);
}

// Comparing neighbours is enough, because the order carries over from pair to pair. Equal limits
// are allowed. It relies on the levels being listed in ascending order, which the step check in
// selftestPersonalities establishes separately.
bool handicapMonotone() {
  const std::vector<int> levels = eloLevels();
  for (size_t i = 1; i < levels.size(); ++i) {
    const EloLevel weaker = eloLevel(levels[i - 1]), stronger = eloLevel(levels[i]);
    if (stronger.maxDepth < weaker.maxDepth || nodeAllowance(stronger) < nodeAllowance(weaker) ||
        stronger.moveError > weaker.moveError || stronger.blunderPct > weaker.blunderPct ||
        stronger.moveNoise > weaker.moveNoise)
      return false;
  }
  return true;
}

bool readable(const std::string& path) {
  std::ifstream file(path);
  // An opened but empty file does not count: peek returns end-of-file there.
  return file && file.peek() != std::ifstream::traits_type::eof();
}

bool allWeightsAtDefault() {
  for (int i = 0; i < weight_count(); ++i)
    if (weight_current(i) != weight_row(i).defaultValue) return false;
  return true;
}

}  // namespace

void selftestPersonalities(SelfTestReport& report) {
  report.check(STYLE_PROFILES.size() == 5,
               describe("five style profiles (", STYLE_PROFILES.size(), ")"));
  const std::vector<int> levels = eloLevels();
  // From 700 to 2800 in steps of 50 makes 2100 / 50 + 1 = 43 levels. The ends are tested as well
  // as the steps, since a shifted range would have the same count and spacing.
  bool stepped = levels.size() == 43 && levels.front() == ELO_MIN && levels.back() == ELO_MAX;
  for (size_t i = 1; stepped && i < levels.size(); ++i) stepped = levels[i] - levels[i - 1] == 50;
  report.check(stepped, describe("43 Elo levels 700..2800 step 50 (", levels.size(), ")"));
  std::istringstream catalog(botsText());
  const int bots = countBots(catalog);
  report.check(bots == expectedBotCount(), describe("bot catalog size = styles x levels (", bots, ")"));
  report.check(idsResolve(), "bot ids resolve back to Elo level and style");
  report.check(handicapMonotone(),
               "Elo handicap is monotone (stronger level never gets weaker limits)");
}

void selftestDataFiles(SelfTestReport& report, const std::string& dataDir) {
  std::ifstream botFile(dataDir + "/bots.txt");
  // A file that cannot be opened counts as 0 bots, so it fails the same check as an incomplete
  // one.
  const int bots = botFile ? countBots(botFile) : 0;
  report.check(bots == expectedBotCount(), describe("data/bots.txt contains ", bots,
                                                    " bots (expected ", expectedBotCount(), ")"));
  report.check(readable(dataDir + "/styles.txt"), "data/styles.txt is readable");
  report.check(readable(dataDir + "/elo_profile.txt"), "data/elo_profile.txt is readable");
  report.check(readable(dataDir + "/weights_default.txt"), "data/weights_default.txt is readable");
}

void selftestStyles(SelfTestReport& report) {
  // The order matters: the value is read before any style is applied, and \"normal\" is checked
  // before reset_weights, which would hide an incomplete restore. The final reset leaves the
  // shared weights at their baseline for later tests, whatever the outcome here.
  const int neutral = weight_value("Aggression.KingAttack");
  applyStyle("thunder");
  const bool changed = weight_value("Aggression.KingAttack") != neutral;
  applyStyle("normal");
  const bool restored = weight_value("Aggression.KingAttack") == 100 && allWeightsAtDefault();
  reset_weights();
  report.check(changed && restored,
               "applyStyle sets the style weights and restores the neutral baseline");
}

}  // namespace talvek::selftest

/*
 * Turns bot ids into a style and a playing strength, applies them, and reads and lists the catalog
 * of known bots. An id is "v" plus an Elo label or "i" plus an internal level, then a dash and a
 * style word. Strength and style come from the id alone; the catalog supplies just the display
 * name, so a bot missing from it can still be played.
 */
#include "bots/bot_catalog.h"

#include <mutex>
#include <sstream>

#include "bots/elo_label.h"
#include "bots/styles.h"
#include "bots/text_words.h"
#include "core/output.h"

namespace talvek::bots {

using namespace botdata;
using namespace core;

namespace {

std::string currentBotId;

// The pointer leads into the catalog vector and is valid only until that changes.
const BotProfile* findInCatalog(const std::string& id) {
  for (const BotProfile& bot : botCatalog())
    if (bot.id == id) return &bot;
  return nullptr;
}

}  // namespace

std::string botId(int elo, std::string_view styleWord) {
  std::string id = "v";
  id += std::to_string(elo);
  id += '-';
  id += styleWord;
  return id;
}

const StyleProfile* styleOfBot(std::string_view id) {
  const size_t dash = id.find('-');
  if (dash == std::string_view::npos) return nullptr;
  return findStyle(id.substr(dash + 1));
}

int eloOfBot(std::string_view id, int fallback) {
  if (id.size() < 2 || id[0] != 'v') return fallback;
  // Without a dash the length stays huge and substr takes the rest, so "v1500" also reads as 1500.
  const std::string_view digits = id.substr(1, id.find('-') - 1);
  // Four digits at most also keeps the sum below from overflowing.
  if (digits.empty() || digits.size() > 4) return fallback;
  int elo = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return fallback;
    elo = elo * 10 + (c - '0');
  }
  return elo >= ELO_MIN && elo <= ELO_MAX ? elo : fallback;
}

// -1 means the id is not a valid "i" id. Callers test for >= 0, which relies on valid levels not
// being negative.
double directInternalElo(std::string_view id) {
  const size_t dash = id.find('-');
  if (id.empty() || id[0] != 'i' || dash == std::string_view::npos) return -1;
  double level = 0;
  if (!parseLevelNumber(id.substr(1, dash - 1), level)) return -1;
  return level >= INTERNAL_ELO_MIN && level <= INTERNAL_ELO_MAX ? snapInternalLevel(level) : -1;
}

// An "i" level loses its fraction here. A "v" id with an unreadable or out-of-range Elo counts as
// ELO_MAX, not as an error.
int shownEloOfBot(std::string_view id) {
  const double direct = directInternalElo(id);
  return direct >= 0 ? int(direct) : eloOfBot(id, ELO_MAX);
}

// An "i" level is used as it is, while a "v" label must first be converted to the internal scale.
double internalEloOfBot(std::string_view id) {
  const double direct = directInternalElo(id);
  return direct >= 0 ? direct : internalEloOfLabel(eloOfBot(id, ELO_MAX));
}

std::string botLevelNote(std::string_view id) {
  const double internal = internalEloOfBot(id);
  if (directInternalElo(id) >= 0) return " internal " + internalLevelText(internal);
  return internalLevelNote(internal) + labelReachNote(eloOfBot(id, ELO_MAX));
}

// Needs elo >= ELO_MIN, or the index can turn negative. ELO_MIN + 700 gives 7 % 5 = 2, the style's
// third name.
std::string displayName(int elo, const StyleProfile& style) {
  const int nameIndex = ((elo - ELO_MIN) / 100) % BOT_NAMES_PER_STYLE;
  return std::string(botNames(style)[nameIndex]) + " " + std::to_string(elo);
}

bool parseBotLine(std::string_view line, BotProfile& bot) {
  // The comment is cut off before quotes are looked at, so a # inside a display name ends the line
  // too.
  const std::string_view text = trim(line.substr(0, line.find('#')));
  size_t pos = 0;
  const std::string_view id = nextWord(text, pos);
  const std::string_view eloWord = nextWord(text, pos);
  const std::string_view style = nextWord(text, pos);
  int elo = 0;
  // Blank and comment lines end here as well, before bot is changed.
  if (style.empty() || !parseInteger(eloWord, elo)) return false;

  std::string_view display;
  const size_t quote = text.find_first_not_of(BLANKS, pos);
  if (quote != std::string_view::npos && text[quote] == '"') {
    const size_t close = text.find('"', quote + 1);
    // Without a closing quote the name runs to the end of the line and no tags remain.
    const size_t end = close == std::string_view::npos ? text.size() : close;
    display = text.substr(quote + 1, end - quote - 1);
    pos = std::min(end + 1, text.size());
  }
  bot.id = std::string(id);
  bot.elo = elo;
  bot.style = std::string(style);
  bot.displayName = display.empty() ? bot.id : std::string(display);
  bot.tags = std::string(nextWord(text, pos));
  return true;
}

std::vector<BotProfile> readBotCatalog(std::istream& in) {
  std::vector<BotProfile> catalog;
  std::string line;
  // Reused for each line; a successful parse overwrites id, Elo, style, name and tags, so none
  // carry over.
  BotProfile bot;
  while (std::getline(in, line))
    if (parseBotLine(line, bot)) catalog.push_back(bot);
  return catalog;
}

std::vector<BotProfile>& botCatalog() {
  static std::vector<BotProfile> catalog;
  return catalog;
}

const std::string& currentBot() { return currentBotId; }

AppliedBot applyBot(const std::string& id) {
  // Stored even when the style is unknown; the caller then gets a null style and no strength is
  // applied.
  currentBotId = id;
  AppliedBot applied;
  applied.style = styleOfBot(id);
  if (!applied.style) return applied;
  applied.elo = shownEloOfBot(id);
  applied.internal = internalEloOfBot(id);
  // The rebuilt id uses the style's main word, so v1500-stier finds the entry v1500-thunder. The
  // id as given is tried next, and failing that it serves as the name.
  const BotProfile* entry = findInCatalog(botId(applied.elo, applied.style->id));
  if (!entry) entry = findInCatalog(id);
  applied.displayName = entry ? entry->displayName : id;

  applyStyle(applied.style->id);
  applyElo(applied.internal);
  applied.level = eloLevel(int(applied.internal));
  return applied;
}

void listBots() {
  std::lock_guard lock(outputMutex());
  std::ostream& out = uciOut();
  const std::vector<BotProfile>& catalog = botCatalog();
  if (catalog.empty()) {
    out << "info string no bot catalog found (expected data/bots.txt next to the binary)\n";
    return;
  }
  for (const BotProfile& bot : catalog)
    out << "info string bot " << bot.id << " " << bot.elo << " " << bot.style << " \""
        << bot.displayName << "\" " << bot.tags << labelReachNote(bot.elo) << '\n';
  out << "info string bots " << catalog.size() << '\n';
}

}  // namespace talvek::bots

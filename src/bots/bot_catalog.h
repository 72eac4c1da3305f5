#pragma once
// Bots: one style at one Elo level, named by ids such as v1200-thunder. Any well-formed id can
// be played; the catalog read from bots.txt adds display names and tags for listings. The Elo
// of a v-id is a label, played at the internal level the calibration map gives it.

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "botdata/style_table.h"
#include "bots/elo_profile.h"

namespace talvek::bots {

struct BotProfile {
  std::string id;
  std::string style;  // as written in the catalog file
  std::string displayName;
  std::string tags;
  int elo = 0;
};

// "v" + elo + "-" + style word.
std::string botId(int elo, std::string_view styleWord);
// The style named after the first "-" of the id; nullptr when there is none.
const botdata::StyleProfile* styleOfBot(std::string_view id);
// The Elo between "v" and the first "-" when it lies in 700..2800; otherwise the fallback.
int eloOfBot(std::string_view id, int fallback);
// The level of an id "i" + internal level + "-" + style word, which plays an internal level
// directly, past any calibration map (for measurements); the level may carry two decimals
// ("i727.4-normal", see snapInternalLevel). -1 for any other id.
double directInternalElo(std::string_view id);
// The Elo a bot shows: the whole level of an internal id, else the id's label (2800 without one).
int shownEloOfBot(std::string_view id);
// The internal level a bot plays at: its direct level, else the level its Elo label maps to.
double internalEloOfBot(std::string_view id);
// " internal N" for a bot whose internal level is worth showing beside its Elo: one that names
// its level directly, or any bot while a calibration map is in force; else empty.
std::string botLevelNote(std::string_view id);
// One of the style's five names, chosen by the Elo's hundreds, then the Elo: "Stier 1200".
std::string displayName(int elo, const botdata::StyleProfile& style);

// One catalog line: id, Elo, style, optional "display name", tags. False for lines that hold
// no bot (comments, blanks, unreadable id, Elo or style).
bool parseBotLine(std::string_view line, BotProfile& bot);
std::vector<BotProfile> readBotCatalog(std::istream& in);

// The catalog loaded at start-up, in file order; empty when no bots.txt was found.
std::vector<BotProfile>& botCatalog();
// The id given to the last applyBot.
const std::string& currentBot();

// What applyBot put in force, for the option layer to mirror and report.
struct AppliedBot {
  // nullptr when the id names no known style: then nothing changed.
  const botdata::StyleProfile* style = nullptr;
  int elo = 0;              // the Elo the bot shows
  double internal = 0;      // the internal level it plays at
  EloLevel level{};         // the handicaps of that level's whole part
  std::string displayName;  // from the catalog, else the id
};

// Remembers the id as the current bot and applies its style and Elo. Prints nothing.
AppliedBot applyBot(const std::string& id);
// The catalog as info lines, under the output lock.
void listBots();

}  // namespace talvek::bots

// Bot ids, display names and the catalog file reader.

#include <gtest/gtest.h>

#include <sstream>

#include "bots/bot_catalog.h"
#include "bots/data_files.h"
#include "bots/elo_profile.h"
#include "bots/styles.h"

using namespace talvek::botdata;
using namespace talvek::bots;

namespace {

// The ids are built from both the style id and the alternative word from botStyleWord(), and
// either spelling must lead back to the same level and style. Only spellings equal to style.id are
// counted, so 43 levels times 5 styles give 215. A style whose word equalled its id would be
// counted twice and break the total.
TEST(BotIds, EveryLevelAndStyleResolvesBack) {
  int count = 0;
  for (int elo : eloLevels())
    for (const StyleProfile& style : STYLE_PROFILES)
      for (std::string_view word : {style.id, botStyleWord(style)}) {
        const std::string id = botId(elo, word);
        // Addresses are compared here, so styleOfBot() has to return a pointer into STYLE_PROFILES
        // and not to a copy.
        EXPECT_EQ(styleOfBot(id), &style) << id;
        EXPECT_EQ(eloOfBot(id, -1), elo) << id;
        EXPECT_FALSE(displayName(elo, style).empty());
        count += word == style.id;
      }
  EXPECT_EQ(count, 215);
}

// The two halves of an id are read independently of each other. "v1200-" keeps its Elo although it
// has no style, while "x-fire" keeps its style and gets the fallback Elo. A number outside the
// levels, such as 650 or 3000, counts as unreadable and is not clamped.
TEST(BotIds, MalformedIdsFallBackOrFindNoStyle) {
  const struct {
    const char* id;
    const char* style;  // nullptr: no style
    int elo;            // -1: the fallback
  } cases[] = {
      {"v1200-stier", "thunder", 1200},
      {"v1200-thunder", "thunder", 1200},
      {"V1200-STIER", "thunder", -1},  // the "v" must be lower case
      {"v650-fire", "fire", -1},
      {"v3000-fire", "fire", -1},
      {"v2800-fire", "fire", 2800},
      {"v1200", nullptr, 1200},
      {"v1200-", nullptr, 1200},
      {"x-fire", "fire", -1},
      {"fire", nullptr, -1},
      {"", nullptr, -1},
      {"v", nullptr, -1},
      {"v-fire", "fire", -1},
      {"v12a0-fire", "fire", -1},
      {"v+1200-fire", "fire", -1},
      {"v000000001200-fire", "fire", -1},
      {"v1200-fire-extra", nullptr, 1200},  // the whole rest after the first "-" is the style
  };
  for (const auto& c : cases) {
    const StyleProfile* style = styleOfBot(c.id);
    // The null test comes first, so an unresolved style is reported as a failure instead of being
    // dereferenced.
    if (c.style)
      EXPECT_TRUE(style && style->id == c.style) << c.id;
    else
      EXPECT_EQ(style, nullptr) << c.id;
    EXPECT_EQ(eloOfBot(c.id, -1), c.elo) << c.id;
  }
}

// The name depends on the style and the Elo together: fortress is "Maus" at 750 and "Hase" at 800.
// The number behind the name is the full Elo, not the hundred.
TEST(BotIds, DisplayNamesCycleThroughTheStyleNamesByHundreds) {
  const struct {
    int elo;
    const char* style;
    const char* name;
  } cases[] = {
      {1200, "thunder", "Stier 1200"}, {750, "fortress", "Maus 750"},
      {800, "fortress", "Hase 800"},   {2800, "thunder", "Bulle 2800"},
      {1150, "normal", "Ausgleich 1150"},  {1650, "stone", "Schild 1650"},
  };
  for (const auto& c : cases) {
    const StyleProfile* style = findStyle(c.style);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(displayName(c.elo, *style), c.name);
  }
}

// A name that is absent or empty is replaced by the id. An unclosed quote takes the rest of the
// line as the name and leaves no tags. Blanks are skipped between fields but kept inside quotes,
// and a "#" ends the line.
TEST(BotCatalogFile, LinesAreReadWithOptionalQuotedNames) {
  const struct {
    const char* line;
    const char* id;
    int elo;
    const char* style;
    const char* display;
    const char* tags;
  } cases[] = {
      {"v1200-thunder 1200 thunder \"Stier 1200\" bold,sacrificial,gambit",
       "v1200-thunder", 1200, "thunder", "Stier 1200", "bold,sacrificial,gambit"},
      {"  \tv700-fire   700  fire \"Big  Name\"  hot # comment \r", "v700-fire", 700,
       "fire", "Big  Name", "hot"},
      {"v900-stone 900 stone", "v900-stone", 900, "stone", "v900-stone", ""},
      {"v900-stone 900 stone \"\" solid", "v900-stone", 900, "stone", "v900-stone",
       "solid"},
      {"v900-stone 900 stone plain", "v900-stone", 900, "stone", "v900-stone", "plain"},
      {"v900-stone 900 stone \"open ended", "v900-stone", 900, "stone", "open ended", ""},
  };
  for (const auto& c : cases) {
    // A fresh profile for each row keeps a field that the parser leaves unset from passing with
    // the previous row's value.
    BotProfile bot;
    ASSERT_TRUE(parseBotLine(c.line, bot)) << c.line;
    EXPECT_EQ(bot.id, c.id) << c.line;
    EXPECT_EQ(bot.elo, c.elo) << c.line;
    EXPECT_EQ(bot.style, c.style) << c.line;
    EXPECT_EQ(bot.displayName, c.display) << c.line;
    EXPECT_EQ(bot.tags, c.tags) << c.line;
  }
}

TEST(BotCatalogFile, LinesWithoutIdEloAndStyleAreSkipped) {
  for (const char* line : {"v900-stone abc stone", "v900-stone 900x stone", "v900-stone 900",
                           "# v900-stone 900 stone", "", "   \t\r"}) {
    BotProfile bot;
    EXPECT_FALSE(parseBotLine(line, bot)) << line;
  }
  // Of these five lines the comment, the empty one and the broken one are dropped, which leaves
  // two bots. A broken line therefore does not stop the lines after it from being read.
  std::istringstream in("# catalog\n\nv900-stone 900 stone\nbroken line\nv950-fire 950 fire\n");
  EXPECT_EQ(readBotCatalog(in).size(), 2u);
}

// The catalog is read back by position, so botsText() must list the bots level by level and,
// within a level, in the order of STYLE_PROFILES.
TEST(BotCatalogFile, GeneratedCatalogReadsBackEveryBot) {
  std::istringstream in(botsText());
  const std::vector<BotProfile> catalog = readBotCatalog(in);
  // This has to be an ASSERT, because the loop below indexes the catalog up to 43 * 5 = 215
  // entries without a bounds check.
  ASSERT_EQ(catalog.size(), 215u);
  size_t i = 0;
  for (int elo : eloLevels())
    for (const StyleProfile& style : STYLE_PROFILES) {
      const BotProfile& bot = catalog[i++];
      EXPECT_EQ(bot.id, botId(elo, style.id));
      EXPECT_EQ(bot.elo, elo);
      EXPECT_EQ(bot.style, style.id);
      EXPECT_EQ(bot.displayName, displayName(elo, style));
      EXPECT_EQ(bot.tags, style.tags);
    }
}

}  // namespace

// Bot ids, display names, the catalog file reader and applying a bot.

#include <gtest/gtest.h>

#include <sstream>

#include "bots/bot_catalog.h"
#include "bots/data_files.h"
#include "bots/elo_profile.h"
#include "bots/styles.h"
#include "core/output.h"
#include "eval/weights.h"
#include "uci/options.h"

using talvek::botdata::STYLE_PROFILES;
using talvek::botdata::StyleProfile;
using talvek::bots::applyElo;
using talvek::bots::applyStyle;
using talvek::bots::botCatalog;
using talvek::bots::botId;
using talvek::bots::BotProfile;
using talvek::bots::botsText;
using talvek::bots::botStyleWord;
using talvek::bots::currentBot;
using talvek::bots::displayName;
using talvek::bots::eloLevels;
using talvek::bots::eloOfBot;
using talvek::bots::findStyle;
using talvek::bots::fullStrength;
using talvek::bots::listBots;
using talvek::bots::parseBotLine;
using talvek::bots::readBotCatalog;
using talvek::bots::styleOfBot;
using talvek::core::setUciOut;
using talvek::eval::evalParams;
using talvek::eval::GW_PST;
using talvek::eval::reset_weights;
using talvek::eval::set_weight;
using talvek::eval::weight_count;
using talvek::eval::weight_current;
using talvek::search::StrengthLimits;
using talvek::search::strengthLimits;
using talvek::uci::buildOptions;
using talvek::uci::findOption;
using talvek::uci::selectBot;

namespace {

std::vector<int> currentWeights() {
  std::vector<int> values;
  for (int i = 0; i < weight_count(); ++i) values.push_back(weight_current(i));
  return values;
}

TEST(BotIds, EveryLevelAndStyleResolvesBack) {
  int count = 0;
  for (int elo : eloLevels())
    for (const StyleProfile& style : STYLE_PROFILES)
      for (std::string_view word : {style.id, botStyleWord(style)}) {
        const std::string id = botId(elo, word);
        EXPECT_EQ(styleOfBot(id), &style) << id;
        EXPECT_EQ(eloOfBot(id, -1), elo) << id;
        EXPECT_FALSE(displayName(elo, style).empty());
        count += word == style.id;
      }
  EXPECT_EQ(count, 215);
}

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
    if (c.style)
      EXPECT_TRUE(style && style->id == c.style) << c.id;
    else
      EXPECT_EQ(style, nullptr) << c.id;
    EXPECT_EQ(eloOfBot(c.id, -1), c.elo) << c.id;
  }
}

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
  std::istringstream in("# catalog\n\nv900-stone 900 stone\nbroken line\nv950-fire 950 fire\n");
  EXPECT_EQ(readBotCatalog(in).size(), 2u);
}

TEST(BotCatalogFile, GeneratedCatalogReadsBackEveryBot) {
  std::istringstream in(botsText());
  const std::vector<BotProfile> catalog = readBotCatalog(in);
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

class ApplyBotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buildOptions();
    setUciOut(&out);
  }
  void TearDown() override {
    setUciOut(&std::cout);
    botCatalog().clear();
    reset_weights();
    fullStrength();
  }
  std::string printed() {
    const std::string text = out.str();
    out.str("");
    return text;
  }
  std::ostringstream out;
};

TEST_F(ApplyBotTest, BotAppliesItsStyleAndEloAndMirrorsThemInTheOptions) {
  selectBot("v1200-stier");
  EXPECT_EQ(printed(),
            "info string bot v1200-stier elo 1200 style thunder name \"v1200-stier\"\n"
            "info string applied: 17 style weights, depth 8, nodes 36025, eval noise 29 cp, "
            "move noise 21 cp, blunder 7.8%\n");
  EXPECT_EQ(currentBot(), "v1200-stier");
  const std::vector<int> botWeights = currentWeights();
  applyStyle("thunder");
  EXPECT_EQ(botWeights, currentWeights());
  EXPECT_EQ(strengthLimits().maxDepth, 8);
  EXPECT_EQ(strengthLimits().nodeLimit, 36025u);
  EXPECT_EQ(strengthLimits().blunder, 8);
  EXPECT_EQ(evalParams().KnowledgeScale[GW_PST], 62);
  EXPECT_EQ(findOption("UCI_Elo")->value, "1200");
  EXPECT_EQ(findOption("Style")->value, "Thunder");
  EXPECT_EQ(findOption("UCI_LimitStrength")->value, "true");
  EXPECT_EQ(findOption("Aggression.KingAttack")->value, "220");
}

TEST_F(ApplyBotTest, CatalogSuppliesTheDisplayName) {
  std::istringstream in("v1200-thunder 1200 thunder \"Stier 1200\" bold\n"
                        "v3000-fire 3000 fire \"Too Strong\" hot\n");
  botCatalog() = readBotCatalog(in);
  // Found by its canonical id, also when named by the bot word.
  selectBot("v1200-stier");
  EXPECT_NE(printed().find("name \"Stier 1200\"\n"), std::string::npos);
  // Found by the id as given; the Elo still falls back to 2800.
  selectBot("v3000-fire");
  EXPECT_NE(printed().find("info string bot v3000-fire elo 2800 style fire name \"Too Strong\"\n"),
            std::string::npos);
  EXPECT_EQ(strengthLimits().maxDepth, 22);
}

TEST_F(ApplyBotTest, UnknownStyleChangesNothing) {
  applyElo(1500);
  set_weight("Pawns.Isolated", -40);
  const std::vector<int> weights = currentWeights();
  const StrengthLimits limits = strengthLimits();

  selectBot("fire");
  EXPECT_EQ(printed(), "info string bot 'fire' not found\n");
  std::istringstream in(botsText());
  botCatalog() = readBotCatalog(in);
  selectBot("v1200-lightning");
  EXPECT_EQ(printed(),
            "info string bot 'v1200-lightning' not found (215 bots available, use the listbots "
            "command)\n");
  EXPECT_EQ(currentWeights(), weights);
  EXPECT_EQ(strengthLimits().maxDepth, limits.maxDepth);
  EXPECT_EQ(strengthLimits().nodeLimit, limits.nodeLimit);
  EXPECT_EQ(findOption("UCI_LimitStrength")->value, "false");
}

TEST_F(ApplyBotTest, ListingShowsEveryEntryAndTheCount) {
  listBots();
  EXPECT_EQ(printed(),
            "info string no bot catalog found (expected data/bots.txt next to the binary)\n");
  std::istringstream in("v700-fortress 700 fortress \"Maus 700\" defensive,solid\n"
                        "custom 1500 fire\n");
  botCatalog() = readBotCatalog(in);
  listBots();
  EXPECT_EQ(printed(),
            "info string bot v700-fortress 700 fortress \"Maus 700\" defensive,solid\n"
            "info string bot custom 1500 fire \"custom\" \n"
            "info string bots 2\n");
}

}  // namespace

// Selecting a bot through the options: its style and Elo applied, mirrored in the option table
// and confirmed in two lines; and the catalog listing.

#include <gtest/gtest.h>

#include <sstream>

#include "current_weights.h"
#include "bots/bot_catalog.h"
#include "bots/data_files.h"
#include "bots/elo_profile.h"
#include "bots/styles.h"
#include "core/output.h"
#include "eval/weights.h"
#include "search/strength.h"
#include "uci/options.h"

using namespace talvek::bots;
using namespace talvek::core;
using namespace talvek::eval;
using namespace talvek::search;
using namespace talvek::uci;

namespace {

// Drives selectBot() and listBots() and checks both the messages they print and the state they
// leave in the weights, the strength limits and the option table. The fixture sends UCI output to
// its own stream, and printed() hands that text over piece by piece. Catalog, weights and limits
// are shared by the whole process, so TearDown() puts them back after each test.
class ApplyBotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buildOptions();
    setUciOut(&out);
  }
  void TearDown() override {
    // The stream is a member of the fixture and dies with it, so output must be pointed back to
    // std::cout first.
    setUciOut(&std::cout);
    botCatalog().clear();
    reset_weights();
    fullStrength();
  }
  std::string printed() {
    const std::string text = out.str();
    // Emptying the stream makes each call return only what was printed since the one before.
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
  // Applying the style again on its own must change nothing, which shows that the bot's weights
  // are those of its style.
  applyStyle("thunder");
  EXPECT_EQ(botWeights, currentWeights());
  EXPECT_EQ(strengthLimits().maxDepth, 8);
  EXPECT_EQ(strengthLimits().nodeLimit, 36025u);
  // The message shows 7.8%, while the limit holds the whole number 8.
  EXPECT_EQ(strengthLimits().blunder, 8);
  EXPECT_EQ(evalParams().KnowledgeScale[GW_PST], 62);
  EXPECT_EQ(findOption("UCI_Elo")->value, "1200");
  EXPECT_EQ(findOption("Style")->value, "Thunder");
  EXPECT_EQ(findOption("UCI_LimitStrength")->value, "true");
  EXPECT_EQ(findOption("Aggression.KingAttack")->value, "220");
}

TEST_F(ApplyBotTest, CatalogSuppliesTheDisplayName) {
  // The first entry's id says thunder, but the test asks for stier; the second has an Elo of 3000.
  std::istringstream in("v1200-thunder 1200 thunder \"Stier 1200\" bold\n"
                        "v3000-fire 3000 fire \"Too Strong\" hot\n");
  botCatalog() = readBotCatalog(in);
  // Found by its canonical id, also when named by the bot word.
  selectBot("v1200-stier");
  EXPECT_NE(printed().find("name \"Stier 1200\"\n"), std::string::npos);
  // Found by the id as given; the Elo still falls back to 2800.
  selectBot("v3000-fire");
  // The name comes from the catalog, but its Elo of 3000 does not: 2800 is used.
  EXPECT_NE(printed().find("info string bot v3000-fire elo 2800 style fire name \"Too Strong\"\n"),
            std::string::npos);
  EXPECT_EQ(strengthLimits().maxDepth, 22);
}

TEST_F(ApplyBotTest, UnknownStyleChangesNothing) {
  // Start from a strength and a weight that a bot would overwrite, so that a partly applied
  // selection shows up below.
  applyElo(1500);
  set_weight("Pawns.Isolated", -40);
  const std::vector<int> weights = currentWeights();
  const StrengthLimits limits = strengthLimits();

  // The catalog is still empty here, so the message has no count; once it is loaded, the same
  // failure names the 215 bots.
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
  // applyElo() was called directly above, and this option still reads false.
  EXPECT_EQ(findOption("UCI_LimitStrength")->value, "false");
}

TEST_F(ApplyBotTest, ListingShowsEveryEntryAndTheCount) {
  listBots();
  EXPECT_EQ(printed(),
            "info string no bot catalog found (expected data/bots.txt next to the binary)\n");
  // The second entry has neither name nor tags: its id stands in for the name, and the empty tags
  // leave a space at the end of the line.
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

// Play styles: the compiled-in table, lookup by id or bot word, applying a style over the
// neutral baseline and blending neighbouring styles by boldness.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bots/styles.h"
#include "eval/weights.h"

using namespace talvek::botdata;
using namespace talvek::bots;
using namespace talvek::eval;

namespace {

std::vector<int> currentWeights() {
  std::vector<int> values;
  for (int i = 0; i < weight_count(); ++i) values.push_back(weight_current(i));
  return values;
}

// The result of applyStyle is dropped, so callers must pass a word it knows; an unknown one would
// return the weights already in force.
std::vector<int> weightsAfterStyle(std::string_view style) {
  applyStyle(style);
  return currentWeights();
}

std::vector<int> weightsAfterBoldness(int boldness) {
  applyBoldness(boldness);
  return currentWeights();
}

int weight(const char* name) { return weight_value(name); }

class StylesTest : public ::testing::Test {
 protected:
  // Weights are shared by the whole process. Without this reset a style applied in one test would
  // leak into the next, and NeutralStyleRestoresTheBaseline, which takes its defaults from the
  // current weights, would start from the wrong values.
  void TearDown() override { reset_weights(); }
};

TEST_F(StylesTest, FiveStylesInLevelOrder) {
  const char* ids[] = {"fortress", "stone", "normal", "fire", "thunder"};
  const size_t overrideCounts[] = {17, 15, 0, 15, 17};
  for (int i = 0; i < STYLE_COUNT; ++i) {
    const StyleProfile& style = STYLE_PROFILES[i];
    EXPECT_EQ(style.level, i + 1);
    EXPECT_EQ(style.id, ids[i]);
    EXPECT_EQ(style.overrides.size(), overrideCounts[i]) << style.id;
    EXPECT_EQ(botNames(style).size(), 5u);
    EXPECT_EQ(style.tags.find(' '), std::string_view::npos);
  }
}

TEST_F(StylesTest, OverridesNameRegistryWeightsWithinTheirRange) {
  for (const StyleProfile& style : STYLE_PROFILES)
    for (const WeightOverride& entry : style.overrides) {
      // weight_index reports an unknown name as a negative number, so the fatal ASSERT must come
      // before weight_row uses the index.
      const int index = weight_index(std::string(entry.name));
      ASSERT_GE(index, 0) << style.id << " " << entry.name;
      EXPECT_GE(entry.value, weight_row(index).minimum) << entry.name;
      EXPECT_LE(entry.value, weight_row(index).maximum) << entry.name;
    }
}

TEST_F(StylesTest, LookupAcceptsIdsAndBotWordsInAnyCase) {
  // The last cases rule out looser matching: "fir" shows that a prefix is not enough, and "fire "
  // that a trailing blank is not trimmed.
  const struct {
    const char* text;
    const char* id;  // nullptr: no style
  } cases[] = {
      {"fire", "fire"},          {"FIRE", "fire"},       {"Angriffslustig", "fire"},
      {"stier", "thunder"},      {"Fortress", "fortress"}, {"furchtsam", "fortress"},
      {"vorsichtig", "stone"},   {"ausgeglichen", "normal"}, {"Lightning", nullptr},
      {"", nullptr},             {"fir", nullptr},       {"fire ", nullptr},
  };
  for (const auto& c : cases) {
    const StyleProfile* style = findStyle(c.text);
    if (c.id)
      ASSERT_TRUE(style && style->id == c.id) << c.text;
    else
      EXPECT_EQ(style, nullptr) << c.text;
  }
}

TEST_F(StylesTest, ApplyingAStyleWritesItsOverridesOverTheDefaults) {
  for (const StyleProfile& style : STYLE_PROFILES) {
    SCOPED_TRACE(style.id);
    set_weight("Pawns.Isolated", -99);  // must not survive: styles start from the defaults
    ASSERT_TRUE(applyStyle(style.name));
    // Walks the whole registry rather than just the overrides, which also catches a weight changed
    // without the style naming it.
    for (int i = 0; i < weight_count(); ++i) {
      int expected = weight_row(i).defaultValue;
      for (const WeightOverride& entry : style.overrides)
        if (entry.name == weight_row(i).name) expected = entry.value;
      EXPECT_EQ(weight_current(i), expected) << weight_row(i).name;
    }
  }
}

TEST_F(StylesTest, NeutralStyleRestoresTheBaseline) {
  const std::vector<int> defaults = currentWeights();
  ASSERT_TRUE(applyStyle("stier"));
  // Proves that the first style took effect; otherwise the comparison with the defaults below
  // could pass without anything having been restored.
  EXPECT_EQ(weight("Aggression.KingAttack"), 220);
  ASSERT_TRUE(applyStyle("ausgeglichen"));
  EXPECT_EQ(currentWeights(), defaults);
}

TEST_F(StylesTest, SpellingsOfOneStyleHaveTheSameEffect) {
  const std::vector<int> fire = weightsAfterStyle("fire");
  for (const char* text : {"angriffslustig", "FIRE", "ANGRIFFSLUSTIG", "Fire"})
    EXPECT_EQ(weightsAfterStyle(text), fire) << text;
}

TEST_F(StylesTest, UnknownStyleChangesNothing) {
  // A value set by hand shows that a failed lookup leaves the current weights alone instead of
  // first resetting them to the defaults.
  set_weight("Group.Pawns", 140);
  const std::vector<int> before = currentWeights();
  EXPECT_FALSE(applyStyle("Lightning"));
  EXPECT_EQ(currentWeights(), before);
}

TEST_F(StylesTest, WholeBoldnessTensAreTheStyles) {
  // Boldness below 10 acts as 10 and above 50 as 50.
  const struct {
    int boldness;
    const char* style;
  } cases[] = {{10, "fortress"}, {20, "stone"}, {30, "normal"}, {40, "fire"}, {50, "thunder"},
               {9, "fortress"},  {-5, "fortress"}, {70, "thunder"},
               // Normal sets nothing, so blending Stone towards it keeps Stone's values.
               {25, "stone"}};
  for (const auto& c : cases)
    EXPECT_EQ(weightsAfterBoldness(c.boldness), weightsAfterStyle(c.style)) << c.boldness;
}

TEST_F(StylesTest, BoldnessBlendsTowardsTheNextStyle) {
  // The blend is lower + (upper - lower) * (boldness - lower ten) / 10, with the division
  // truncated before the sum: for 13, -45 / 10 gives -4 and 130 - 4 is 126, where truncating 125.5
  // would give 125. Missing weights are not symmetric: one absent from the upper style keeps the
  // lower value, one absent from the lower style blends from its default.
  const struct {
    int boldness;
    const char* weight;
    int value;
  } cases[] = {
      {15, "Group.KingSafety", 175},           // halfway between 200 and 150
      {15, "KingSafety.ShieldMissing", -35},   // Stone lacks it: Fortress's value stays
      {15, "Pst.KingMgShelter", 30},
      {13, "Group.Drawish", 126},              // 130 - 45 / 10, truncated toward zero
      {11, "Misc.Contempt", -23},
      {35, "Aggression.Initiative", 125},      // halfway between Normal and Fire
      {33, "Rooks.OpenFileVsKing", 33},        // 30 + 3 * 12 / 10
      {45, "KingSafety.ShieldMissing", -16},   // Fire lacks it: blends from the default
      {45, "Pst.KingMgShelter", 16},
      {41, "Group.KingSafety", 106},
  };
  for (const auto& c : cases) {
    // The cases run without a reset between them, so they also rely on applyBoldness starting from
    // the defaults and not from the previous blend.
    applyBoldness(c.boldness);
    EXPECT_EQ(weight(c.weight), c.value) << c.boldness << " " << c.weight;
  }
}

}  // namespace

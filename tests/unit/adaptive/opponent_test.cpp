// UCI_Opponent: the values a GUI sends, and every malformed one named with its reason.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "adaptive/opponent.h"

using namespace talvek::adaptive;

// Runs parse_uci_opponent over tables of values made of a title, an elo, computer or human, and a
// name. An accepted value fills the Opponent; a refused one returns false with a reason in error.
// The fields are judged from left to right and the first bad one gives the reason: "GM" alone is
// refused for its elo, although the later fields are missing too.
TEST(Opponent, ReadsWellFormedOpponents) {
  const struct {
    const char* value;
    const char* title;
    // The word none gives an empty optional, which stays distinct from a rating of 0; both ends of
    // the range, 0 and 4000, are accepted.
    std::optional<int> elo;
    bool computer;
    // The name is the rest of the value, so it may hold spaces, and runs of them inside it are
    // kept.
    const char* name;
  } cases[] = {
      {"GM 2700 human Magnus Carlsen", "GM", 2700, false, "Magnus Carlsen"},
      {"none 1400 computer sf1350", "none", 1400, true, "sf1350"},
      {"WIM none human Anna", "WIM", std::nullopt, false, "Anna"},
      {"IM 0 computer x", "IM", 0, true, "x"},
      {"FM 4000 human a  b   c", "FM", 4000, false, "a  b   c"},
      {"WGM 1850 human Jo", "WGM", 1850, false, "Jo"},
  };
  for (const auto& c : cases) {
    Opponent opponent;
    std::string error;
    ASSERT_TRUE(parse_uci_opponent(c.value, opponent, error)) << c.value << ": " << error;
    EXPECT_EQ(opponent.title, c.title) << c.value;
    EXPECT_EQ(opponent.elo, c.elo) << c.value;
    EXPECT_EQ(opponent.computer, c.computer) << c.value;
    EXPECT_EQ(opponent.name, c.name) << c.value;
  }
}

TEST(Opponent, RefusesMalformedOpponentsWithTheReason) {
  // Titles are case-sensitive, and a missing word is quoted as ''. The elo must be a number as a
  // whole: 15OO, with two letters at its end, is not read as 15. A name of spaces alone counts as
  // none.
  const struct {
    const char* value;
    const char* error;
  } cases[] = {
      {"", "title '' is not GM, IM, FM, WGM, WIM or none"},
      {"gm 2700 human A", "title 'gm' is not GM, IM, FM, WGM, WIM or none"},
      {"CM 2200 human A", "title 'CM' is not GM, IM, FM, WGM, WIM or none"},
      {"GM", "elo '' is not a whole number from 0 to 4000 or none"},
      {"GM -5 human A", "elo '-5' is not a whole number from 0 to 4000 or none"},
      {"GM 4001 human A", "elo '4001' is not a whole number from 0 to 4000 or none"},
      {"GM 99999 human A", "elo '99999' is not a whole number from 0 to 4000 or none"},
      {"GM 1500.5 human A", "elo '1500.5' is not a whole number from 0 to 4000 or none"},
      {"GM 15OO human A", "elo '15OO' is not a whole number from 0 to 4000 or none"},
      {"GM 1500 robot A", "'robot' is not computer or human"},
      {"GM 1500 human", "no name"},
      {"GM 1500 human   ", "no name"},
      {"none none", "'' is not computer or human"},
  };
  for (const auto& c : cases) {
    Opponent opponent;
    // Set beforehand so that a refusal that cleared or overwrote the caller's object would show.
    opponent.name = "kept";
    std::string error;
    EXPECT_FALSE(parse_uci_opponent(c.value, opponent, error)) << c.value;
    EXPECT_EQ(error, c.error) << c.value;
    EXPECT_EQ(opponent.name, "kept") << "a refused value changes nothing";
  }
}


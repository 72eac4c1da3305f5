// The Adaptive mode: switching it on and off with every setting saved and restored, and the
// adaptive decision's continuity from move to move.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "current_weights.h"
#include "adaptive/adaptive_mode.h"
#include "adaptive/adaptive_params.h"
#include "adaptive/full_strength.h"
#include "adaptive/player_level.h"
#include "bots/elo_profile.h"
#include "bots/styles.h"
#include "core/output.h"
#include "search/thread_count.h"
#include "search/tt.h"
#include "test_position.h"
#include "uci/options.h"

using namespace talvek::adaptive;
using namespace talvek::bots;
using namespace talvek::core;
using namespace talvek::eval;
using namespace talvek::search;
using namespace talvek::uci;

namespace {

// A snapshot of the whole option table in table order, so two snapshots can be compared with a
// plain ==.
std::vector<std::string> optionValues() {
  std::vector<std::string> values;
  for (const UciOption& option : optionTable()) values.push_back(option.name + "=" + option.value);
  return values;
}

// The options, weights, strength, threads, hash table and adaptive game are shared by the whole
// process, so each test starts from a rebuilt table and puts the rest back afterwards.
class AdaptiveMode : public ::testing::Test {
 protected:
  void SetUp() override {
    buildOptions();
    // Engine messages go to a member of this fixture, which is why TearDown has to redirect them
    // before the fixture is destroyed.
    setUciOut(&out);
    reset_adaptive_game();
  }
  void TearDown() override {
    // A test that stopped early may leave the mode on. It is switched off first, because doing so
    // puts the saved settings back, and those would otherwise overwrite the resets below.
    if (adaptiveMode()) setOptionText("name Adaptive value false");
    setUciOut(&std::cout);
    reset_weights();
    fullStrength();
    set_thread_count(0);
    // The shift turns bytes into MiB before the comparison, so the table is resized only when a
    // test left it at another size.
    if (tt().size_bytes() >> 20 != 32) tt().resize_mib(32);
    reset_adaptive_game();
    set_adaptive_strength(AdaptiveStrength::Player);
  }
  // Takes the words that follow "setoption" and returns only what this one command printed, since
  // the stream is emptied first.
  std::string setOptionText(const std::string& args) {
    out.str("");
    std::istringstream words(args);
    setOption(words);
    return out.str();
  }

  void switchingRestoresEverySetting(AdaptiveStrength mode);

  std::ostringstream out;
};

// Switching on in either strength mode and off again puts every setting back.
void AdaptiveMode::switchingRestoresEverySetting(AdaptiveStrength mode) {
  const bool full = mode == AdaptiveStrength::Full;
  setOptionText(std::string("name AdaptiveStrength value ") + adaptive_strength_name(mode));
  setOptionText("name Style value Thunder");
  setOptionText("name Pawns.Isolated value -40");
  setOptionText("name UCI_LimitStrength value true");
  setOptionText("name UCI_Elo value 1500");
  setOptionText("name Threads value 3");
  setOptionText("name Hash value 16");
  setOptionText("name MultiPV value 4");
  const std::vector<int> weights = currentWeights();
  const StrengthSettings strength = current_strength();
  const std::vector<std::string> options = optionValues();
  const size_t hashBytes = tt().size_bytes();
  ASSERT_FALSE(is_full_strength(strength));

  const std::string onLine = setOptionText("name Adaptive value true");
  EXPECT_EQ(onLine,
            full ? "info string Adaptive on: full strength, five candidates, fixed attack profile, "
                   "hash 32768 KiB, threads " + std::to_string(effective_thread_count()) + "\n"
                 : "info string Adaptive on: the player's level from " +
                       std::to_string(std::lround(adaptiveParams().neutralPrior)) +
                       " (neutral start), five candidates, Normal style, hash 32768 KiB, threads 1\n");
  EXPECT_TRUE(adaptiveMode());
  EXPECT_TRUE(at_full_strength());  // the player's level comes with the first search
  EXPECT_EQ(configured_thread_count(), full ? 0 : 1);
  const std::vector<int> modeWeights = currentWeights();
  applyStyle(full ? "Fire" : "Normal");
  EXPECT_EQ(currentWeights(), modeWeights);
  EXPECT_EQ(tt().size_bytes(), size_t(32) << 20);
  EXPECT_EQ(findOption("Adaptive")->value, "true");
  EXPECT_NE(modeWeights, weights);
  EXPECT_EQ(findOption("Pawns.Isolated")->value, std::to_string(weight_value("Pawns.Isolated")));

  // Only a few options stay settable; the others are refused without any change.
  EXPECT_EQ(setOptionText("name Hash value 64"), "info string Adaptive active: ignored option Hash\n");
  EXPECT_EQ(tt().size_bytes(), size_t(32) << 20);
  EXPECT_EQ(setOptionText("name AdaptiveStrength value full"),
            "info string Adaptive active: ignored option AdaptiveStrength\n");
  EXPECT_EQ(adaptive_strength(), mode);
  setOptionText("name Move Overhead value 120");
  EXPECT_EQ(setOptionText("name Adaptive value true"), "");  // already on: silent

  EXPECT_EQ(setOptionText("name Adaptive value false"),
            "info string Adaptive off: previous settings restored\n");
  EXPECT_FALSE(adaptiveMode());
  EXPECT_EQ(currentWeights(), weights);
  const StrengthSettings restored = current_strength();
  EXPECT_EQ(restored.knowledge, strength.knowledge);
  EXPECT_EQ(restored.limits.maxDepth, strength.limits.maxDepth);
  EXPECT_EQ(restored.limits.nodeLimit, strength.limits.nodeLimit);
  EXPECT_EQ(restored.limits.evalNoise, strength.limits.evalNoise);
  EXPECT_EQ(restored.limits.moveNoise, strength.limits.moveNoise);
  EXPECT_EQ(restored.limits.blunder, strength.limits.blunder);
  EXPECT_EQ(restored.threads, 3);
  EXPECT_EQ(tt().size_bytes(), hashBytes);
  // The option table comes back whole, with the change the mode let through.
  std::vector<std::string> expected = options;
  for (std::string& entry : expected)
    if (entry.starts_with("Move Overhead=")) entry = "Move Overhead=120";
  EXPECT_EQ(optionValues(), expected);
  EXPECT_FALSE(savedOptions().has_value());
  setOptionText("name Move Overhead value 50");
}

TEST_F(AdaptiveMode, SwitchingOnAndOffRestoresEverySettingAtFullStrength) {
  switchingRestoresEverySetting(AdaptiveStrength::Full);
}

TEST_F(AdaptiveMode, SwitchingOnAndOffRestoresEverySettingAtThePlayersLevel) {
  switchingRestoresEverySetting(AdaptiveStrength::Player);
}

// The comparison is exact and case-sensitive, and a refused word leaves the mode off. The function
// is called directly, without setOptionText, so the stream has to be emptied by hand.
TEST_F(AdaptiveMode, OnlyTrueAndFalseSwitch) {
  for (const char* value : {"on", "1", "TRUE", ""}) {
    out.str("");
    set_adaptive(value);
    EXPECT_EQ(out.str(), "info string Adaptive expects true or false\n") << value;
    EXPECT_FALSE(adaptiveMode());
  }
  out.str("");
  // Switching off what is already off prints nothing.
  set_adaptive("false");
  EXPECT_EQ(out.str(), "");
}

// Start-position candidates with four-move lines, the previous iteration agreeing, so that the
// opening variety accepts every alternative.
SearchResult openingResult(const Position& pos) {
  // Each entry is a line and its score as text. The scores lie within 9 of each other, so all five
  // are close alternatives by score; the last line ends with Black taking the pawn on d4.
  const char* const LINES[][2] = {{"e2e4 e7e5 g1f3 b8c6", "30"},
                                  {"d2d4 d7d5 c2c4 e7e6", "26"},
                                  {"g1f3 g8f6 d2d4 d7d5", "24"},
                                  {"c2c4 e7e5 b1c3 g8f6", "22"},
                                  {"e2e3 e7e5 d2d4 e5d4", "21"}};
  SearchResult result;
  for (const auto& line : LINES) {
    RootMove root;
    root.score = std::stoi(line[1]);
    Position walk = pos;
    std::istringstream words(line[0]);
    std::string word;
    while (words >> word) {
      root.pv.push_back(findLegalMove(walk, word));
      makeMove(walk, root.pv.back());
    }
    root.move = root.pv[0];
    result.lines.push_back(root);
  }
  // The same lines serve as the previous iteration, so no move looks unstable between the two.
  result.previous_lines = result.lines;
  result.best_move = result.lines[0].move;
  result.score = result.lines[0].score;
  result.pv = result.lines[0].pv;
  result.depth = 8;
  return result;
}

// Runs one decision and returns the words of its info line.
std::vector<std::string> decide(const Position& pos, const SearchResult& result,
                                const SearchRequest& request, const std::vector<uint64_t>& keys,
                                RootMove& chosen, Move levelMove = NULL_MOVE) {
  std::ostringstream line;
  chosen = adaptive_decide(pos, result, levelMove, request, keys, line);
  std::istringstream words(line.str());
  std::vector<std::string> tokens;
  std::string word;
  while (words >> word) tokens.push_back(word);
  EXPECT_EQ(tokens.size(), 20u) << line.str();
  tokens.resize(20);
  return tokens;
}

// Fields of the "info string adaptive" line by position.
constexpr size_t LABEL = 3, AFTER = 7, SELECTED = 13, SAMPLES = 15;

TEST_F(AdaptiveMode, AtThePlayersLevelTheLevelsOwnChoiceStandsForTheBestCandidate) {
  const Position start = fromFen(START_FEN);
  SearchResult result = openingResult(start);
  ASSERT_GE(result.lines.size(), 2u);
  // The candidate search's noise picked the second line, the level's own search the third.
  result.best_move = result.lines[1].move;
  const Move ownSearch = result.lines[2].move;
  const SearchRequest request;  // no opening variety: the chooser's label stays "eroeffnung"
  const struct {
    AdaptiveStrength mode;
    Move levelMove;
    size_t line;
  } cases[] = {{AdaptiveStrength::Full, NULL_MOVE, 0},
               {AdaptiveStrength::Full, ownSearch, 0},
               {AdaptiveStrength::Player, NULL_MOVE, 1},
               {AdaptiveStrength::Player, ownSearch, 2}};
  for (const auto& c : cases) {
    set_adaptive_strength(c.mode);
    reset_adaptive_game();
    RootMove chosen;
    const std::vector<std::string> words =
        decide(start, result, request, {start.key}, chosen, c.levelMove);
    EXPECT_EQ(words[LABEL], "eroeffnung");
    EXPECT_EQ(chosen.move, result.lines[c.line].move) << adaptive_strength_name(c.mode);
    EXPECT_EQ(words[SELECTED], moveToUci(result.lines[c.line].move));
    EXPECT_EQ(words[AFTER], std::to_string(-result.lines[c.line].score));
    EXPECT_EQ(adaptive_game().state.expected, -result.lines[c.line].score);
  }
}

TEST_F(AdaptiveMode, AtThePlayersLevelTheLevelPlaysOnWhereTheChooserWouldHold) {
  // The start position at move 9: past the opening rule, no tactic among the lines.
  const Position pos = fromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 9");
  const struct {
    bool hold;
    std::vector<int32_t> scores;  // the engine's view, best first
    double level;                 // the label played
    const char* label;
    size_t line;  // the line played: 1 is the level's own choice
  } cases[] = {
      {true, {30, 26, 24, 22, 21}, 1500, "halten", 1},
      // Standing 200 better, the chooser still gives back about 80 cp: the line at 130, below
      // the level's own, and so it does at the top.
      {false, {200, 190, 170, 150, 130}, 1500, "helfen", 4},
      {false, {200, 190, 170, 150, 130}, 2000, "helfen", 4},
      // Standing worse, the chooser would steer back with the best line: the level's own, the
      // weaker, is played (the best the only line near equality, so no variation).
      {false, {-60, -100, -130, -140, -150}, 1500, "ausgleich", 1},
      // In a level position the chooser steers to the line at 0 (the only one near it, so no
      // variation), below the level's own; from the label 2000 up the level's own stands.
      {false, {45, 40, 0, -50, -70}, 1999, "ausgleich", 2},
      {false, {45, 40, 0, -50, -70}, 2000, "ausgleich", 1},
  };
  set_adaptive_strength(AdaptiveStrength::Player);
  for (const auto& c : cases) {
    SearchResult result = openingResult(pos);
    for (size_t k = 0; k < result.lines.size(); ++k) result.lines[k].score = c.scores[k];
    result.score = result.lines[0].score;
    result.best_move = result.lines[1].move;
    reset_adaptive_game();
    adaptive_game().state.hold = c.hold;
    player_level().level = c.level;
    RootMove chosen;
    const std::vector<std::string> words = decide(pos, result, SearchRequest{}, {pos.key}, chosen);
    EXPECT_EQ(words[LABEL], c.label);
    EXPECT_EQ(chosen.move, result.lines[c.line].move) << c.label << " at " << c.level;
  }
  // The level's own move beyond the candidates (a blunder, say) has no score of its own: the
  // best line's stands in, for the decision line and the chooser's expectation as for the
  // reported move, where the chooser would have steered to the line at 0.
  SearchResult result = openingResult(pos);
  const int32_t scores[] = {45, 40, 0, -50, -70};
  for (size_t k = 0; k < result.lines.size(); ++k) result.lines[k].score = scores[k];
  result.score = result.lines[0].score;
  const Move beyond = findLegalMove(pos, "h2h4");
  reset_adaptive_game();
  player_level().level = 1500;
  RootMove chosen;
  const std::vector<std::string> words =
      decide(pos, result, SearchRequest{}, {pos.key}, chosen, beyond);
  EXPECT_EQ(words[LABEL], "ausgleich");
  EXPECT_EQ(chosen.move, beyond);
  EXPECT_EQ(chosen.score, result.score);
  EXPECT_EQ(words[SELECTED], "h2h4");
  EXPECT_EQ(words[AFTER], std::to_string(-result.score));
  EXPECT_EQ(adaptive_game().state.expected, -result.score);
  reset_player_level();
}

// Samples is the number of replies judged so far, so it tells whether a decision carried on the
// earlier game (1) or began with an empty history (0).
TEST_F(AdaptiveMode, RepeatedSearchesAndContinuationsOfTheGame) {
  const Position start = fromFen(START_FEN);
  const SearchResult result = openingResult(start);
  const SearchRequest request;
  RootMove chosen;
  const std::vector<std::string> first = decide(start, result, request, {start.key}, chosen);
  EXPECT_EQ(first[LABEL], "eroeffnung");
  EXPECT_EQ(first[SELECTED], "e2e4");
  EXPECT_EQ(first[SAMPLES], "0");
  // The same position again starts from the same state, not from the state after it.
  EXPECT_EQ(decide(start, result, request, {start.key}, chosen)[SAMPLES], "0");

  // Two plies later along the chosen move: the chooser judges the opponent's reply.
  Position afterMove = start;
  makeMove(afterMove, chosen.move);
  Position afterReply = afterMove;
  makeMove(afterReply, findLegalMove(afterMove, "c7c5"));
  const Move next = findLegalMove(afterReply, "g1f3");
  SearchResult nextResult;
  nextResult.lines = {{next, 40, {next}}};
  // One key for each position from the start to the present one, oldest first. The second belongs
  // to the position after the chosen e2e4, which ties this decision to the last.
  const std::vector<uint64_t> keys{start.key, afterMove.key, afterReply.key};
  // The first decision expected -30 for the player and the best score of 40 now makes it -40. A
  // fall of 10 is within the 30 allowed, but a bad reply would be counted as a sample too.
  EXPECT_EQ(decide(afterReply, nextResult, request, keys, chosen)[SAMPLES], "1");
  EXPECT_EQ(adaptive_game().last_ply, 2);

  // Two plies later again, but along other moves: the game is not the one decided before.
  Position other4 = start;
  // The ply fits, since 4 is two more than the last decision's 2. Only the keys show that other
  // moves were played.
  std::vector<uint64_t> otherKeys{start.key};
  for (const char* text : {"d2d4", "d7d5", "c2c4", "e7e6"}) {
    makeMove(other4, findLegalMove(other4, text));
    otherKeys.push_back(other4.key);
  }
  SearchResult fourth;
  fourth.lines = {{findLegalMove(other4, "b1c3"), 20, {}}};
  EXPECT_EQ(decide(other4, fourth, request, otherKeys, chosen)[SAMPLES], "0");
  // The decision is still recorded, now as the latest one of a new game.
  EXPECT_EQ(adaptive_game().last_ply, 4);

  // A position that does not continue the last decision starts a new game.
  const Position elsewhere = fromFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 9");
  SearchResult other;
  other.lines = {{findLegalMove(elsewhere, "e2e4"), 50, {}}};
  EXPECT_EQ(decide(elsewhere, other, request, {elsewhere.key}, chosen)[SAMPLES], "0");
}

// The variety draws at random, so the decision is repeated 40 times and the labels and moves seen
// are collected. Repeating the same position starts from the same state, so the attempts do not
// build on each other.
TEST_F(AdaptiveMode, OpeningVarietyCanReplaceTheOpeningChoice) {
  const Position start = fromFen(START_FEN);
  const SearchResult result = openingResult(start);
  SearchRequest request;
  request.limits.openingVariety = true;
  std::set<std::string> labels, moves;
  RootMove chosen;
  for (int attempt = 0; attempt < 40; ++attempt) {
    const std::vector<std::string> tokens = decide(start, result, request, {start.key}, chosen);
    labels.insert(tokens[LABEL]);
    moves.insert(tokens[SELECTED]);
    EXPECT_EQ(moveToUci(chosen.move), tokens[SELECTED]);
    if (tokens[LABEL] == "eroeffnung_variante") {
      // The variant label is only right when the move differs from the first line. The printed
      // value and the stored expectation must then follow the replacement: with d2d4 both are -26,
      // not the -30 of e2e4.
      EXPECT_NE(chosen.move, result.lines[0].move);
      EXPECT_EQ(tokens[AFTER], std::to_string(-chosen.score));
      EXPECT_EQ(adaptive_game().state.expected, -chosen.score);
    }
  }
  // At least one of the 40 attempts has to replace the move, or the variety had no effect.
  EXPECT_TRUE(labels.count("eroeffnung_variante"));
  for (const std::string& label : labels)
    EXPECT_TRUE(label == "eroeffnung" || label == "eroeffnung_variante") << label;
  // Its score of 21 is just one below that of c2c4, so the scores alone hardly set it apart.
  EXPECT_FALSE(moves.count("e2e3"));  // its line gives up a pawn
}

}  // namespace

// The adaptive chooser: every rule and label, the reply history, the near-equal variation
// and the material safety of the chosen lines.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "adaptive/adaptive_chooser.h"
#include "core/movegen.h"
#include "test_position.h"

using namespace talvek::adaptive;
using namespace talvek::core;
using namespace talvek::search;

namespace {

// Short move lists are turned into search candidates, handed to choose_adaptive_move, and the
// returned rule and index are compared with fixed expectations. The chooser also rewrites the
// AdaptiveState it is given, so a case builds its own state first and nothing carries over from
// one case to the next. Candidate scores are the engine's view, while expected, best_for_player
// and selected_for_player hold the player's view, with the sign flipped. Random draws come in as
// arguments, which keeps the outcomes repeatable; 1.0 as the first draw turns the near-equal
// variation off.
struct Line {
  const char* moves;  // the move first, then its principal variation
  int score;
};

// Keeps the order of the lines, so a decision's index can be read straight off the list in the
// test. Each line needs at least one move, because the candidate's own move is taken from the
// front of its variation.
std::vector<RootMove> candidatesOf(const Position& pos, const std::vector<Line>& lines) {
  std::vector<RootMove> candidates;
  for (const Line& line : lines) {
    RootMove candidate;
    candidate.score = line.score;
    // Each line walks its own copy, since the second word is only legal after the first has been
    // played and the next line must start from pos again.
    Position walk = pos;
    std::istringstream words(line.moves);
    std::string word;
    while (words >> word) {
      const Move move = findLegalMove(walk, word);
      // A non-fatal check, as gtest's ASSERT macros cannot be used in a function that returns a
      // value; a mistyped move is reported with its word.
      EXPECT_NE(move, NULL_MOVE) << word;
      candidate.pv.push_back(move);
      makeMove(walk, move);
    }
    candidate.move = candidate.pv.front();
    candidates.push_back(candidate);
  }
  return candidates;
}

const Position START = fromFen(START_FEN);

// The five candidates of the start position used throughout: e2e4 70 ... b1c3 -60.
std::vector<RootMove> fiveCandidates() {
  return candidatesOf(START, {{"e2e4", 70}, {"d2d4", 40}, {"g1f3", 0}, {"c2c4", -30}, {"b1c3", -60}});
}

// Scores of five quiet start-position moves in the given order.
std::vector<RootMove> scored(std::vector<int> scores) {
  static const char* const MOVES[] = {"e2e4", "d2d4", "g1f3", "c2c4", "b1c3"};
  std::vector<Line> lines;
  for (size_t i = 0; i < scores.size(); ++i) lines.push_back({MOVES[i], scores[i]});
  return candidatesOf(START, lines);
}

// Oldest reply first: '1' is a good reply, any other character a mistake. New replies join at the
// right end and trimming drops from the left.
std::deque<bool> bits(const std::string& text) {
  std::deque<bool> replies;
  for (char c : text) replies.push_back(c == '1');
  return replies;
}

// A state that allows a concession: long calm, earlier mistakes, no recent concession.
AdaptiveState concessionState() {
  AdaptiveState state;
  // Together with the six replies below this sits on the edge of what is accepted: a calm of 1 or
  // a history of five is refused in ConcessionNeedsEveryCondition.
  state.calm = 2;
  state.replies = bits("110101");
  return state;
}

TEST(AdaptiveChooser, RulesAndLabels) {
  // The index follows from the distance to a target. Help aims at a loss of about 80: from 200,
  // the scores 150, 130 and 90 lose 50, 70 and 110, so index 2 wins. A concession aims at about
  // 120: from 20, the score -100 loses exactly that, and in the 250 spread -106 loses 126 against
  // 63 and 189 for its neighbours. Both window ends are inclusive or not by the ply: tactic_until
  // 16 still counts at ply 16 and is over at 17.
  const struct {
    const char* name;
    std::vector<RootMove> candidates;
    int64_t ply;
    std::function<void(AdaptiveState&)> prepare;
    int index;
    const char* label;
  } cases[] = {
      {"opening keeps the best", fiveCandidates(), 0, {}, 0, "eroeffnung"},
      {"opening up to ply 7", fiveCandidates(), 7, {}, 0, "eroeffnung"},
      {"equalisation nearest the player target", fiveCandidates(), 16, {}, 2, "ausgleich"},
      {"hold is sticky", fiveCandidates(), 16, [](AdaptiveState& s) { s.hold = true; }, 4, "halten"},
      {"player 200 ahead starts holding", scored({-200, -230, -260, -300, -350}), 16, {}, 0,
       "halten"},
      {"grace period after a concession", fiveCandidates(), 16,
       [](AdaptiveState& s) { s.adjust_until = 20; }, 0, "anpassung_folge"},
      {"follow-up window after a tactic", fiveCandidates(), 16,
       [](AdaptiveState& s) { s.tactic_until = 16; }, 0, "taktik_folge"},
      {"tactic window over", fiveCandidates(), 17, [](AdaptiveState& s) { s.tactic_until = 16; },
       2, "ausgleich"},
      {"300 is clearly winning", scored({300, 250, 0}), 16, {}, 0, "volle_staerke"},
      {"a mate for the engine", scored({30990, 250, 0}), 16, {}, 0, "volle_staerke"},
      {"299 is helped back", scored({299, 250, 0}), 16, {}, 1, "helfen"},
      {"help gives back about 80", scored({200, 150, 130, 90, -50}), 16, {}, 2, "helfen"},
      {"no suitable help", scored({200, 100, -40}), 16, {}, 0, "helfen_keiner"},
      {"concession of about 120", scored({20, 0, -40, -100, -150}), 16,
       [](AdaptiveState& s) { s = concessionState(); }, 3, "anpassung"},
      {"spread of 250 still allows one", scored({20, -43, -106, -169, -230}), 16,
       [](AdaptiveState& s) { s = concessionState(); }, 2, "anpassung"},
  };
  for (const auto& c : cases) {
    AdaptiveState state;
    // An empty std::function tests false, so a row with {} runs on the default state.
    if (c.prepare) c.prepare(state);
    const AdaptiveDecision decision = choose_adaptive_move(START, c.candidates, c.ply, 1.0, 0.0, state);
    EXPECT_STREQ(adaptiveRuleLabel(decision.rule), c.label) << c.name;
    EXPECT_EQ(decision.index, c.index) << c.name;
  }
}

TEST(AdaptiveChooser, ConcessionNeedsEveryCondition) {
  // The base list that does concede at ply 16: best score 20, largest gap 60, spread 170. The rows
  // below move away from it, from the ply or from the base state.
  const std::vector<RootMove> level = scored({20, 0, -40, -100, -150});
  const struct {
    const char* name;
    std::vector<RootMove> candidates;
    int64_t ply;
    std::function<void(AdaptiveState&)> spoil;
  } cases[] = {
      {"before ply 14", level, 13, {}},
      {"calm too short", level, 16, [](AdaptiveState& s) { s.calm = 1; }},
      {"too soon after the last", level, 16, [](AdaptiveState& s) { s.last_adjust = 5; }},
      {"three concessions made", level, 16, [](AdaptiveState& s) { s.adjusts = 3; }},
      {"too few replies known", level, 16, [](AdaptiveState& s) { s.replies = bits("10101"); }},
      {"the player hardly errs", level, 16,
       [](AdaptiveState& s) { s.replies = bits("1111111111"); }},
      {"three candidates", scored({20, 0, -100}), 16, {}},
      {"a mate among them", scored({20, 0, -40, -100, -30990}), 16, {}},
      {"spread of 251", scored({20, -43, -106, -169, -231}), 16, {}},
      {"a gap of 71", scored({20, 0, -71, -100, -150}), 16, {}},
      {"position not level", scored({60, 40, 0, -60, -100}), 16, {}},
  };
  for (const auto& c : cases) {
    AdaptiveState state = concessionState();
    if (c.spoil) c.spoil(state);
    const AdaptiveDecision decision = choose_adaptive_move(START, c.candidates, c.ply, 1.0, 0.0, state);
    // Which rule steps in instead is left open; only the concession is ruled out.
    EXPECT_STRNE(adaptiveRuleLabel(decision.rule), "anpassung") << c.name;
    // The name is wrapped in std::string to compare text rather than pointers. That row starts
    // with three concessions, so its counter must stay at 3 while the others stay at 0.
    EXPECT_EQ(state.adjusts, c.name == std::string("three concessions made") ? 3 : 0) << c.name;
  }
}

TEST(AdaptiveChooser, DecisionsUpdateTheStateWindows) {
  AdaptiveState state = concessionState();
  const AdaptiveDecision conceded =
      choose_adaptive_move(START, scored({20, 0, -40, -100, -150}), 16, 1.0, 0.0, state);
  ASSERT_STREQ(adaptiveRuleLabel(conceded.rule), "anpassung");
  EXPECT_EQ(state.last_adjust, 16);
  // The window runs 8 plies on from the concession at 16; inside it the best move is played under
  // the label "anpassung_folge".
  EXPECT_EQ(state.adjust_until, 24);
  EXPECT_EQ(state.adjusts, 1);
  // A concession lets the calm count go on, from 2 to 3, whereas the helping move at the end of
  // this test leaves it at 0.
  EXPECT_EQ(state.calm, 3);
  EXPECT_TRUE(state.has_expected);
  // The conceded move scores -100 for the engine, hence +100 for the player. The next call
  // measures the opponent's reply against this value.
  EXPECT_EQ(state.expected, 100);
  EXPECT_EQ(conceded.best_for_player, -20);
  EXPECT_EQ(conceded.selected_for_player, 100);

  // A queen hangs: the line wins it, so the best move is played and a window opens.
  const Position hanging = fromFen("4k3/8/8/3q4/8/8/3Q4/4K3 w - - 0 1");
  AdaptiveState fresh;
  const AdaptiveDecision tactic = choose_adaptive_move(
      hanging, candidatesOf(hanging, {{"d2d5 e8e7", 100}, {"d2d3", 0}}), 30, 1.0, 0.0, fresh);
  EXPECT_STREQ(adaptiveRuleLabel(tactic.rule), "taktik");
  EXPECT_EQ(tactic.index, 0);
  // Four plies on from ply 30.
  EXPECT_EQ(fresh.tactic_until, 34);
  // A one-move line is no tactic: it rounds down to no plies at all.
  AdaptiveState other;
  // The same queen capture with the same score, but without the reply move, must fall to some
  // other rule.
  EXPECT_NE(choose_adaptive_move(hanging, candidatesOf(hanging, {{"d2d5", 100}, {"d2d3", 0}}), 30,
                                 1.0, 0.0, other)
                .rule,
            AdaptiveRule::Tactic);

  AdaptiveState helper;
  choose_adaptive_move(START, scored({200, 150, 130}), 16, 1.0, 0.0, helper);
  EXPECT_EQ(helper.helped, 1);
  EXPECT_EQ(helper.calm, 0);
}

TEST(AdaptiveChooser, CandidatesThatLoseMaterialAreNeverChosenToSteer) {
  // White's queen on d1 can take a defended pawn: the line loses the queen for a pawn.
  const Position pos = fromFen("4k3/2p5/3p4/8/8/8/8/3QK3 w - - 0 1");
  // By score alone d1d6 would be picked, as 0 is nearest to equality. With it dropped for losing
  // 800, the choice is between 60 and 40, and 40 at index 2 is nearer.
  const std::vector<RootMove> candidates =
      candidatesOf(pos, {{"e1e2", 60}, {"d1d6 c7d6", 0}, {"e1f2", 40}});
  AdaptiveState state;
  const AdaptiveDecision decision = choose_adaptive_move(pos, candidates, 20, 1.0, 0.0, state);
  EXPECT_STREQ(adaptiveRuleLabel(decision.rule), "ausgleich");
  EXPECT_EQ(decision.index, 2);
}

TEST(AdaptiveChooser, NearEqualCandidatesVaryOnlyWhenTheFirstDrawIsLow) {
  // Kept for equalisation: 20, 0, -10 (loss <= 80); all within 30 of the nearest to 0.
  const std::vector<RootMove> candidates = scored({20, 0, -10, -200});
  // Ordered by distance from 0 the pool is index 1, then 2, then 0; -200 is out with a loss of
  // 220. A first draw of 0.1 opens the variation and 0.15 does not. The second draw then walks
  // that order: 0.0 gives index 1, 0.4 gives 2, 0.7 gives 0. Values outside 0 to 1 are held to the
  // ends, so 5.0 takes the last and -3.0 the first.
  const struct {
    double u1, u2;
    int index;
  } cases[] = {
      {1.0, 0.0, 1}, {0.15, 0.99, 1}, {0.1, 0.0, 1}, {0.1, 0.4, 2},
      {0.1, 0.7, 0}, {0.1, 0.999, 0}, {0.0, 5.0, 0}, {0.0, -3.0, 1},
  };
  for (const auto& c : cases) {
    AdaptiveState state;
    EXPECT_EQ(choose_adaptive_move(START, candidates, 20, c.u1, c.u2, state).index, c.index)
        << c.u1 << " " << c.u2;
  }
}

TEST(AdaptiveChooser, ReplyHistoryJudgesTheOpponentsLastReply) {
  // The expectation is in the player's view and best in the engine's, so their sum is what the
  // player lost: -40 + 70 = 30 is still good, -39 + 70 = 31 is a mistake. Accuracy is the rounded
  // share of good replies kept, 11 of 12 giving 92, and -1 when none is known.
  const struct {
    const char* before;
    bool hasExpected;
    int expected;
    int best;  // the engine's best score now
    const char* after;
    int accuracy;
  } cases[] = {
      {"", false, 0, 70, "", -1},
      {"", true, -40, 70, "1", 100},      // fell by exactly 30: a good reply
      {"", true, -39, 70, "0", 0},        // fell by 31
      {"1", true, 100, -130, "11", 100},  // the engine's score fell: a good reply
      {"1", true, 100, -60, "10", 50},    // it rose by 40: a mistake
      {"101", true, 0, 50, "1010", 50},
      {"111111111111", true, 0, 50, "111111111110", 92},  // 12 bits stay 12
      {"000000000000001111", false, 0, 50, "000000001111", 33},  // trimmed without a new bit
  };
  for (const auto& c : cases) {
    AdaptiveState state;
    state.replies = bits(c.before);
    state.has_expected = c.hasExpected;
    state.expected = c.expected;
    // Ply 3 falls under the opening rule, which plays the best move, so the new expectation is
    // simply -best.
    const AdaptiveDecision decision =
        choose_adaptive_move(START, scored({c.best, c.best - 10}), 3, 1.0, 0.0, state);
    EXPECT_EQ(state.replies, bits(c.after)) << c.before;
    EXPECT_EQ(decision.accuracy, c.accuracy) << c.before;
    // Holds for the rows that began without an expectation too: the first decision judges nothing
    // but sets up the next.
    EXPECT_TRUE(state.has_expected);
    EXPECT_EQ(state.expected, -c.best);
  }
}

TEST(AdaptiveChooser, NoCandidatesLeavesTheStateAlone) {
  AdaptiveState state = concessionState();
  state.has_expected = true;
  state.expected = 40;
  // Taken after the expectation is set, so the comparison at the end also shows that it was
  // neither judged nor replaced.
  const AdaptiveState before = state;
  const AdaptiveDecision decision = choose_adaptive_move(START, {}, 20, 0.0, 0.0, state);
  EXPECT_STREQ(adaptiveRuleLabel(decision.rule), "keine_kandidaten");
  // With an empty list index 0 points at no candidate; the rule has to be looked at before the
  // index is used.
  EXPECT_EQ(decision.index, 0);
  EXPECT_EQ(decision.best_for_player, 0);
  EXPECT_EQ(decision.selected_for_player, 0);
  EXPECT_EQ(decision.accuracy, 67);  // 4 of 6 good replies
  EXPECT_EQ(state, before);
}

TEST(AdaptiveChooser, MateScoresCompareByDistance) {
  // Beyond 30000 a score becomes 100000 less the moves to mate, counted in plies from 31000 and
  // halved upwards: 30995 is 5 plies, 3 moves, 99997, and 30994 with 6 plies gives the same.
  // Negative scores mirror this, and 30000 itself passes unchanged.
  const struct {
    int score, comparable;
  } cases[] = {
      {30000, 30000}, {-30000, -30000}, {30001, 99500}, {30999, 99999}, {30995, 99997},
      {30994, 99997}, {-30996, -99998}, {31005, 100002}, {0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(comparable_score(c.score), c.comparable) << c.score;

  // A quicker mate ranks first even when the search listed it second.
  AdaptiveState state;
  const AdaptiveDecision decision =
      choose_adaptive_move(START, scored({30990, 30996}), 20, 1.0, 0.0, state);
  // 30990 compares as 99995 and 30996 as 99998, so the second line counts as best, and its
  // comparable value, negated, is what the player's view reports.
  EXPECT_EQ(decision.index, 1);
  EXPECT_EQ(decision.best_for_player, -99998);
}

TEST(AdaptiveChooser, MaterialSwingOfALine) {
  const Position pos = fromFen("4k3/2p5/3p4/8/8/8/5n2/3QK3 w - - 0 1");
  // A positive swing is material lost by the side that moves first: the queen for a pawn is 900 -
  // 100 = 800. Cutting the same line at one ply leaves only the pawn won, -100.
  const struct {
    const char* moves;
    int plies;
    int swing;
  } cases[] = {
      {"d1d6 c7d6", 4, 800},      // queen for a pawn
      {"d1d6 c7d6", 1, -100},     // only the capture
      {"e1f2", 4, -300},          // the king takes the knight
      {"d1d3 f2d3", 2, 900},      // the knight takes the queen
  };
  for (const auto& c : cases) {
    const std::vector<RootMove> line = candidatesOf(pos, {{c.moves, 0}});
    EXPECT_EQ(material_swing(pos, line[0], c.plies), c.swing) << c.moves;
  }
  // An empty line plays the move alone; an illegal move ends the line before it.
  RootMove bare{findLegalMove(pos, "e1f2"), 0, {}};
  EXPECT_EQ(material_swing(pos, bare, 4), -300);
  RootMove broken = candidatesOf(pos, {{"e1f2", 0}})[0];
  // No pawn stands on e2 in this position, so the added move cannot be played and the result stays
  // at the knight's 300.
  broken.pv.push_back(findLegalMove(START, "e2e4"));
  EXPECT_EQ(material_swing(pos, broken, 4), -300);
}

}  // namespace

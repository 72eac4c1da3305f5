// Adaptive chooser regressions: the rule that fires for fixed candidate lists and states.
#include "adaptive/adaptive_chooser.h"
#include "core/movegen.h"
#include "search/search_types.h"
#include "selftest/groups.h"

namespace talvek::selftest {

using namespace adaptive;
using namespace core;
using namespace search;

namespace {

struct Candidate {
  const char* move;
  int score;
};

// Keeps the order of the list, so a decision's index can be compared with a position in the table
// above. Each line of play consists of the move alone.
std::vector<RootMove> candidatesOf(const Position& pos, const std::vector<Candidate>& list) {
  std::vector<RootMove> candidates;
  for (const Candidate& c : list) {
    const Move move = findLegalMove(pos, c.move);
    candidates.push_back({move, c.score, {move}});
  }
  return candidates;
}

// The five candidates of the start position the rules are described with.
const std::vector<Candidate> OPENING_FIVE = {
    {"e2e4", 70}, {"d2d4", 40}, {"g1f3", 0}, {"c2c4", -30}, {"b1c3", -60}};

// A calm, level position after mixed replies: everything a concession needs.
AdaptiveState calmState() {
  AdaptiveState state;
  state.calm = 2;
  state.replies = {true, false, true, false, true, false};
  return state;
}

// The gaps to the best score are 10, 60, 120 and 170, so index 3 is the one that gives away 120.
const std::vector<Candidate> CALM_FIVE = {
    {"e2e4", 20}, {"d2d4", 10}, {"g1f3", -40}, {"c2c4", -100}, {"b1c3", -150}};

}  // namespace

// The chooser may change the state it is given, so each case starts from a newly built one. A
// failed check does not end the run; only a position that cannot be set up does.
bool adaptiveChooserRegressions(std::ostream& out) {
  SelfTestReport report{out};
  Position pos;
  if (!selftestPosition(report, START_FEN, pos)) return false;
  const std::vector<RootMove> five = candidatesOf(pos, OPENING_FIVE);

  AdaptiveState state;
  AdaptiveDecision d = choose_adaptive_move(pos, five, 0, 1, 0, state);
  report.check(d.index == 0 && d.rule == AdaptiveRule::Opening, "adaptive opening keeps the best candidate");

  state = AdaptiveState{};
  // The same candidates with 16 instead of 0 as third argument leave the opening rule; index 2 is
  // the move scored 0.
  d = choose_adaptive_move(pos, five, 16, 1, 0, state);
  report.check(d.index == 2 && d.rule == AdaptiveRule::Equalise,
               "adaptive equalisation selects the candidate nearest the player target");

  state = AdaptiveState{};
  state.hold = true;
  d = choose_adaptive_move(pos, five, 16, 1, 0, state);
  report.check(d.rule == AdaptiveRule::Hold && state.hold, "adaptive hold remains sticky");

  state = AdaptiveState{};
  // 20 lies beyond the 16 passed below, so the follow-up period is still running and the best move
  // is expected.
  state.adjust_until = 20;
  d = choose_adaptive_move(pos, five, 16, 1, 0, state);
  report.check(d.index == 0 && d.rule == AdaptiveRule::AdjustFollowUp,
               "adaptive grace period preserves full-strength moves");

  state = AdaptiveState{};
  // A copy to compare with, since an empty list must leave the state as it was.
  const AdaptiveState untouched = state;
  d = choose_adaptive_move(pos, {}, 16, 1, 0, state);
  report.check(d.rule == AdaptiveRule::NoCandidates && state == untouched,
               "adaptive chooser without candidates chooses nothing");

  bool fullStrength = true;
  // Both sides of the threshold are tried, and the results are joined so that they print as one
  // line.
  for (const auto& [score, expected] : {std::pair{300, true}, std::pair{299, false}}) {
    state = AdaptiveState{};
    std::vector<RootMove> winning = five;
    winning[0].score = score;
    d = choose_adaptive_move(pos, winning, 16, 1, 0, state);
    fullStrength = fullStrength && (d.rule == AdaptiveRule::FullStrength) == expected;
  }
  report.check(fullStrength, "adaptive full strength from exactly 300 centipawns");

  state = calmState();
  d = choose_adaptive_move(pos, candidatesOf(pos, CALM_FIVE), 20, 1, 0, state);
  // The state must record the concession: last_adjust takes the third argument, 20, and
  // adjust_until lies eight beyond it.
  report.check(d.index == 3 && d.rule == AdaptiveRule::Adjust && state.adjusts == 1 &&
                   state.last_adjust == 20 && state.adjust_until == 28,
               "adaptive concession gives about 120 centipawns in a calm position");

  state = calmState();
  std::vector<RootMove> withMate = candidatesOf(pos, CALM_FIVE);
  // The mate score replaces the last candidate, not index 3 that the previous case chose, so a
  // mate score on another move is enough to block the concession.
  withMate[4].score = -(MATE_SCORE - 9);
  d = choose_adaptive_move(pos, withMate, 20, 1, 0, state);
  report.check(d.rule != AdaptiveRule::Adjust && state.adjusts == 0,
               "a mate score among the candidates disables the concession");
  return report.allPassed();
}

}  // namespace talvek::selftest

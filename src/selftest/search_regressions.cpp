// Search regressions: the boundaries of quiescence and the tree search, move ordering bands,
// repetition scoping, aspiration windows, time budgets, root rules and the opening variety.
#include <set>

#include "adaptive/opening_variety.h"
#include "core/movegen.h"
#include "eval/evaluate.h"
#include "search/quiescence.h"
#include "search/search.h"
#include "search/time_manager.h"
#include "selftest/groups.h"
#include "selftest/search_setup.h"

namespace talvek::selftest {

using namespace adaptive;
using namespace core;
using namespace eval;
using namespace search;

namespace {

// Gives NULL_MOVE for a text that is not legal in pos, so a test move must fit its FEN.
Move legal(const Position& pos, const char* text) { return findLegalMove(pos, text); }

void quiescenceChecks(SelfTestReport& report) {
  Position pos;
  if (selftestPosition(report, "7k/5K2/6Q1/8/8/8/8/8 b - - 0 1", pos)) {
    // Direct calls bypass the normal search entry, so prepareDirect runs before each of them, even
    // when the same position is searched again.
    SelfTestSearch::prepareDirect(pos);
    // The bounds span the whole score range, so the result is a true value and not a cut-off
    // bound. Black has no captures here, so the stalemate must be noticed by looking for legal
    // moves.
    report.check(quiescence(pos, SCORE_NONE, -SCORE_NONE, 0, 0) == SCORE_DRAW,
                 "quiescence scores a stalemate as a draw");
  }
  // The clock of 100 would allow a draw, but a mate delivered on that move stands. The ply is 0,
  // so the score is exactly -MATE_SCORE.
  if (selftestPosition(report, "7k/6Q1/5K2/8/8/8/8/8 b - - 100 1", pos)) {
    SelfTestSearch::prepareDirect(pos);
    report.check(quiescence(pos, SCORE_NONE, -SCORE_NONE, 0, 0) == -MATE_SCORE,
                 "quiescence scores a mate at the fifty-move limit as mate");
  }
  if (selftestPosition(report, "7k/4P3/8/8/8/8/8/K7 w - - 0 1", pos)) {
    SelfTestSearch::prepareDirect(pos);
    // e7e8 captures nothing, so a search limited to captures would return about the static score.
    // The margin of 300 is well below the gain of a queen for a pawn, which leaves room for
    // positional terms.
    report.check(quiescence(pos, SCORE_NONE, -SCORE_NONE, 0, 0) > evaluateScore(pos) + 300,
                 "quiescence searches the quiet promotion");
  }
  if (selftestPosition(report, "7k/7p/5KQ1/8/8/8/8/8 w - - 0 1", pos)) {
    SelfTestSearch::prepareDirect(pos);
    const int full = quiescence(pos, SCORE_NONE, -SCORE_NONE, 0, 0);
    SelfTestSearch::prepareDirect(pos);
    // Beta lies one point above the static score, so standing pat does not reach it and the move
    // itself has to be searched. The result must still be the mate score, far above beta, and not
    // a value clipped to the window.
    const int narrow = quiescence(pos, SCORE_NONE, evaluateScore(pos) + 1, 0, 0);
    report.check(full > MATE_BOUND && narrow > MATE_BOUND,
                 "quiescence finds the quiet mating check through a one-centipawn window");
  }
}

void treeSearchChecks(SelfTestReport& report) {
  Position pos;
  if (selftestPosition(report, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
                       pos)) {
    SelfTestSearch::prepareDirect(pos);
    // A remaining depth of 8 must not matter once the ply equals MAX_PLY.
    report.check(search::search(pos, 8, SCORE_NONE, -SCORE_NONE, MAX_PLY, false, true) == evaluateScore(pos),
                 "search at the ply limit returns the static evaluation");
  }
  if (selftestPosition(report, "7k/6Q1/5K2/8/8/8/8/8 b - - 100 1", pos)) {
    SelfTestSearch::prepareDirect(pos);
    // The node is searched as ply 1, so the expected score is that of being mated at ply 1, not at
    // the root.
    report.check(search::search(pos, 3, SCORE_NONE, -SCORE_NONE, 1, false, true) == matedAt(1),
                 "a mate on the fifty-move limit is still mate");
  }
  Position rookAndBishop, loneRook, pawnEnding;
  // The first two FENs differ only in the side to move. Black has rook and bishop and is not
  // prone, while White has a lone rook and is, so the test must look at the mover's pieces and not
  // at the whole board.
  if (selftestPosition(report, "8/8/2k5/2b5/K7/3r4/R7/8 b - - 57 87", rookAndBishop) &&
      selftestPosition(report, "8/8/2k5/2b5/K7/3r4/R7/8 w - - 57 87", loneRook) &&
      selftestPosition(report, "8/8/4k3/4p3/4K3/8/8/8 w - - 0 1", pawnEnding))
    report.check(!zugzwang_prone(rookAndBishop) && zugzwang_prone(loneRook) &&
                     zugzwang_prone(pawnEnding),
                 "zugzwang-prone endings are recognised");
}

void orderingChecks(SelfTestReport& report) {
  // Moves are scored with state that earlier searches may have filled, so it is cleared to make
  // the comparisons depend on the position alone.
  clear_search_state();
  Position pos;
  if (selftestPosition(report, "4k3/8/2p5/3p4/4Q3/8/8/4K3 w - - 0 1", pos)) {
    // The pawn on c6 recaptures, so the queen is given for a pawn.
    const Move losing = legal(pos, "e4d5");
    report.check(score_move(pos, losing, NULL_MOVE, 0) < score_move(pos, legal(pos, "e4e3"), NULL_MOVE, 0),
                 "a losing capture orders below a quiet move");
    MoveList list;
    legalMoves(pos, list);
    bool first = true;
    // The same losing capture is now passed as the table move too, which has to lift it above its
    // capture band.
    const int tableScore = score_move(pos, losing, losing, 0);
    // A tie counts as a failure, because equal scores would leave the order to chance.
    for (int i = 0; i < list.count; ++i)
      if (list.moves[i] != losing && score_move(pos, list.moves[i], losing, 0) >= tableScore)
        first = false;
    report.check(first, "the table move orders first even when it loses material");
  }
  if (selftestPosition(report, "1q2k3/P7/8/8/8/8/1R6/4K3 w - - 0 1", pos)) {
    MoveList list;
    legalMoves(pos, list);
    // Both start at the opposite extreme so that the first move of each kind replaces them.
    int lowestPromotion = TT_MOVE_SCORE, highestCapture = SCORE_NONE;
    for (int i = 0; i < list.count; ++i) {
      const int score = score_move(pos, list.moves[i], NULL_MOVE, 0);
      // Promotion is tested first, so a7xb8 with promotion counts as a promotion. Rook takes queen
      // on b8 is then the capture to beat, and even the least valuable promotion must score above
      // it.
      if (moveKind(list.moves[i]) == PROMOTION) lowestPromotion = std::min(lowestPromotion, score);
      else if (isCapture(pos, list.moves[i])) highestCapture = std::max(highestCapture, score);
    }
    report.check(lowestPromotion > highestCapture, "every promotion orders above every capture");
  }
  int16_t entry = 0;
  // The entry has 16 bits, so simply adding the largest bonus this often would overflow. Requiring
  // a positive value as well as the limit catches a wrap to negative numbers.
  for (int i = 0; i < 100000; ++i) apply_history_bonus(entry, MAX_HISTORY_BONUS);
  report.check(entry > 0 && entry <= HISTORY_LIMIT, "history gravity keeps entries bounded");
  if (selftestPosition(report, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", pos))
    report.check(is_purposeful_quiet(pos, legal(pos, "e1g1")) &&
                     is_purposeful_quiet(pos, legal(pos, "e1c1")),
                 "both castling moves are purposeful quiets");
  if (selftestPosition(report, START_FEN, pos)) {
    // The moves must show no trace of earlier searches: each score is either 0 or the fixed bonus
    // for a purposeful quiet.
    clear_search_state();
    MoveList list;
    legalMoves(pos, list);
    bool plain = true;
    for (int i = 0; i < list.count; ++i) {
      const int score = score_move(pos, list.moves[i], NULL_MOVE, 1);
      plain = plain && (score == 0 || score == PURPOSEFUL_QUIET_SCORE);
    }
    report.check(plain, "a new game leaves quiet moves without history");
  }
}

// Probes the repetition test on a key history set directly: the last key is the position.
bool repeats(const std::vector<uint64_t>& keys, int root, int nullBoundary, int clock) {
  // Overwrites the shared key history, so repetitionChecks has to reset it when it is done.
  KeyHistory& history = keyHistory();
  history.key_history = keys;
  history.root_index = root;
  history.null_boundary = nullBoundary;
  Position pos;
  // Only the key and the halfmove clock are set on an otherwise cleared board, so the result
  // depends on the history and these two values alone.
  clear(pos);
  pos.key = keys.back();
  pos.halfmoveClock = clock;
  return is_repetition(pos);
}

void repetitionChecks(SelfTestReport& report) {
  // Key 1 stands at index 0 and 4 in the first list and also at 8 in the second. With the root at
  // 4, the single earlier occurrence at 0 lies before the root and is no draw. In the longer list
  // the occurrence at 4 is within the search, and with the root at 8 two earlier ones lie before
  // it; both are draws.
  const std::vector<uint64_t> once{1, 2, 3, 4, 1}, twice{1, 2, 3, 4, 1, 2, 3, 4, 1};
  report.check(!repeats(once, 4, 0, 10) && repeats(twice, 4, 0, 10) && repeats(twice, 8, 0, 10),
               "repetitions: once before the root is no draw, inside the search or twice is");
  // The earlier occurrence is at index 1. A null boundary of 1 still includes it, while 2 puts it
  // behind the null move. The root is 0 in both, so one occurrence would otherwise be enough.
  report.check(repeats({5, 1, 2, 3, 4, 1}, 0, 1, 20) && !repeats({5, 1, 2, 3, 4, 1}, 0, 2, 20),
               "a repetition across a null move is not detected");
  seed_key_history({}, 0);
}

void rootChecks(SelfTestReport& report) {
  Position pos;
  if (selftestPosition(report, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
                       pos)) {
    threadData().exhaustive = true;
    // A margin of 1 makes the window as narrow as it can be, so that scores readily fall outside
    // it and the re-search has to find the true value.
    rootState().aspiration_delta = 1;
    rootState().full_window_root = false;
    tt().clear();
    const int windowed = SelfTestSearch::to(pos, 5).score;
    rootState().full_window_root = true;
    // Cleared a second time so that the full-window search cannot simply take over results of the
    // windowed one.
    tt().clear();
    const int full = SelfTestSearch::to(pos, 5).score;
    // These settings outlive the function, so they are put back before the next searches use them.
    threadData().exhaustive = false;
    rootState() = RootThreadState{};
    report.check(windowed == full,
                 describe("aspiration windows agree with a full-window root (", windowed, " = ",
                          full, ")"));
  }

  if (selftestPosition(report, "7k/7p/8/8/3P4/8/6K1/8 w - - 0 1", pos)) {
    threadData().exhaustive = true;
    const int depth = 5;
    const SearchResult result = SelfTestSearch::to(pos, depth, 5);
    // Fewer than five lines is a failure in itself, as the loop below would otherwise check only
    // those present.
    bool exact = result.lines.size() == 5;
    for (const RootMove& root : result.lines) {
      Position child = pos;
      makeMove(child, root.move);
      // Rebuilds the state for the root and then adds the child's key, so the direct search sees
      // the same path as a search that played the move. One ply is used up, hence depth - 1 and
      // ply 1, and the sign turns because the child is scored for the opponent.
      SelfTestSearch::prepareDirect(pos);
      push_key(child.key);
      exact = exact && root.score == -search::search(child, depth - 1, SCORE_NONE, -SCORE_NONE, 1, false, true);
    }
    threadData().exhaustive = false;
    report.check(exact, "MultiPV line scores are exact searches of their moves");
  }

  selftestPosition(report, START_FEN, pos);
  // The flag is already set when the search begins, so no iteration can supply a move and the
  // fallback has to. request keeps a pointer to it, so it must outlive the call.
  std::atomic<bool> stopped{true};
  SearchRequest request;
  request.callerStop = &stopped;
  SearchResult result;
  std::ostringstream discarded;
  run_search(result, pos, request, {}, discarded);
  MoveList legalList;
  legalMoves(pos, legalList);
  report.check(result.best_move == legalList.moves[0] && result.stopped,
               "a search stopped before it starts plays the first legal move");

  const uint8_t generation = tt().generation();
  SelfTestSearch::to(pos, 2);
  SelfTestSearch::to(pos, 2);
  // The generation is a byte and wraps, for example from 254 to 0 after two searches. The sum is
  // computed as an int, so it needs the cast to wrap in the same way.
  report.check(uint8_t(generation + 2) == tt().generation(), "each search ages the table once");
}

void timeChecks(SelfTestReport& report) {
  Position pos;
  selftestPosition(report, START_FEN, pos);
  SearchLimits bare;
  // The expected hard limit is 4950 of the 5000, and the soft one is two fifths of that, 1980. For
  // a move time of 1000 the hard limit is 950 and the soft one three fifths of it, 570.
  bare.defaultThinkTime = 5000;
  const TimeBudget think = time_budget(bare, pos);
  SearchLimits fixed;
  fixed.movetime = 1000;
  const TimeBudget moveTime = time_budget(fixed, pos);
  SearchLimits flagged;
  // White is to move, so this is the clock that counts. A clock set to 0 must be told apart from
  // one not given, as in bare, and still yields a budget of 1.
  flagged.wtime = 0;
  const TimeBudget empty = time_budget(flagged, pos);
  report.check(think.soft == 1980 && think.hard == 4950 && moveTime.soft == 570 &&
                   moveTime.hard == 950 && empty.soft == 1 && empty.hard == 1,
               "time budgets: default think time, move time and an empty clock");
  IterationTimer timer;
  report.check(!should_stop_iterating(timer, 0, 0, legal(pos, "e2e4"), 0, 10, 100000, true),
               "without a hard limit iterating never stops on time");
}

// Opening-variety fixtures: root lines with their scores now and one iteration earlier.
struct VarietyLine {
  // The first move is the line's root move, and the moves after it are legal only in this order.
  std::vector<const char*> pv;
  int score;
  int previous;
};

// Builds a search result by hand, so the selection rules are tested without searching. lines must
// not be empty and must begin with the best move, because the overall move and score are taken
// from the first entry.
SearchResult varietyResult(const Position& root, int depth, const std::vector<VarietyLine>& lines) {
  SearchResult result;
  result.depth = depth;
  for (const VarietyLine& line : lines) {
    RootMove now, before;
    Position pos = root;
    for (const char* text : line.pv) {
      Move move = findLegalMove(pos, text);
      // An illegal move ends the line there and keeps the moves before it, so a mistyped fixture
      // ends up with a shorter variation.
      if (move == NULL_MOVE) break;
      now.pv.push_back(move);
      makeMove(pos, move);
    }
    now.move = before.move = now.pv.empty() ? NULL_MOVE : now.pv[0];
    now.score = line.score;
    before.score = line.previous;
    // The earlier iteration keeps only its root move and score.
    before.pv = {before.move};
    result.lines.push_back(now);
    result.previous_lines.push_back(before);
  }
  result.best_move = result.lines[0].move;
  result.score = result.lines[0].score;
  return result;
}

// Collects the line indices picked for six values from 0 to 0.99 in place of a random number.
// Index 0 is the best line, so count(1) tells whether the second was picked at any of these
// values.
std::set<int> choices(const Position& pos, const SearchResult& result) {
  std::set<int> picked;
  for (double x : {0.0, 0.2, 0.4, 0.6, 0.8, 0.99}) picked.insert(pick_opening_variant(pos, result, x));
  return picked;
}

void openingVarietyChecks(SelfTestReport& report) {
  Position start;
  selftestPosition(report, START_FEN, start);
  const VarietyLine e4{{"e2e4", "e7e5", "g1f3", "b8c6"}, 20, 18};
  // The checks vary only the two scores of this line, while its moves stay the same.
  auto second = [](int score, int previous) {
    return VarietyLine{{"d2d4", "d7d5", "c2c4", "e7e6"}, score, previous};
  };
  const VarietyLine nf3{{"g1f3", "g8f6", "d2d4", "d7d5"}, 12, 12};

  report.check(choices(start, varietyResult(start, 8, {e4, second(15, 14), nf3})).size() > 1,
               "verified near-equal opening moves can vary without an opening book");
  // Against a best score of 20, a score of 9 loses 11 and is refused, while 10 loses exactly 10
  // and is still allowed.
  report.check(!choices(start, varietyResult(start, 8, {e4, second(9, 14)})).count(1) &&
                   choices(start, varietyResult(start, 8, {e4, second(10, 14)})).count(1),
               "eleven-centipawn loss is outside the opening window");
  // The present gap of 5 would pass, but one iteration earlier it was 18 - 7 = 11.
  report.check(!choices(start, varietyResult(start, 8, {e4, second(15, 7)})).count(1),
               "opening alternative must also be near-equal at the previous depth");
  // These are the lines that could vary at depth 8 above, so the depth of 5 alone makes the
  // difference.
  report.check(choices(start, varietyResult(start, 5, {e4, second(15, 14), nf3})) == std::set<int>{0},
               "shallow opening results do not qualify for random selection");
  const VarietyLine mating{{"e2e4", "e7e5", "g1f3", "b8c6"}, MATE_SCORE - 9, 18};
  report.check(choices(start, varietyResult(start, 8, {mating, second(15, 14)})) == std::set<int>{0},
               "known mates always keep the strongest move");
  // The gaps of 5 now and 4 earlier are both within the window. In this line Black takes on e4 and
  // White has not recaptured at its end, so only the material count can rule it out.
  const VarietyLine losesPawn{{"e2e4", "d7d5", "g1f3", "d5e4"}, 15, 14};
  report.check(!choices(start, varietyResult(start, 8, {second(20, 18), losesPawn})).count(1),
               "near-equal scores cannot admit a line that loses a pawn");
  // Has the same scores as a second line accepted above but three plies in place of four, so the
  // length alone disqualifies it.
  const VarietyLine shortLine{{"d2d4", "d7d5", "c2c4"}, 15, 14};
  report.check(!choices(start, varietyResult(start, 8, {e4, shortLine})).count(1),
               "short principal variations cannot qualify as safe alternatives");
  // The score gaps are only 2 and 1 and both lines have four plies, so move number 5 is what ends
  // the variety.
  Position fifth;
  if (selftestPosition(report, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 6 5",
                       fifth))
    report.check(choices(fifth, varietyResult(fifth, 8, {{{"e1g1", "f8c5", "d2d3", "d7d6"}, 20, 18},
                                                          {{"d2d3", "f8c5", "e1g1", "d7d6"}, 18, 17}}))
                     == std::set<int>{0},
                 "from the fifth move on the best move is kept");
}

}  // namespace

bool searchRegressions(std::ostream& out) {
  // Keeps its own failure count, so the returned value speaks for these groups alone even though
  // the lines go to the caller's stream.
  SelfTestReport report{out};
  // Stays in scope until the function returns, so it covers all the groups below.
  SelfTestSearch quiet;
  quiescenceChecks(report);
  treeSearchChecks(report);
  orderingChecks(report);
  repetitionChecks(report);
  rootChecks(report);
  timeChecks(report);
  openingVarietyChecks(report);
  return report.allPassed();
}

}  // namespace talvek::selftest

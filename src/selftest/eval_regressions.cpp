// Evaluation regressions: pinned men defend and attack only along their pin lines, and the
// mobility rules for pinned, trapped and harassed minor pieces.
#include "eval/eval_info.h"
#include "eval/eval_terms.h"
#include "eval/weights.h"
#include "selftest/groups.h"

namespace talvek::selftest {

using namespace core;
using namespace eval;

namespace {

// Neighbouring files are one bit apart, so shifting the a-file by four gives the e-file, the pin
// line used below.
constexpr Bitboard FILE_E = FILE_A << 4;

// Leaves info untouched when the position is rejected. The callers reuse one EvalInfo, so they
// check it only on true, or they would judge the previous position's data.
bool infoOf(SelfTestReport& report, const std::string& fen, EvalInfo& info) {
  Position pos;
  if (!selftestPosition(report, fen, pos)) return false;
  buildEvalInfo(pos, info);
  return true;
}

// A colour's raw middlegame mobility sum.
int mobilityMg(SelfTestReport& report, const std::string& fen, int color) {
  // Takes the term of one colour before the two sides are set against each other and blended by
  // phase, so a difference between two positions is not diluted.
  Position pos;
  if (!selftestPosition(report, fen, pos)) return 0;
  TermVector terms[2];
  computeTerms(pos, terms);
  return terms[color].mg[GROUP_MOBILITY];
}

int threatsOf(SelfTestReport& report, const std::string& fen) {
  Position pos;
  if (!selftestPosition(report, fen, pos)) return 0;
  return evaluate(pos).groups[GROUP_THREATS];
}

}  // namespace

bool evalRegressions(std::ostream& out) {
  SelfTestReport report{out};
  const Square e2 = parseSquare("e2"), c3 = parseSquare("c3"), d5 = parseSquare("d5");

  EvalInfo info;
  // A knight never stays on the line it is pinned along, so no attack of it remains usable. The
  // full attack map must still contain c3: the two maps are meant to differ here.
  if (infoOf(report, "4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", info))
    report.check(info.pieceAttacks[e2] == 0 && (info.attacksAll[WHITE] & bit(c3)) &&
                     !(info.usableAttacks[WHITE] & bit(c3)),
                 "absolutely pinned knight has no usable attacks");

  if (infoOf(report, "4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", info))
    report.check(info.pieceAttacks[e2] != 0 && !(info.pieceAttacks[e2] & ~FILE_E) &&
                     (info.attacksAll[WHITE] & bit(parseSquare("a2"))),
                 "pinned rook attacks only along its pin line");

  // The knight on e7 covers d5 but is pinned to its king by the rook on e1.
  const char* pinnedDefender = "4k3/4n3/8/3b4/1N6/8/8/4R1K1 w - - 0 1";
  // Only the white rook moves, from e1 to a1, which releases the knight on e7. The knight on b4
  // attacks the bishop on d5 in both positions.
  const char* freeDefender = "4k3/4n3/8/3b4/1N6/8/8/R5K1 w - - 0 1";
  if (infoOf(report, pinnedDefender, info))
    report.check((info.attacksAll[BLACK] & bit(d5)) && !(info.usableAttacks[BLACK] & bit(d5)),
                 "a pinned defender does not defend off its pin line");
  const int hanging = threatsOf(report, pinnedDefender), defended = threatsOf(report, freeDefender);
  report.check(hanging > defended, describe("piece defended only by a pinned man counts as hanging (",
                                            hanging, " > ", defended, ")"));

  // The bishop on c1 has no move, as b2 and d2 hold its own pawns. The second position leaves it
  // out altogether, so the trapped bishop must score clearly worse than no bishop at all. The
  // bishop on g2 does not look through c1 and keeps the same moves in both.
  const int trapped = mobilityMg(report, "7k/8/8/8/8/8/1P1P2B1/K1B5 w - - 0 1", WHITE);
  const int single = mobilityMg(report, "7k/8/8/8/8/8/1P1P2B1/K7 w - - 0 1", WHITE);
  report.check(single - trapped >= 8 * weight_value("Mobility.Bishop"),
               describe("bishop trapped behind own pawns costs mobility (", trapped, " vs ",
                        single, ")"));

  // The pawn on f5 attacks the bishop on g6 in both positions, and f7 and h7 are blocked by its
  // own pawns, leaving f5 and h5. The white knight covers both from g3 but neither from a3, so
  // only its square decides whether these exits count.
  const int harassed = mobilityMg(report, "6k1/5p1p/6b1/5P2/8/6N1/8/6K1 b - - 0 1", BLACK);
  const int calm = mobilityMg(report, "6k1/5p1p/6b1/5P2/8/N7/8/6K1 b - - 0 1", BLACK);
  report.check(harassed < calm, describe("bishop attacked by a pawn counts only safe exits (",
                                         harassed, " < ", calm, ")"));
  return report.allPassed();
}

}  // namespace talvek::selftest

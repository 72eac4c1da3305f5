// Self-tests of the evaluation: colour symmetry, the weight registry, pins, dead positions
// and single terms with their measured values.
#include <set>

#include "eval/eval_info.h"
#include "eval/evaluate.h"
#include "eval/weights.h"
#include "selftest/groups.h"

namespace talvek::selftest {

using namespace core;
using namespace eval;

namespace {

// When parsed is false, eval is only an empty breakdown, so callers must look at the flag first; a
// total of 0 there would otherwise pass for a dead position.
struct Evaluated {
  bool parsed;
  EvalBreakdown eval;
};

Evaluated evaluateFen(SelfTestReport& report, const std::string& fen) {
  Position pos;
  if (!selftestPosition(report, fen, pos)) return {false, {}};
  return {true, evaluate(pos)};
}

// The pinned men of a colour as the evaluation sees them.
Bitboard pinnedMen(const std::string& fen, int color) {
  Position pos;
  std::string error;
  if (!parseFen(pos, fen, error)) return 0;
  EvalInfo info;
  buildEvalInfo(pos, info);
  return info.pinned[color];
}

// Evaluates with one weight temporarily set to another value.
int totalWithWeight(const Position& pos, const char* weight, int value) {
  // The weight belongs to the shared registry, so the old value has to be put back before
  // returning, or every later evaluation would run with the changed one. It restores the value
  // found on entry, not the default.
  const int saved = weight_value(weight);
  set_weight(weight, value);
  const int total = evaluate(pos).total;
  set_weight(weight, saved);
  return total;
}

}  // namespace

// Totals of a position and its colour-swapped mirror are expected to be equal, not opposite in
// sign. A failure does not end the loop, so the report names every position that breaks the
// symmetry.
void selftestColourSymmetry(SelfTestReport& report) {
  bool symmetric = true;
  for (const PerftCase& c : PERFT_CASES) {
    Position pos, mirror;
    std::string error;
    if (!parseFen(pos, c.fen, error) || !parseFen(mirror, mirroredFen(c.fen), error)) {
      report.detail(describe("mirror fen failed for ", c.name));
      symmetric = false;
      continue;
    }
    const int own = evaluate(pos).total, mirrored = evaluate(mirror).total;
    if (own != mirrored) {
      report.detail(describe(c.name, ": eval ", own, " vs mirrored ", mirrored));
      symmetric = false;
    }
  }
  report.check(symmetric, "evaluation is colour symmetric (eval(pos) == eval(mirror(pos)))");
}

// Expects the registry at its defaults, so a test that changes weights has to restore them before
// this one runs.
void selftestWeightRegistry(SelfTestReport& report) {
  std::set<std::string> names;
  bool inside = true, defaults = true;
  for (int i = 0; i < weight_count(); ++i) {
    const WeightRow& row = weight_row(i);
    names.insert(row.name);
    inside = inside && row.minimum <= row.defaultValue && row.defaultValue <= row.maximum;
    // Looks each weight up by name and back to its index, which also catches a name that resolves
    // to another row with the same default.
    defaults = defaults && weight_value(row.name) == row.defaultValue &&
               weight_index(row.name) == i;
  }
  // The set drops duplicates, so its size equals the row count only when all names differ.
  report.check(int(names.size()) == weight_count() && weight_count() == WEIGHT_COUNT,
               describe("weight names are unique (", names.size(), " parameters)"));
  report.check(inside, "every default lies inside min..max");
  report.check(defaults, "weight_value(name) returns the registry default");
}

void selftestPins(SelfTestReport& report) {
  // A bishop on a1 behind a rook on a4 pins nothing; a rook there pins the bishop.
  const Square a4 = parseSquare("a4"), e2 = parseSquare("e2");
  // Both positions have the same geometry: king on a8, black man on a4, white slider on a1. Only
  // the slider's type decides, which catches a scan that accepts any slider on any line.
  report.check(pinnedMen("k7/8/8/8/r7/8/8/B6K w - - 0 1", BLACK) == 0 &&
                   pinnedMen("k7/8/8/8/b7/8/8/R6K w - - 0 1", BLACK) == bit(a4),
               "bishop cannot pin along a file");
  // One blocker between rook and king is pinned; with two blockers neither is.
  report.check(pinnedMen("4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", WHITE) == bit(e2) &&
                   pinnedMen("4r1k1/8/8/8/4N3/8/4N3/4K3 w - - 0 1", WHITE) == 0,
               "rook recognises a single blocker pinned to the king");
}

void selftestDeadPositions(SelfTestReport& report) {
  const Evaluated bishop = evaluateFen(report, "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1");
  report.check(bishop.parsed && bishop.eval.total == 0, "K+B v K is dead");
  // The bishops on c1 and f8 both stand on dark squares, so neither side can ever cover a light
  // one.
  const Evaluated sameColour = evaluateFen(report, "4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1");
  report.check(sameColour.parsed && sameColour.eval.total == 0,
               "same coloured bishops without pawns are dead");
  // Bishop against knight can still be lost: the insufficient-material weight must not
  // touch it.
  Position pos;
  // Equal totals with the current weight and with 100 show that the weight plays no part here. The
  // absolute value is left open, so tuning other terms does not break the check.
  if (selftestPosition(report, "2n1k3/8/8/8/8/8/8/2B1K3 w - - 0 1", pos))
    report.check(evaluate(pos).total == totalWithWeight(pos, "Drawish.Insufficient", 100),
                 "B v N is not automatically a dead position");
}

void selftestEvalTerms(SelfTestReport& report) {
  const Evaluated knight = evaluateFen(report, "4k3/8/8/8/8/8/8/N3K3 w - - 0 1");
  if (knight.parsed) {
    const int material = knight.eval.material;
    // The bounds come from the registry, so retuning the knight does not break the test. The 25 on
    // either side leaves room around the endgame and middlegame values between which the material
    // may lie.
    report.check(material > weight_value("Material.Knight.Eg") - 25 &&
                     material < weight_value("Material.Knight.Mg") + 25,
                 describe("eval material: extra knight = ", material, " cp"));
  }

  // Both sides of the comparison have two white pawns, on a2 and a3 against a2 and b2. Only the
  // pawn group is compared, so material cannot decide it.
  const Evaluated doubled = evaluateFen(report, "4k3/8/8/8/8/P7/P7/4K3 w - - 0 1");
  const Evaluated connected = evaluateFen(report, "4k3/8/8/8/8/8/PP6/4K3 w - - 0 1");
  if (doubled.parsed && connected.parsed) {
    const int a = doubled.eval.groups[GROUP_PAWNS], b = connected.eval.groups[GROUP_PAWNS];
    report.check(a < b, describe("eval pawns: doubled (", a, ") < connected (", b, ")"));
  }

  // The same lone a-pawn on two ranks: a difference in the pawn group can only come from how far
  // it has advanced.
  const Evaluated rank6 = evaluateFen(report, "4k3/8/P7/8/8/8/8/4K3 w - - 0 1");
  const Evaluated rank4 = evaluateFen(report, "4k3/8/8/8/P7/8/8/4K3 w - - 0 1");
  if (rank6.parsed && rank4.parsed) {
    const int a = rank6.eval.groups[GROUP_PAWNS], b = rank4.eval.groups[GROUP_PAWNS];
    report.check(a > b, describe("eval passed pawn: rank 6 (", a, ") > rank 4 (", b,
                                 "), endgame phase ", rank6.eval.phase));
  }

  // Castled White against a black king still on e8 (Black to move, Black's view).
  const Evaluated uncastled = evaluateFen(
      report, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQ1RK1 b kq - 0 1");
  if (uncastled.parsed) {
    const int value = uncastled.eval.groups[GROUP_KING_SAFETY];
    report.check(value < 0, describe("eval king safety: uncastled black king = ", value));
  }

  // On a1 the knight reaches two squares, b3 and c2; on g1 it reaches three, e2, f3 and h3. The
  // kings stand on the same squares in both positions.
  const Evaluated corner = evaluateFen(report, "4k3/8/8/8/8/8/8/N3K3 w - - 0 1");
  const Evaluated active = evaluateFen(report, "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
  if (corner.parsed && active.parsed) {
    const int a = corner.eval.groups[GROUP_MOBILITY], b = active.eval.groups[GROUP_MOBILITY];
    report.check(a < b, describe("eval mobility: corner knight (", a, ") < active knight (", b, ")"));
  }

  const Evaluated bareKings = evaluateFen(report, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  if (bareKings.parsed)
    report.check(bareKings.eval.total == 0, describe("eval drawish: KvK = ", bareKings.eval.total));

  Position opposite;
  if (selftestPosition(report, "2b1k3/7p/8/8/8/8/P7/2B1K3 w - - 0 1", opposite)) {
    const int scaled = evaluate(opposite).total;
    // Scaling pulls a total towards zero, which lowers it only if it is positive. The strict
    // comparison therefore relies on White, who is to move, standing slightly better here; a
    // change of the evaluation that brings this total to zero or below would break the check
    // without any fault in the scaling.
    const int unscaled = totalWithWeight(opposite, "Drawish.OppositeBishops", 100);
    report.check(scaled < unscaled, describe("eval drawish: opposite bishops scaled ", scaled,
                                             " < unscaled ", unscaled));
  }
}

}  // namespace talvek::selftest

// The weight registry: rows, lookup, clamping and the derived tables.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "eval/weights.h"

using namespace talvek::core;
using namespace talvek::eval;

namespace {

// Checks the weight registry as one piece of shared state: rows are read by index or name, writes
// go through set_weight, and the results are read back from the registry, evalParams() and
// pieceSquareTables(). Changed weights outlive a test body, so TearDown resets them and later
// tests find the defaults their fixed numbers depend on. The pawn masks are compared with
// hand-counted squares and with their own mirror images.
struct RegistryTest : ::testing::Test {
  void TearDown() override { reset_weights(); }
};

TEST_F(RegistryTest, RowsAreUniqueAndDefaultsInRange) {
  ASSERT_EQ(weight_count(), 95);
  std::set<std::string> names;
  for (int i = 0; i < weight_count(); ++i) {
    const WeightRow& row = weight_row(i);
    names.insert(row.name);
    EXPECT_LE(row.minimum, row.defaultValue) << row.name;
    EXPECT_LE(row.defaultValue, row.maximum) << row.name;
    // Name and index must lead back to each other, so a second row with the same name would fail
    // here for one of the two.
    EXPECT_EQ(weight_index(row.name), i);
    const std::string name = row.name;
    EXPECT_EQ(name.find('.') != std::string::npos, true) << name;
  }
  EXPECT_EQ(names.size(), 95u);
  EXPECT_EQ(std::string(weight_row(FIRST_GROUP_WEIGHT).name), "Group.Material");
  // A group's row is found by adding its GW_ constant to FIRST_GROUP_WEIGHT, so the group rows
  // must stay together and in the order of those constants.
  EXPECT_EQ(std::string(weight_row(FIRST_GROUP_WEIGHT + GW_ENDGAME).name), "Group.Endgame");
}

TEST_F(RegistryTest, ResetRestoresEveryDefault) {
  // The maximum moves each weight whose default lies below it, which gives the reset something to
  // undo.
  for (int i = 0; i < weight_count(); ++i) set_weight(i, weight_row(i).maximum);
  reset_weights();
  for (int i = 0; i < weight_count(); ++i) {
    EXPECT_EQ(weight_value(weight_row(i).name), weight_row(i).defaultValue);
    EXPECT_EQ(weight_current(i), weight_row(i).defaultValue);
  }
}

TEST_F(RegistryTest, UnknownNamesAndIndicesChangeNothing) {
  // Lookup is case-sensitive: "Pawns.Isolated" exists, but the lower-case i makes this an unknown
  // name.
  EXPECT_EQ(weight_index("Pawns.isolated"), -1);
  EXPECT_EQ(weight_index(""), -1);
  // An unknown name reads as 0, which a real weight may also hold; weight_index returning -1 tells
  // the two apart.
  EXPECT_EQ(weight_value("Foo.Bar"), 0);
  EXPECT_FALSE(set_weight("Foo.Bar", 5));
  // With 95 rows the last index is 94, so 95 is the first one past the end.
  EXPECT_FALSE(set_weight(95, 5));
  EXPECT_FALSE(set_weight(-1, 5));
  EXPECT_EQ(weight_current(95), 0);
  EXPECT_EQ(weight_current(-1), 0);
  for (int i = 0; i < weight_count(); ++i)
    EXPECT_EQ(weight_current(i), weight_row(i).defaultValue);
}

TEST_F(RegistryTest, SetWeightClampsToTheRowRange) {
  struct Case {
    const char* name;
    int value;
    int stored;
  };
  const Case cases[] = {{"Pawns.Isolated", -500, -120},
                        {"Pawns.Isolated", 500, 20},
                        {"Pawns.Isolated", -7, -7},
                        {"KingSafety.Saturation", 1, 64},
                        {"Material.Queen.Mg", 99999, 2000}};
  for (const Case& c : cases) {
    // Clamping is not a failure: -500 is stored as -120 and the call still returns true.
    EXPECT_TRUE(set_weight(c.name, c.value));
    EXPECT_EQ(weight_value(c.name), c.stored) << c.name << " " << c.value;
  }
}

TEST_F(RegistryTest, SetWeightRebuildsParamsAndTables) {
  set_weight("Material.Rook.Eg", 700);
  EXPECT_EQ(evalParams().materialEg[ROOK], 700);
  // Copied as an int before the write, since the rebuild changes the table entry itself. Index 28
  // is 3 * 8 + 4.
  const int before = pieceSquareTables().mg[KNIGHT][28];  // e4
  set_weight("Pst.KnightCenter", 20);
  EXPECT_EQ(pieceSquareTables().mg[KNIGHT][28], before + 30);
  set_weight("Group.Threats", 150);
  EXPECT_EQ(evalParams().groupWeight[GW_THREATS], 150);
}

// Squares count from a1 = 0 along the ranks to h8 = 63: "e4" gives 3 * 8 + 4 = 28. The name needs
// a file letter a to h and a digit 1 to 8, because nothing is checked.
Square sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

TEST_F(RegistryTest, DefaultPieceSquareValues) {
  const PieceSquareTables& t = pieceSquareTables();
  EXPECT_EQ(t.mg[KNIGHT][sq("e4")], 61);
  EXPECT_EQ(t.mg[KNIGHT][sq("a4")], -26);
  EXPECT_EQ(t.eg[PAWN][sq("e7")], 203);
  EXPECT_EQ(t.mg[KING][sq("g1")], 49);
  EXPECT_EQ(t.mg[ROOK][sq("e7")], 90);
  for (int f = 0; f < 8; ++f) {
    EXPECT_EQ(t.mg[PAWN][f], 0);                  // rank 1: base 0, advance 0
    EXPECT_EQ(t.eg[PAWN][56 + f], 7 * 6);         // rank 8: base 0, advance 7 ranks
  }
}

TEST_F(RegistryTest, ParamsMatchTheRegistry) {
  const EvalParams& p = evalParams();
  EXPECT_EQ(p.materialMg[PAWN], 100);
  EXPECT_EQ(p.materialMg[QUEEN], 1225);
  EXPECT_EQ(p.materialEg[KNIGHT], 377);
  EXPECT_EQ(p.materialMg[KING], 0);
  EXPECT_EQ(p.materialEg[KING], 0);
  EXPECT_EQ(p.tempo, 10);
  EXPECT_EQ(p.tropism[KNIGHT], 12);
  EXPECT_EQ(p.mobility[QUEEN], 1);
  EXPECT_EQ(p.drawishTwoKnights, 8);
}

TEST_F(RegistryTest, KnowledgeScaleOutsideRangeBecomesFull) {
  // A reference to the shared parameters, so these writes bypass set_weight and its clamping until
  // apply_weights runs.
  EvalParams& p = evalParams();
  p.KnowledgeScale[GW_PST] = 0;
  p.KnowledgeScale[GW_PAWNS] = 101;
  p.KnowledgeScale[GW_MATERIAL] = -3;
  p.KnowledgeScale[GW_MOBILITY] = 40;
  apply_weights();
  for (int g = 0; g < GROUP_WEIGHT_COUNT; ++g) {
    EXPECT_GE(p.KnowledgeScale[g], 1);
    EXPECT_LE(p.KnowledgeScale[g], 100);
  }
  // An out-of-range scale is replaced by 100, not moved to the nearest bound: 0 becomes 100 rather
  // than 1.
  EXPECT_EQ(p.KnowledgeScale[GW_PST], 100);
  EXPECT_EQ(p.KnowledgeScale[GW_PAWNS], 100);
  EXPECT_EQ(p.KnowledgeScale[GW_MOBILITY], 40);
  // Put back by hand, because the parameters are shared with later tests and 40 is a valid scale
  // that apply_weights keeps.
  p.KnowledgeScale[GW_MOBILITY] = 100;
}

TEST_F(RegistryTest, PawnMasks) {
  const PawnMasks& m = pawnMasks();
  // The zone includes the king's own square: 1 + 8 neighbours on e4, 1 + 3 in the corner.
  EXPECT_EQ(popCount(m.kingZone[sq("e4")]), 9);
  EXPECT_EQ(popCount(m.kingZone[sq("a1")]), 4);
  EXPECT_EQ(m.frontSpan[WHITE][sq("d6")], bit(sq("d7")) | bit(sq("d8")));
  EXPECT_EQ(m.frontSpan[BLACK][sq("d3")], bit(sq("d2")) | bit(sq("d1")));
  // Own and adjacent files ahead of the pawn: a2 has files a and b over ranks 3 to 8, 2 * 6 = 12;
  // e7 for Black has three files over ranks 6 to 1, 18.
  EXPECT_EQ(popCount(m.passedSpan[WHITE][sq("a2")]), 12);
  EXPECT_EQ(popCount(m.passedSpan[BLACK][sq("e7")]), 18);
  EXPECT_EQ(m.frontSpan[WHITE][sq("c8")], 0u);
  EXPECT_EQ(m.passedSpan[BLACK][sq("c1")], 0u);
  for (Square s = 0; s < 64; ++s)
    for (int c = 0; c < 2; ++c) {
      // Mirror relation: Black's span of s is White's span of s ^ 56, flipped.
      Bitboard flipped = 0;
      // XOR with 56 flips the rank and keeps the file, so e2 (12) becomes e7 (52). popLsb removes
      // the bit it returns, which ends the loop.
      for (Bitboard b = m.passedSpan[WHITE][s ^ 56]; b;) flipped |= bit(popLsb(b) ^ 56);
      EXPECT_EQ(m.passedSpan[BLACK][s], flipped);
      // The front span must lie inside the passed span: no bit may remain once the passed span is
      // masked out.
      EXPECT_EQ(m.frontSpan[c][s] & ~m.passedSpan[c][s], 0u);
    }
}

}  // namespace

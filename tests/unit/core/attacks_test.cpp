/*
 * Checks bit counting and the attack sets of the board core against answers known by hand or
 * worked out a slower way. Small cases pin down squares and counts, while the sliding pieces are
 * compared with a ray walk for each occupancy their masks can tell apart. Squares are given by
 * name and become indices from a1 = 0 to h8 = 63.
 */
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <vector>

#include "core/attacks.h"
#include "core/position.h"

using namespace talvek::core;
namespace attack_tables = talvek::core::attack_tables;

namespace {

Square sq(const char* name) { return parseSquare(name); }

// Both ways of counting, whichever this processor takes, agree with the standard library.
TEST(BitCount, InstructionAndPortableCountsAgree) {
  std::mt19937_64 rng(7);
  std::vector<Bitboard> samples = {0, ~Bitboard(0), 1, Bitboard(1) << 63, FILE_A, RANK_8};
  for (int i = 0; i < 1000; ++i) samples.push_back(rng() & rng());
  for (Bitboard b : samples) {
    ASSERT_EQ(popCountPortable(b), std::popcount(b)) << b;
    ASSERT_EQ(popCount(b), std::popcount(b)) << b;
  }
}

TEST(Attacks, BetweenAndLineSets) {
  EXPECT_EQ(popCount(between(sq("a1"), sq("h8"))), 6);
  EXPECT_FALSE(between(sq("a1"), sq("h8")) & (bit(sq("a1")) | bit(sq("h8"))));
  EXPECT_TRUE(between(sq("a1"), sq("h8")) & bit(sq("d4")));
  EXPECT_EQ(between(sq("e1"), sq("e2")), 0u);
  EXPECT_EQ(between(sq("a1"), sq("b3")), 0u);
  // The line runs from edge to edge through both squares, so b2 and c3 give the whole diagonal a1
  // to h8.
  EXPECT_EQ(line(sq("b2"), sq("c3")), 0x8040201008040201ULL);
  EXPECT_EQ(line(sq("a1"), sq("b3")), 0u);
  EXPECT_EQ(line(sq("e4"), sq("e4")), 0u);
  EXPECT_EQ(between(sq("e4"), sq("e4")), 0u);
  EXPECT_EQ(line(sq("a3"), sq("f3")), RANK_1 << 16);
}

TEST(Attacks, LeaperTables) {
  EXPECT_EQ(pawnAttacks(WHITE, sq("a2")), bit(sq("b3")));
  EXPECT_EQ(pawnAttacks(BLACK, sq("h7")), bit(sq("g6")));
  EXPECT_EQ(pawnAttacks(WHITE, sq("e4")), bit(sq("d5")) | bit(sq("f5")));
  EXPECT_EQ(popCount(knightAttacks(sq("a1"))), 2);
  EXPECT_EQ(popCount(knightAttacks(sq("d4"))), 8);
  EXPECT_EQ(popCount(knightAttacks(sq("h8"))), 2);
  EXPECT_EQ(popCount(kingAttacks(sq("a1"))), 3);
  EXPECT_EQ(popCount(kingAttacks(sq("e4"))), 8);
  EXPECT_EQ(popCount(kingAttacks(sq("h5"))), 5);
}

TEST(Attacks, RookOnA1) {
  EXPECT_EQ(popCount(rookAttacks(sq("a1"), 0)), 14);
  // The blocker's own square counts as attacked, since it may be captured: a2 to a4 plus b1 to h1,
  // and nothing beyond a4.
  const Bitboard expected =
      bit(sq("a2")) | bit(sq("a3")) | bit(sq("a4")) | (RANK_1 & ~bit(sq("a1")));
  EXPECT_EQ(rookAttacks(sq("a1"), bit(sq("a4"))), expected);
}

// Every subset of every relevant mask must give the ray-walk answer.
TEST(Attacks, MagicLookupsMatchRayWalksForEverySubset) {
  for (bool rook : {true, false}) {
    for (Square s = 0; s < 64; ++s) {
      const Magic& m = rook ? attack_tables::rookMagics[s] : attack_tables::bishopMagics[s];
      Bitboard subset = 0;
      do {
        const Bitboard expected = slidingAttacks(rook, s, subset);
        ASSERT_EQ(rook ? rookAttacks(s, subset) : bishopAttacks(s, subset), expected)
            << (rook ? "rook " : "bishop ") << squareName(s);
        // Subtracting the mask steps to the next subset and wraps to 0 after the full one. With
        // mask 101 in binary the values run 000, 001, 100, 101, 000, so the test must come last or
        // the empty subset would end the loop at once.
        subset = (subset - m.mask) & m.mask;
      } while (subset);
    }
  }
}

TEST(Attacks, MasksLeaveOutTheEdgesExceptTheSlidersOwn) {
  // A piece on the far edge hides nothing behind it, so a1 needs just a2 to a7 and b1 to g1: 6 + 6
  // = 12.
  EXPECT_EQ(popCount(attack_tables::rookMagics[sq("a1")].mask), 12);
  EXPECT_EQ(popCount(attack_tables::rookMagics[sq("e4")].mask), 10);
  EXPECT_EQ(popCount(attack_tables::bishopMagics[sq("e4")].mask), 9);
  EXPECT_EQ(popCount(attack_tables::bishopMagics[sq("a1")].mask), 6);
}

}  // namespace

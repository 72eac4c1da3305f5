// Comparisons that pin down single terms: mobility, king safety, aggression, pawns, rooks,
// pieces and threats.
#include <gtest/gtest.h>

#include <thread>

#include "core/attacks.h"
#include "eval/evaluate.h"
#include "test_support.h"

using namespace talvek::core;
using namespace talvek::eval;

namespace {

using namespace eval_test;

Square sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

int mg(const std::string& fen, int color, int group) { return termsOf(fen).side[color].mg[group]; }
int eg(const std::string& fen, int color, int group) { return termsOf(fen).side[color].eg[group]; }
int groupScore(const std::string& fen, int group) { return evaluate(fromFen(fen)).groups[group]; }

EvalInfo infoOf(const std::string& fen) {
  EvalInfo info;
  buildEvalInfo(fromFen(fen), info);
  return info;
}

struct EvalTerms : WeightsGuard {};

// ---- material and mobility ----

TEST_F(EvalTerms, ExtraKnightIsWorthAKnightButCannotWin) {
  const EvalBreakdown e = evaluate(fromFen("4k3/8/8/8/8/8/8/N3K3 w - - 0 1"));
  EXPECT_GT(e.material, 377 - 25);
  EXPECT_LT(e.material, 395 + 25);
  EXPECT_EQ(e.material, 377);
  EXPECT_EQ(e.total, 0);
}

TEST_F(EvalTerms, CornerKnightIsLessMobile) {
  EXPECT_LT(groupScore("4k3/8/8/8/8/8/8/N3K3 w - - 0 1", GROUP_MOBILITY),
            groupScore("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", GROUP_MOBILITY));
}

TEST_F(EvalTerms, PinnedPiecesMoveOnlyAlongThePin) {
  const EvalInfo knight = infoOf("4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1");
  EXPECT_EQ(knight.pinned[WHITE], bit(sq("e2")));
  EXPECT_EQ(knight.pieceAttacks[sq("e2")], 0u);
  EXPECT_NE(knight.attacksAll[WHITE] & knightAttacks(sq("e2")), 0u);  // still attacks, pins ignored

  const EvalInfo rook = infoOf("4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1");
  EXPECT_NE(rook.pieceAttacks[sq("e2")], 0u);
  EXPECT_EQ(rook.pieceAttacks[sq("e2")] & ~fileMask(4), 0u);
  EXPECT_NE(rook.attacksAll[WHITE] & bit(sq("a2")), 0u);
  EXPECT_EQ(rook.usableAttacks[WHITE] & bit(sq("a2")), 0u);
}

TEST_F(EvalTerms, TrappedSecondBishopCostsMobility) {
  const int bishop = evalParams().mobility[BISHOP];
  EXPECT_LE(mg("7k/8/8/8/8/8/1P1P2B1/K1B5 w - - 0 1", WHITE, GROUP_MOBILITY),
            mg("7k/8/8/8/8/8/1P1P2B1/K7 w - - 0 1", WHITE, GROUP_MOBILITY) - 8 * bishop);
}

TEST_F(EvalTerms, ChasedBishopCountsOnlySafeExits) {
  EXPECT_LT(mg("6k1/5p1p/6b1/5P2/8/6N1/8/6K1 b - - 0 1", BLACK, GROUP_MOBILITY),
            mg("6k1/5p1p/6b1/5P2/8/N7/8/6K1 b - - 0 1", BLACK, GROUP_MOBILITY));
}

TEST_F(EvalTerms, DoubleAttacksCountSources) {
  // d3: pawns c2 and e2 and the knight b2; e1: the king only; a4: the knight only;
  // d1: the king's own square, hit by the knight alone.
  const EvalInfo info = infoOf("4k3/8/8/8/8/8/1NP1P3/3K4 w - - 0 1");
  EXPECT_NE(info.doubleAttacks[WHITE] & bit(sq("d3")), 0u);
  EXPECT_EQ(info.doubleAttacks[WHITE] & bit(sq("e1")), 0u);
  EXPECT_EQ(info.doubleAttacks[WHITE] & bit(sq("a4")), 0u);
  EXPECT_EQ(info.doubleAttacks[WHITE] & bit(sq("d1")), 0u);
  // Two pawns side by side hit the square between their fronts twice.
  EXPECT_NE(infoOf("4k3/8/8/8/8/8/2P1P3/K7 w - - 0 1").doubleAttacks[WHITE] & bit(sq("d3")), 0u);
}

// ---- king safety, aggression, complexity ----

TEST_F(EvalTerms, PawnStormCountsBeforeContact) {
  EXPECT_LT(mg("3q2k1/5p2/8/8/6p1/8/5PPP/3Q2K1 w - - 0 1", WHITE, GROUP_KING_SAFETY),
            mg("3q2k1/5pp1/8/8/8/8/5PPP/3Q2K1 w - - 0 1", WHITE, GROUP_KING_SAFETY));
}

TEST_F(EvalTerms, QueenAndRookCarryKingDangerIntoTheEndgame) {
  EXPECT_EQ(eg("6k1/8/8/8/8/8/8/3r2K1 w - - 0 1", WHITE, GROUP_KING_SAFETY), 0);
  EXPECT_LT(eg("6k1/8/8/8/8/3q4/8/3r2K1 w - - 0 1", WHITE, GROUP_KING_SAFETY), 0);
  // A queen alone carries nothing over.
  EXPECT_EQ(eg("6k1/8/8/8/8/3q4/8/6K1 w - - 0 1", WHITE, GROUP_KING_SAFETY), 0);
}

TEST_F(EvalTerms, UncastledBlackKingIsPenalised) {
  EXPECT_LT(groupScore("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQ1RK1 b kq - 0 1",
                       GROUP_KING_SAFETY),
            0);
  // Without castling rights the same king is not "uncastled".
  EXPECT_EQ(mg("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQ1RK1 b kq - 0 1", BLACK,
               GROUP_KING_SAFETY) -
                mg("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQ1RK1 b - - 0 1", BLACK,
                   GROUP_KING_SAFETY),
            evalParams().uncastledMg);
}

// Shelter files are shifted onto the board: an a-file king reads a, b, c; an h-file king f, g, h.
TEST_F(EvalTerms, ShelterFilesAtTheEdge) {
  const EvalParams& p = evalParams();
  // The pawn turns a missing shield into a full one and closes an open file.
  const int shieldGain = (p.shieldPawn - p.shieldMissing) - p.openFileNearKing;
  struct Case {
    const char* bare;
    const char* inside;
    const char* outside;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/K7 w - - 0 1", "4k3/8/8/8/8/8/2P5/K7 w - - 0 1",
       "4k3/8/8/8/8/8/3P4/K7 w - - 0 1"},
      {"4k3/8/8/8/8/8/8/7K w - - 0 1", "4k3/8/8/8/8/8/5P2/7K w - - 0 1",
       "4k3/8/8/8/8/8/4P3/7K w - - 0 1"},
  };
  for (const Case& c : cases) {
    const int bare = mg(c.bare, WHITE, GROUP_KING_SAFETY);
    EXPECT_EQ(mg(c.inside, WHITE, GROUP_KING_SAFETY) - bare, shieldGain) << c.inside;
    EXPECT_EQ(mg(c.outside, WHITE, GROUP_KING_SAFETY), bare) << c.outside;
  }
}

TEST_F(EvalTerms, KingDangerIsCapped) {
  // Eight queens around the black king: 8 ring attackers, 12 zone squares under fire.
  const char* fen = "8/8/2QQQ3/2QkQ3/2QQQ3/8/8/K7 b - - 0 1";
  const Position pos = fromFen(fen);
  EvalInfo info;
  buildEvalInfo(pos, info);
  const EvalParams& p = evalParams();
  EXPECT_EQ(kingDanger(pos, info, WHITE), 8 * p.kingRingAttack + 12 * p.tropism[QUEEN]);
  set_weight("KingSafety.TropismQ", 60);
  EXPECT_EQ(kingDanger(pos, info, WHITE), 600);
  // The capped danger costs at most 600^2 x 100 / (256 x 100) = 1406 before shelter terms.
  const int withDanger = mg(fen, BLACK, GROUP_KING_SAFETY);
  set_weight("KingSafety.AttackUnits", 0);
  EXPECT_EQ(mg(fen, BLACK, GROUP_KING_SAFETY) - withDanger, 1406);
}

TEST_F(EvalTerms, SafeChecksCountSquaresPerKindUpToTwo) {
  struct Case {
    const char* fen;
    int checks;
  };
  // Rooks far from the h8 king, so only their checking squares count: g1 checks from h1
  // (g8 is next to the king and covered once); d2 from d8 and h2; c3 and d2 from c8, d8,
  // h2 and h3, capped at two.
  const Case cases[] = {{"7k/8/8/8/8/8/8/K5R1 w - - 0 1", 1},
                        {"7k/8/8/8/8/8/3R4/K7 w - - 0 1", 2},
                        {"7k/8/8/8/8/2R5/3R4/K7 w - - 0 1", 2}};
  const EvalParams& p = evalParams();
  for (const Case& c : cases) {
    const Position pos = fromFen(c.fen);
    EvalInfo info;
    buildEvalInfo(pos, info);
    const int zoneHits = popCount(info.attacksBy[WHITE][ROOK] & (pawnMasks().kingZone[sq("h8")] |
                                                                 bit(sq("g6")) | bit(sq("h6"))));
    EXPECT_EQ(kingDanger(pos, info, WHITE), c.checks * p.safeCheck + zoneHits * p.tropism[ROOK])
        << c.fen;
  }
}

TEST_F(EvalTerms, AggressionCreditAndQueenTrade) {
  const char* fen = "r4rk1/ppp2ppp/8/6NQ/8/8/PPP2PPP/R5K1 w - - 0 1";
  const int normal = mg(fen, WHITE, GROUP_AGGRESSION);
  EXPECT_GT(normal, 0);
  set_weight("Aggression.KingAttack", 0);
  const int stormOnly = mg(fen, WHITE, GROUP_AGGRESSION);
  set_weight("Aggression.KingAttack", 100);
  set_weight("Aggression.AvoidQueenTrade", 300);
  EXPECT_EQ(mg(fen, WHITE, GROUP_AGGRESSION), normal + 2 * (normal - stormOnly));
  // Without queens the trade weight has nothing to act on.
  const char* noQueens = "r4rk1/ppp2ppp/8/6N1/8/8/PPP2PPP/R5K1 w - - 0 1";
  const int tradeWeighted = mg(noQueens, WHITE, GROUP_AGGRESSION);
  set_weight("Aggression.AvoidQueenTrade", 100);
  EXPECT_EQ(mg(noQueens, WHITE, GROUP_AGGRESSION), tradeWeighted);
}

TEST_F(EvalTerms, PawnStormNeedsAKingOffTheCentreFiles) {
  set_weight("Aggression.KingAttack", 0);
  EXPECT_EQ(mg("4k3/8/8/3PP3/8/8/8/K7 w - - 0 1", WHITE, GROUP_AGGRESSION), 0);
  EXPECT_GT(mg("6k1/8/8/6PP/8/8/8/K7 w - - 0 1", WHITE, GROUP_AGGRESSION), 0);
}

TEST_F(EvalTerms, SacrificeToleranceScalesAggressionWhenBehind) {
  // White is far behind in material and attacks: tolerance 300 adds half of its aggression.
  const char* fen = "r2q1rk1/ppp2ppp/2n5/6NQ/8/8/PPP2PPP/R5K1 w - - 0 1";
  const int base = mg(fen, WHITE, GROUP_AGGRESSION);
  ASSERT_GT(base, 0);
  set_weight("Aggression.SacrificeTolerance", 300);
  EXPECT_EQ(mg(fen, WHITE, GROUP_AGGRESSION), 150 * base / 100);
  set_weight("Aggression.SacrificeTolerance", 0);
  EXPECT_EQ(mg(fen, WHITE, GROUP_AGGRESSION), 0);
}

TEST_F(EvalTerms, InitiativeRewardsPiecesNearTheEnemyKing) {
  struct Case {
    const char* fen;
    int proximity;  // sum of (7 - distance) x piece weight
  };
  const Case cases[] = {{"6k1/8/8/8/8/8/8/N3K3 w - - 0 1", 0},
                        {"6k1/8/5N2/8/8/8/8/4K3 w - - 0 1", 5 * 2},
                        {"6k1/8/5N2/8/8/8/8/3QK2R w - - 0 1", 5 * 2 + 0 * 4 + 0 * 3},
                        {"6k1/8/5N2/8/3Q4/8/8/4K2R w - - 0 1", 5 * 2 + 3 * 4 + 0 * 3}};
  const int progress = evalParams().initiativeProgress;
  for (const Case& c : cases) {
    EXPECT_EQ(mg(c.fen, WHITE, GROUP_INITIATIVE), progress * c.proximity / 10) << c.fen;
    EXPECT_EQ(eg(c.fen, WHITE, GROUP_INITIATIVE), progress * c.proximity / 20) << c.fen;
  }
}

// ---- pawns ----

TEST_F(EvalTerms, FreePasserBeatsBlockedPasser) {
  const char* free = "n7/8/3P4/8/8/8/8/K6k w - - 0 1";
  const char* blocked = "8/3n4/3P4/8/8/8/8/K6k w - - 0 1";
  EXPECT_GT(mg(free, WHITE, GROUP_PAWNS), mg(blocked, WHITE, GROUP_PAWNS));
  EXPECT_GT(eg(free, WHITE, GROUP_PAWNS), eg(blocked, WHITE, GROUP_PAWNS));
}

TEST_F(EvalTerms, RearDoubledPawnIsNoPasser) {
  EXPECT_EQ(infoOf("7k/8/3P4/8/3P4/8/8/K7 w - - 0 1").passedPawns[WHITE], bit(sq("d6")));
}

TEST_F(EvalTerms, PawnStructureComparisons) {
  EXPECT_LT(groupScore("4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", GROUP_PAWNS),
            groupScore("4k3/8/8/8/8/8/PP6/4K3 w - - 0 1", GROUP_PAWNS));
  EXPECT_GT(groupScore("8/6k1/4P3/8/8/8/5PK1/8 w - - 0 1", GROUP_PAWNS),
            groupScore("8/6k1/8/8/4P3/8/5PK1/8 w - - 0 1", GROUP_PAWNS));
  EXPECT_GE(groupScore("8/6k1/4P3/8/8/8/5PK1/8 w - - 0 1", GROUP_ENDGAME), 1);
}

TEST_F(EvalTerms, PassersBelowTheSixthRankEarnNothingInTheMiddlegame) {
  const char* fifth = "4k3/8/8/3P4/8/8/8/4K3 w - - 0 1";
  const char* sixth = "4k3/8/3P4/8/8/8/8/4K3 w - - 0 1";
  const int fifthMg = mg(fifth, WHITE, GROUP_PAWNS), sixthMg = mg(sixth, WHITE, GROUP_PAWNS);
  set_weight("Pawns.PassedMg", 200);
  EXPECT_EQ(mg(fifth, WHITE, GROUP_PAWNS), fifthMg);
  EXPECT_GT(mg(sixth, WHITE, GROUP_PAWNS), sixthMg);
}

TEST_F(EvalTerms, BackwardIsolatedAndCandidatePawns) {
  const EvalParams& p = evalParams();
  // d2 pawn: c3 and e3 are not beside it, the enemy pawn on e4 attacks d3: backward.
  const int backward = mg("4k3/8/8/8/4p3/2P5/3P4/4K3 w - - 0 1", WHITE, GROUP_PAWNS);
  const int notBackward = mg("4k3/8/8/8/8/2P5/3P4/4K3 w - - 0 1", WHITE, GROUP_PAWNS);
  EXPECT_EQ(backward - notBackward, p.pawnBackward);
  // An isolated passer on the second rank: the isolation, halved, is all the endgame sees.
  EXPECT_EQ(eg("4k3/8/8/8/8/8/P7/4K3 w - - 0 1", WHITE, GROUP_PAWNS), p.pawnIsolated / 2);
}

TEST_F(EvalTerms, CandidatePawnsNeedClearNeighbourFiles) {
  // d4 is stopped only by the d6 pawn on its own file: a candidate. With the enemy pawn on
  // e6 instead it is neither passed nor a candidate.
  const char* candidate = "4k3/8/3p4/8/3P4/8/8/4K3 w - - 0 1";
  const char* contested = "4k3/8/4p3/8/3P4/8/8/4K3 w - - 0 1";
  const int candidateMg = mg(candidate, WHITE, GROUP_PAWNS), contestedMg = mg(contested, WHITE, GROUP_PAWNS);
  const int candidateEg = eg(candidate, WHITE, GROUP_PAWNS);
  set_weight("Pawns.Candidate", 0);
  EXPECT_EQ(candidateMg - mg(candidate, WHITE, GROUP_PAWNS), 8);
  EXPECT_EQ(candidateEg - eg(candidate, WHITE, GROUP_PAWNS), 4);
  EXPECT_EQ(mg(contested, WHITE, GROUP_PAWNS), contestedMg);

}

TEST_F(EvalTerms, PinnedPawnStructureIsNotTakenFromTheCache) {
  // The same pawns twice: e3 supports d4, but with the rook on e8 it is pinned and may
  // capture only along the e-file. Each thread caches pawn counts made as if no pawn were
  // pinned; whichever position comes first, the pawn terms must be the ones a thread with
  // an empty cache computes.
  const std::string free = "k6r/8/8/8/3P4/4P3/8/4K3 w - - 0 1";
  const std::string pinned = "k3r3/8/8/8/3P4/4P3/8/4K3 w - - 0 1";
  int fresh[2] = {};
  std::thread([&] {
    fresh[0] = mg(free, WHITE, GROUP_PAWNS);
    std::thread([&] { fresh[1] = mg(pinned, WHITE, GROUP_PAWNS); }).join();
  }).join();
  EXPECT_EQ(fresh[0] - fresh[1], evalParams().pawnConnected);  // d4 unsupported
  for (const bool freeFirst : {true, false}) {
    std::thread([&] {
      if (freeFirst) {
        EXPECT_EQ(mg(free, WHITE, GROUP_PAWNS), fresh[0]);
      }
      EXPECT_EQ(mg(pinned, WHITE, GROUP_PAWNS), fresh[1]) << "free first: " << freeFirst;
      EXPECT_EQ(mg(free, WHITE, GROUP_PAWNS), fresh[0]) << "free first: " << freeFirst;
    }).join();
  }
}

// ---- rooks, pieces, threats, space ----

TEST_F(EvalTerms, RookShutInByItsKing) {
  EXPECT_EQ(mg("4k3/8/8/8/8/8/8/RK6 w - - 0 1", WHITE, GROUP_ROOKS) -
                mg("4k3/8/8/8/8/8/8/R1K5 w - - 0 1", WHITE, GROUP_ROOKS),
            evalParams().rookTrapped);
}

TEST_F(EvalTerms, RookFilesSeventhAndConnection) {
  const EvalParams& p = evalParams();
  // Open a-file, far from the king on e8; rooks a1 and h1 see each other.
  EXPECT_EQ(mg("4k3/7p/8/8/8/8/7P/R3K2R w - - 0 1", WHITE, GROUP_ROOKS), p.rookOpenFile);
  EXPECT_EQ(mg("4k3/7p/8/8/8/8/7P/R6R w - - 0 1", WHITE, GROUP_ROOKS),
            p.rookOpenFile + p.rookConnected);
  EXPECT_EQ(mg("4k3/R7/8/8/8/8/8/4K3 w - - 0 1", WHITE, GROUP_ROOKS),
            p.rookOpenFile + p.rookOnSeventh);
  EXPECT_EQ(eg("4k3/R7/8/8/8/8/8/4K3 w - - 0 1", WHITE, GROUP_ROOKS), p.rookOnSeventh);
  EXPECT_EQ(mg("4k3/4p3/8/8/8/8/8/4RK2 w - - 0 1", WHITE, GROUP_ROOKS), p.rookSemiOpenFile);
  EXPECT_EQ(mg("3k4/8/8/8/8/8/8/4RK2 w - - 0 1", WHITE, GROUP_ROOKS),
            p.rookOpenFile + p.rookOpenFileVsKing);
}

TEST_F(EvalTerms, MinorPieceFeatures) {
  const EvalParams& p = evalParams();
  EXPECT_EQ(mg("4k3/8/8/8/8/8/6B1/2B1K3 w - - 0 1", WHITE, GROUP_PIECES),
            p.bishopPair + p.fianchetto);
  EXPECT_EQ(eg("4k3/8/8/8/8/8/6B1/2B1K3 w - - 0 1", WHITE, GROUP_PIECES), p.bishopPair / 2);
  // Knight d5 protected by the e4 pawn, no black pawn can chase it.
  EXPECT_EQ(mg("4k3/8/8/3N4/4P3/8/8/4K3 w - - 0 1", WHITE, GROUP_PIECES), p.knightOutpost);
  // Dark-squared bishop c1 with pawns on d2 (dark) and e2 (light).
  EXPECT_EQ(mg("4k3/8/8/8/8/8/3PP3/2B1K3 w - - 0 1", WHITE, GROUP_PIECES), p.badBishop);
}

TEST_F(EvalTerms, KnightCountsAsAttackedByLesserOnlyThroughPawns) {
  const char* byBishop = "4k3/8/8/3n4/8/1B6/8/4K3 w - - 0 1";
  const char* byPawn = "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1";
  const int bishopThreat = mg(byBishop, WHITE, GROUP_THREATS);
  const int pawnThreat = mg(byPawn, WHITE, GROUP_THREATS);
  set_weight("Threats.AttackedByLower", 0);
  EXPECT_EQ(mg(byBishop, WHITE, GROUP_THREATS), bishopThreat);
  EXPECT_EQ(mg(byPawn, WHITE, GROUP_THREATS), pawnThreat - 20);
}

TEST_F(EvalTerms, ThreatsPinsAndDiscoveries) {
  const EvalParams& p = evalParams();
  // Black knight e5 pinned by the rook e1 and defended by nothing: hanging and pinned.
  EXPECT_EQ(mg("4k3/8/8/4n3/8/8/8/K3R3 w - - 0 1", WHITE, GROUP_THREATS),
            p.threatHanging + p.threatPinned);
  // White's own knight masks the rook's line to the black king.
  EXPECT_EQ(mg("4k3/8/8/4N3/8/8/8/K3R3 w - - 0 1", WHITE, GROUP_THREATS), p.threatDiscovered);
}

TEST_F(EvalTerms, SpaceCountsSafeCentralSquares) {
  const EvalParams& p = evalParams();
  // All sixteen zone squares are safe on an empty board; a black pawn on d5 takes away its
  // own square and the two it attacks, c4 and e4. White's own pawns count as unsafe too.
  EXPECT_EQ(mg("4k3/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, GROUP_SPACE), 16 * p.spacePerSafeSquare);
  EXPECT_EQ(mg("4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", WHITE, GROUP_SPACE), 13 * p.spacePerSafeSquare);
  EXPECT_EQ(mg("4k3/8/8/8/8/2N5/3P4/4K3 w - - 0 1", WHITE, GROUP_SPACE), 15 * p.spacePerSafeSquare);
}

}  // namespace

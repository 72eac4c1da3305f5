#pragma once
// The registry of the 95 named, bounded evaluation weights and the working copy the
// evaluation reads: EvalParams, the piece-square tables and the pawn masks. Every write
// through set_weight rebuilds all three, so they always match the current values.

#include <cstdint>
#include <string>

#include "core/types.h"

namespace talvek::eval {

struct WeightRow {
  const char* name;
  int32_t defaultValue;
  int32_t minimum;
  int32_t maximum;
};

constexpr int WEIGHT_COUNT = 95;

// The fourteen Group.* weights in registry order; KnowledgeScale uses the same indices.
enum GroupWeight : int {
  GW_MATERIAL,
  GW_PST,
  GW_MOBILITY,
  GW_KING_SAFETY,
  GW_PAWNS,
  GW_ROOKS,
  GW_PIECES,
  GW_THREATS,
  GW_SPACE,
  GW_INITIATIVE,
  GW_AGGRESSION,
  GW_COMPLEXITY,
  GW_DRAWISH,
  GW_ENDGAME,
  GROUP_WEIGHT_COUNT
};
// Registry index of Group.Material; group weight g is row FIRST_GROUP_WEIGHT + g.
constexpr int FIRST_GROUP_WEIGHT = 78;

struct EvalParams {
  int32_t materialMg[6];  // by piece kind, king 0
  int32_t materialEg[6];

  int32_t pstPawnMgAdvance, pstPawnEgAdvance, pstKnightCenter, pstKnightRim;
  int32_t pstBishopCenter, pstBishopDiagonal, pstRookRank7, pstRookFileCenter;
  int32_t pstQueenCenter, pstKingMgShelter, pstKingMgCenter, pstKingEgCenter;

  int32_t groupWeight[GROUP_WEIGHT_COUNT];
  // Knowledge percentages per group weight, written by the Elo profile and adaptive mode;
  // apply_weights turns every value outside 1..100 into 100.
  int32_t KnowledgeScale[GROUP_WEIGHT_COUNT];

  int32_t tempo, contempt, moveNoise;

  int32_t mobility[6];  // by piece kind; knight..queen used
  int32_t attackUnits, saturation, pawnStorm, shieldMissing, shieldPawn;
  int32_t openFileNearKing, semiOpenNearKing;
  int32_t tropism[6];  // by piece kind; knight..queen used
  int32_t safeCheck, uncastledMg, kingRingAttack;

  int32_t pawnDoubled, pawnIsolated, pawnBackward, pawnConnected;
  int32_t passedMg, passedEg, pawnCandidate, pawnDoubledVsKing;

  int32_t rookOpenFile, rookSemiOpenFile, rookOnSeventh, rookConnected, rookTrapped;
  int32_t rookOpenFileVsKing;

  int32_t knightOutpost, bishopPair, badBishop, fianchetto;

  int32_t threatByLower, threatHanging, threatPinned, threatDiscovered;
  int32_t spacePerSafeSquare;
  int32_t initiativeProgress;

  int32_t aggressionKingAttack, aggressionPawnStorm, aggressionInitiative;
  int32_t sacrificeTolerance, avoidQueenTrade;
  int32_t complexityWeight;

  int32_t drawishOppositeBishops, drawishRookMinorVsRook, drawishRookVsMinor;
  int32_t drawishTwoKnights, drawishInsufficient;

  int32_t kingActivity, passedKingProximity;
};

// Indexed [piece kind][square from White's side]; Black reads square ^ 56.
struct PieceSquareTables {
  int32_t mg[6][64];
  int32_t eg[6][64];
};

struct PawnMasks {
  core::Bitboard kingZone[64];       // king attacks plus the square itself
  core::Bitboard frontSpan[2][64];   // squares straight ahead to the last rank
  core::Bitboard passedSpan[2][64];  // ahead on the own and both neighbouring files
};

namespace eval_tables {
extern EvalParams params;
extern PieceSquareTables pst;
extern PawnMasks masks;
}  // namespace eval_tables

inline EvalParams& evalParams() { return eval_tables::params; }
inline const PieceSquareTables& pieceSquareTables() { return eval_tables::pst; }
inline const PawnMasks& pawnMasks() { return eval_tables::masks; }

void init_weights();
void reset_weights();
void apply_weights();

int weight_count();
// The static row; index must be 0..94.
const WeightRow& weight_row(int index);
// Index 0..94 of the row with exactly this name, -1 for none.
int weight_index(const std::string& name);
// Current value; the default before init_weights; 0 for an unknown name.
int weight_value(const std::string& name);
// Current value by index; 0 outside 0..94.
int weight_current(int index);
// Store the value clamped to the row's range and rebuild; false for an unknown weight.
bool set_weight(int index, int value);
bool set_weight(const std::string& name, int value);

}  // namespace talvek::eval

/*
 * Keeps every evaluation weight as a named row with a default and limits, and turns the current
 * values into the tables the evaluation reads. A change goes through set_weight, which clamps it
 * into currentValues and calls apply_weights; that refills the parameters, then the piece-square
 * tables built from them, and the pawn masks. init_weights has to run before the first evaluation,
 * because only currentValues is ready at program start. The values and tables are plain globals,
 * so no thread may be reading them while a weight changes.
 */
#include "eval/weights.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "eval/pst_base.h"

namespace talvek::eval {

using namespace core;

namespace {

// Name, default, minimum, maximum; the index of a row is its place in this table and every
// listing of weights follows this order.
constexpr WeightRow ROWS[WEIGHT_COUNT] = {
    {"Material.Pawn.Mg", 100, 0, 1600},
    {"Material.Pawn.Eg", 107, 0, 1600},
    {"Material.Knight.Mg", 395, 0, 1600},
    {"Material.Knight.Eg", 377, 0, 1600},
    {"Material.Bishop.Mg", 405, 0, 1600},
    {"Material.Bishop.Eg", 400, 0, 1600},
    {"Material.Rook.Mg", 595, 0, 1600},
    {"Material.Rook.Eg", 620, 0, 1600},
    {"Material.Queen.Mg", 1225, 0, 2000},
    {"Material.Queen.Eg", 1180, 0, 2000},
    {"Pst.PawnMgAdvance", 3, -40, 40},
    {"Pst.PawnEgAdvance", 6, -40, 40},
    {"Pst.KnightCenter", 10, -40, 40},
    {"Pst.KnightRim", -12, -60, 20},
    {"Pst.BishopCenter", 6, -40, 40},
    {"Pst.BishopDiagonal", 2, -40, 40},
    {"Pst.RookRank7", 0, -40, 60},
    {"Pst.RookFileCenter", 4, -40, 40},
    {"Pst.QueenCenter", 3, -40, 40},
    {"Pst.KingMgShelter", 22, -40, 80},
    {"Pst.KingMgCenter", -12, -60, 40},
    {"Pst.KingEgCenter", 12, -40, 60},
    {"Mobility.Knight", 4, 0, 20},
    {"Mobility.Bishop", 5, 0, 20},
    {"Mobility.Rook", 2, 0, 20},
    {"Mobility.Queen", 1, 0, 20},
    {"KingSafety.AttackUnits", 100, 0, 400},
    {"KingSafety.Saturation", 256, 64, 4096},
    {"KingSafety.PawnStorm", -10, -80, 0},
    {"KingSafety.ShieldMissing", -22, -120, 0},
    {"KingSafety.ShieldPawn", 8, 0, 60},
    {"KingSafety.OpenFileNearKing", -28, -160, 0},
    {"KingSafety.SemiOpenNearKing", -14, -160, 0},
    {"KingSafety.TropismN", 12, 0, 60},
    {"KingSafety.TropismB", 10, 0, 60},
    {"KingSafety.TropismR", 8, 0, 60},
    {"KingSafety.TropismQ", 6, 0, 60},
    {"KingSafety.SafeCheck", 18, 0, 80},
    {"KingSafety.UncastledMg", -30, -200, 0},
    {"KingSafety.KingRingAttack", 6, 0, 40},
    {"Pawns.Doubled", -12, -120, 20},
    {"Pawns.Isolated", -15, -120, 20},
    {"Pawns.Backward", -8, -120, 20},
    {"Pawns.Connected", 4, 0, 60},
    {"Pawns.PassedMg", 100, -40, 200},
    {"Pawns.PassedEg", 100, -40, 300},
    {"Pawns.Candidate", 8, 0, 80},
    {"Pawns.DoubledVsKing", -18, -120, 20},
    {"Rooks.OpenFile", 25, -40, 160},
    {"Rooks.SemiOpenFile", 12, -40, 160},
    {"Rooks.OnSeventh", 8, -40, 120},
    {"Rooks.Connected", 10, 0, 80},
    {"Rooks.Trapped", -40, -200, 0},
    {"Rooks.OpenFileVsKing", 30, -40, 200},
    {"Pieces.KnightOutpost", 25, 0, 120},
    {"Pieces.BishopPair", 30, 0, 120},
    {"Pieces.BadBishop", -3, -20, 0},
    {"Pieces.Fianchetto", 12, 0, 80},
    {"Threats.AttackedByLower", 20, 0, 120},
    {"Threats.Hanging", 45, 0, 200},
    {"Threats.Pinned", 15, 0, 120},
    {"Threats.Discovered", 18, 0, 120},
    {"Space.PerSafeSquare", 8, 0, 40},
    {"Initiative.Tempo", 10, 0, 60},
    {"Initiative.Progress", 12, 0, 80},
    {"Aggression.KingAttack", 100, 0, 400},
    {"Aggression.PawnStorm", 100, 0, 400},
    {"Aggression.Initiative", 100, 0, 400},
    {"Aggression.SacrificeTolerance", 100, 0, 400},
    {"Aggression.AvoidQueenTrade", 100, 0, 400},
    {"Complexity.Weight", 100, 0, 400},
    {"Drawish.OppositeBishops", 60, 0, 200},
    {"Drawish.RookMinorVsRook", 12, 0, 100},
    {"Drawish.RookVsMinor", 20, 0, 100},
    {"Drawish.TwoKnights", 8, 0, 100},
    {"Drawish.Insufficient", 0, 0, 200},
    {"Endgame.KingActivity", 100, 0, 400},
    {"Endgame.PassedKingProximity", 100, 0, 400},
    {"Group.Material", 100, 0, 400},
    {"Group.Pst", 100, 0, 400},
    {"Group.Mobility", 100, 0, 400},
    {"Group.KingSafety", 100, 0, 400},
    {"Group.Pawns", 100, 0, 400},
    {"Group.Rooks", 100, 0, 400},
    {"Group.Pieces", 100, 0, 400},
    {"Group.Threats", 100, 0, 400},
    {"Group.Space", 100, 0, 400},
    {"Group.Initiative", 100, 0, 400},
    {"Group.Aggression", 100, 0, 400},
    {"Group.Complexity", 100, 0, 400},
    {"Group.Drawish", 100, 0, 400},
    {"Group.Endgame", 100, 0, 400},
    {"Misc.Contempt", 0, -100, 100},
    {"Misc.MoveNoise", 0, 0, 400},
    {"Elo.KnowledgeFloor", 25, 0, 100},
};

// Compile-time row lookup, so a misspelt name in apply_weights fails the build.
consteval int W(std::string_view name) {
  // The result is the row's index, usable as a constant: "Material.Pawn.Eg" gives 1. Moving a row
  // is therefore followed automatically wherever its own name is looked up.
  for (int i = 0; i < WEIGHT_COUNT; ++i)
    if (name == ROWS[i].name) return i;
  // A throw cannot be part of a constant expression, so reaching it stops compilation instead of
  // raising anything at run time.
  throw "unknown weight name";
}

// Has to stay constexpr, since currentValues relies on it for its constant initialisation.
constexpr std::array<int32_t, WEIGHT_COUNT> defaultValues() {
  std::array<int32_t, WEIGHT_COUNT> values{};
  for (int i = 0; i < WEIGHT_COUNT; ++i) values[i] = ROWS[i].defaultValue;
  return values;
}

// Constant-initialised, so the defaults are readable before init_weights runs.
std::array<int32_t, WEIGHT_COUNT> currentValues = defaultValues();

// Copies each value from its row to the field the evaluation uses. Nearly all rows are found by
// name; the material and group rows are partly found by position, so their order matters.
void fillParams(EvalParams& p, const std::array<int32_t, WEIGHT_COUNT>& v) {
  for (int kind = PAWN; kind <= QUEEN; ++kind) {
    // Material rows alternate Mg and Eg in piece order, so a kind's row is the pawn's plus twice
    // the kind: the rook, kind 3, reads row 6. Only the pawn names are checked, so reordering
    // these rows would mix up the pieces without a build error.
    p.materialMg[kind] = v[W("Material.Pawn.Mg") + 2 * kind];
    p.materialEg[kind] = v[W("Material.Pawn.Eg") + 2 * kind];
  }
  // The king has no material row. Exchanges take its value from SEE_KING_VALUE through
  // exchangeValue instead.
  p.materialMg[KING] = p.materialEg[KING] = 0;

  p.pstPawnMgAdvance = v[W("Pst.PawnMgAdvance")];
  p.pstPawnEgAdvance = v[W("Pst.PawnEgAdvance")];
  p.pstKnightCenter = v[W("Pst.KnightCenter")];
  p.pstKnightRim = v[W("Pst.KnightRim")];
  p.pstBishopCenter = v[W("Pst.BishopCenter")];
  p.pstBishopDiagonal = v[W("Pst.BishopDiagonal")];
  p.pstRookRank7 = v[W("Pst.RookRank7")];
  p.pstRookFileCenter = v[W("Pst.RookFileCenter")];
  p.pstQueenCenter = v[W("Pst.QueenCenter")];
  p.pstKingMgShelter = v[W("Pst.KingMgShelter")];
  p.pstKingMgCenter = v[W("Pst.KingMgCenter")];
  p.pstKingEgCenter = v[W("Pst.KingEgCenter")];

  // The loop below copies the group weights by position. This catches a block that has shifted or
  // changed length, but two rows swapped before the last one would still pass.
  static_assert(W("Group.Endgame") == FIRST_GROUP_WEIGHT + GW_ENDGAME);
  for (int g = 0; g < GROUP_WEIGHT_COUNT; ++g) {
    p.groupWeight[g] = v[FIRST_GROUP_WEIGHT + g];
    // KnowledgeScale does not come from a weight row. A value from 1 to 100 already in p survives
    // the refill, and anything else, zero included, becomes 100.
    if (p.KnowledgeScale[g] < 1 || p.KnowledgeScale[g] > 100) p.KnowledgeScale[g] = 100;
  }

  p.tempo = v[W("Initiative.Tempo")];
  p.contempt = v[W("Misc.Contempt")];
  p.moveNoise = v[W("Misc.MoveNoise")];

  // Pawns and kings have no mobility row, so their entries are set to zero for code that indexes
  // by piece kind.
  p.mobility[PAWN] = p.mobility[KING] = 0;
  p.mobility[KNIGHT] = v[W("Mobility.Knight")];
  p.mobility[BISHOP] = v[W("Mobility.Bishop")];
  p.mobility[ROOK] = v[W("Mobility.Rook")];
  p.mobility[QUEEN] = v[W("Mobility.Queen")];

  p.attackUnits = v[W("KingSafety.AttackUnits")];
  // The row's minimum of 64 already keeps set_weight above this floor. It matters only if that
  // minimum is lowered, and then keeps the value positive.
  p.saturation = std::max(1, v[W("KingSafety.Saturation")]);
  p.pawnStorm = v[W("KingSafety.PawnStorm")];
  p.shieldMissing = v[W("KingSafety.ShieldMissing")];
  p.shieldPawn = v[W("KingSafety.ShieldPawn")];
  p.openFileNearKing = v[W("KingSafety.OpenFileNearKing")];
  p.semiOpenNearKing = v[W("KingSafety.SemiOpenNearKing")];
  // As with mobility, the kinds without a row get zero.
  p.tropism[PAWN] = p.tropism[KING] = 0;
  p.tropism[KNIGHT] = v[W("KingSafety.TropismN")];
  p.tropism[BISHOP] = v[W("KingSafety.TropismB")];
  p.tropism[ROOK] = v[W("KingSafety.TropismR")];
  p.tropism[QUEEN] = v[W("KingSafety.TropismQ")];
  p.safeCheck = v[W("KingSafety.SafeCheck")];
  p.uncastledMg = v[W("KingSafety.UncastledMg")];
  p.kingRingAttack = v[W("KingSafety.KingRingAttack")];

  p.pawnDoubled = v[W("Pawns.Doubled")];
  p.pawnIsolated = v[W("Pawns.Isolated")];
  p.pawnBackward = v[W("Pawns.Backward")];
  p.pawnConnected = v[W("Pawns.Connected")];
  p.passedMg = v[W("Pawns.PassedMg")];
  p.passedEg = v[W("Pawns.PassedEg")];
  p.pawnCandidate = v[W("Pawns.Candidate")];
  p.pawnDoubledVsKing = v[W("Pawns.DoubledVsKing")];

  p.rookOpenFile = v[W("Rooks.OpenFile")];
  p.rookSemiOpenFile = v[W("Rooks.SemiOpenFile")];
  p.rookOnSeventh = v[W("Rooks.OnSeventh")];
  p.rookConnected = v[W("Rooks.Connected")];
  p.rookTrapped = v[W("Rooks.Trapped")];
  p.rookOpenFileVsKing = v[W("Rooks.OpenFileVsKing")];

  p.knightOutpost = v[W("Pieces.KnightOutpost")];
  p.bishopPair = v[W("Pieces.BishopPair")];
  p.badBishop = v[W("Pieces.BadBishop")];
  p.fianchetto = v[W("Pieces.Fianchetto")];

  p.threatByLower = v[W("Threats.AttackedByLower")];
  p.threatHanging = v[W("Threats.Hanging")];
  p.threatPinned = v[W("Threats.Pinned")];
  p.threatDiscovered = v[W("Threats.Discovered")];
  p.spacePerSafeSquare = v[W("Space.PerSafeSquare")];
  p.initiativeProgress = v[W("Initiative.Progress")];

  p.aggressionKingAttack = v[W("Aggression.KingAttack")];
  p.aggressionPawnStorm = v[W("Aggression.PawnStorm")];
  p.aggressionInitiative = v[W("Aggression.Initiative")];
  p.sacrificeTolerance = v[W("Aggression.SacrificeTolerance")];
  p.avoidQueenTrade = v[W("Aggression.AvoidQueenTrade")];
  p.complexityWeight = v[W("Complexity.Weight")];

  p.drawishOppositeBishops = v[W("Drawish.OppositeBishops")];
  p.drawishRookMinorVsRook = v[W("Drawish.RookMinorVsRook")];
  p.drawishRookVsMinor = v[W("Drawish.RookVsMinor")];
  p.drawishTwoKnights = v[W("Drawish.TwoKnights")];
  p.drawishInsufficient = v[W("Drawish.Insufficient")];

  p.kingActivity = v[W("Endgame.KingActivity")];
  p.passedKingProximity = v[W("Endgame.PassedKingProximity")];
}

// Base table scaled by 100/88, plus the shape terms the Pst.* weights control.
void buildPieceSquareTables(PieceSquareTables& t, const EvalParams& p) {
  for (int kind = PAWN; kind <= KING; ++kind)
    for (Square sq = 0; sq < 64; ++sq) {
      // Plain assignment starts each rebuild from the base table; otherwise the additions below
      // would pile up with every weight change. The xor flips the rank, so a1 (0) reads entry 56.
      // Multiplying before dividing keeps the scale: 50 becomes 5000 / 88 = 56.
      t.mg[kind][sq] = PST_BASE_MG[kind][sq ^ 56] * 100 / 88;
      t.eg[kind][sq] = PST_BASE_EG[kind][sq ^ 56] * 100 / 88;
    }
  for (Square sq = 0; sq < 64; ++sq) {
    const int r = rankOf(sq), f = fileOf(sq);
    // Closeness to the centre: 3 on d4, e4, d5 and e5, falling by one per ring to 0 on the board's
    // edge. For b3 the rank is 1 away and the file 2, the larger counts, and c is 1.
    const int c = 3 - std::max(std::min(std::abs(r - 3), std::abs(r - 4)),
                               std::min(std::abs(f - 3), std::abs(f - 4)));
    const bool edgeFile = f == 0 || f == 7;
    const bool inner = r >= 1 && r <= 6 && f >= 1 && f <= 6;

    // r counts up from the first rank, so these shapes are drawn from White's side. A pawn on the
    // seventh rank (r = 6) gains 18 in the middlegame and 36 in the endgame by default.
    t.mg[PAWN][sq] += p.pstPawnMgAdvance * r;
    t.eg[PAWN][sq] += p.pstPawnEgAdvance * r;

    t.mg[KNIGHT][sq] += p.pstKnightCenter * c + (edgeFile ? p.pstKnightRim : 0);
    // The endgame halves the pull to the centre but keeps the rim penalty whole. The rim means
    // files a and h only; the first and last ranks merely get c = 0.
    t.eg[KNIGHT][sq] += p.pstKnightCenter * c / 2 + (edgeFile ? p.pstKnightRim : 0);

    t.mg[BISHOP][sq] += p.pstBishopCenter * c + (inner ? p.pstBishopDiagonal : 0);
    t.eg[BISHOP][sq] += p.pstBishopCenter * c / 2 + (inner ? p.pstBishopDiagonal : 0);

    // The file weight is taken off the a- and h-files rather than added to the others, so raising
    // it lowers the edge squares and leaves the rest unchanged.
    const int rookShape = (r == 6 ? p.pstRookRank7 : 0) - (edgeFile ? p.pstRookFileCenter : 0);
    t.mg[ROOK][sq] += rookShape;
    t.eg[ROOK][sq] += rookShape;

    // The queen has no endgame shape term; there it keeps the scaled base table alone.
    t.mg[QUEEN][sq] += p.pstQueenCenter * c;

    // Ranks 1 and 2 gain the shelter weight, ranks 3 and 4 are neutral, and from rank 5 on it is
    // charged.
    const int shelter = r <= 1 ? p.pstKingMgShelter : r >= 4 ? -p.pstKingMgShelter : 0;
    // An edge file gives back half the shelter weight. With the defaults g1 gets 22, h1 gets 22 -
    // 11 = 11, and e5 gets -36 - 22 = -58.
    t.mg[KING][sq] += p.pstKingMgCenter * c + shelter - (edgeFile ? p.pstKingMgShelter / 2 : 0);
    t.eg[KING][sq] += p.pstKingEgCenter * c;
  }
}

// Fills the king zones and the squares ahead of each square for both colours. No weight enters
// here, so every rebuild gives the same masks.
void buildPawnMasks(PawnMasks& m) {
  for (Square sq = 0; sq < 64; ++sq) {
    const int r = rankOf(sq), f = fileOf(sq);
    Bitboard zone = 0;
    // The loops below only OR squares in, so the spans have to start empty.
    m.frontSpan[WHITE][sq] = m.frontSpan[BLACK][sq] = 0;
    m.passedSpan[WHITE][sq] = m.passedSpan[BLACK][sq] = 0;
    // Clamping the files and ranks keeps edge squares from wrapping round the board. The zone
    // includes the square itself: nine squares in the middle, four for a corner.
    for (int file = std::max(f - 1, 0); file <= std::min(f + 1, 7); ++file) {
      for (int rank = std::max(r - 1, 0); rank <= std::min(r + 1, 7); ++rank)
        zone |= bit(makeSquare(file, rank));
      for (int rank = 0; rank <= 7; ++rank) {
        // A square beside the pawn on its own rank is ahead for neither colour.
        if (rank == r) continue;
        const int color = rank > r ? WHITE : BLACK;  // the side this square is ahead for
        // passedSpan takes all the files visited and frontSpan only the square's own. For White on
        // e4 that is 12 squares, d5 to f8, against the four from e5 to e8.
        m.passedSpan[color][sq] |= bit(makeSquare(file, rank));
        if (file == f) m.frontSpan[color][sq] |= bit(makeSquare(file, rank));
      }
    }
    m.kingZone[sq] = zone;
  }
}

}  // namespace

namespace eval_tables {
// Filled only by apply_weights. Until it first runs they do not reflect the defaults that
// currentValues already holds.
EvalParams params{};
PieceSquareTables pst{};
PawnMasks masks{};
}  // namespace eval_tables

void apply_weights() {
  // The parameters come first because the piece-square tables are shaped from them; in the other
  // order the tables would lag one change behind.
  fillParams(eval_tables::params, currentValues);
  buildPieceSquareTables(eval_tables::pst, eval_tables::params);
  buildPawnMasks(eval_tables::masks);
}

// Calling this again later discards every weight changed since.
void init_weights() { reset_weights(); }

void reset_weights() {
  // Restores the weights but not a KnowledgeScale entry within 1 to 100, which fillParams leaves
  // as it is.
  currentValues = defaultValues();
  apply_weights();
}

int weight_count() { return WEIGHT_COUNT; }

// The index must lie in 0 to WEIGHT_COUNT - 1, as it is not checked here. The row is constant and
// shows the default, not the current value.
const WeightRow& weight_row(int index) { return ROWS[index]; }

// The match is exact, including case and dots; -1 means there is no such weight.
int weight_index(const std::string& name) {
  for (int i = 0; i < WEIGHT_COUNT; ++i)
    if (name == ROWS[i].name) return i;
  return -1;
}

// An unknown name gives 0, which is also a legal value for many weights. Use weight_index to tell
// the two apart.
int weight_value(const std::string& name) {
  const int index = weight_index(name);
  return index < 0 ? 0 : currentValues[index];
}

// An index out of range gives 0 as well, so a result of -1 from weight_index may be passed on
// directly.
int weight_current(int index) {
  return index >= 0 && index < WEIGHT_COUNT ? currentValues[index] : 0;
}

bool set_weight(int index, int value) {
  if (index < 0 || index >= WEIGHT_COUNT) return false;
  // A value outside the row's limits is clamped, not refused: 5000 for Material.Pawn.Mg stores
  // 1600 and still returns true. The result says only that the weight exists.
  currentValues[index] = std::max(std::min(value, ROWS[index].maximum), ROWS[index].minimum);
  // Every call rebuilds all the tables, even when the stored value did not change, so setting many
  // weights costs one rebuild each.
  apply_weights();
  return true;
}

// An unknown name becomes index -1, which the other overload rejects before anything is stored or
// rebuilt.
bool set_weight(const std::string& name, int value) { return set_weight(weight_index(name), value); }

}  // namespace talvek::eval

#include "eval/evaluate.h"

#include <algorithm>

#include "eval/eval_terms.h"
#include "eval/weights.h"

namespace talvek::eval {

using namespace core;

namespace {

const char* const GROUP_NAMES[EVAL_GROUP_COUNT] = {
    "material", "pst",   "mobility",   "kingSafety", "pawns",      "rooks",     "pieces",
    "threats",  "space", "initiative", "endgame",    "aggression", "complexity"};

// The Group.* weight (and knowledge entry) that scales each group.
constexpr GroupWeight GROUP_WEIGHT_OF[EVAL_GROUP_COUNT] = {
    GW_MATERIAL, GW_PST,   GW_MOBILITY,   GW_KING_SAFETY, GW_PAWNS,      GW_ROOKS,     GW_PIECES,
    GW_THREATS,  GW_SPACE, GW_INITIATIVE, GW_ENDGAME,     GW_AGGRESSION, GW_COMPLEXITY};

void addMaterialAndPst(const Position& pos, const EvalInfo& info, int c, TermVector& terms,
                       const EvalParams& p) {
  const PieceSquareTables& t = pieceSquareTables();
  const Square flip = c == WHITE ? 0 : 56;
  int pstMg = 0, pstEg = 0;
  for (int kind = PAWN; kind <= QUEEN; ++kind) {
    const Bitboard men = pos.piecesOf(c, kind);
    terms.mg[GROUP_MATERIAL] += popCount(men) * p.materialMg[kind];
    terms.eg[GROUP_MATERIAL] += popCount(men) * p.materialEg[kind];
    for (Bitboard b = men; b;) {
      const Square sq = popLsb(b) ^ flip;
      pstMg += t.mg[kind][sq];
      pstEg += t.eg[kind][sq];
    }
  }
  if (info.king[c] != SQ_NONE) {
    const Square sq = info.king[c] ^ flip;
    pstMg += t.mg[KING][sq];
    pstEg += p.kingActivity * t.eg[KING][sq] / 100;
  }
  terms.mg[GROUP_PST] += pstMg;
  terms.eg[GROUP_PST] += pstEg;
}

// Usable moves beyond four per piece; knights and bishops chased by a pawn count only the
// exits that are safe, and a minor with one or no exit is penalised as trapped.
void addMobility(const Position& pos, const EvalInfo& info, int c, TermVector& terms,
                 const EvalParams& p) {
  const int them = c ^ 1;
  const Bitboard pawnAttacked = info.attacksBy[them][PAWN], ownMen = pos.colors[c];
  const Bitboard enemyKingAttacks = info.attacksBy[them][KING];
  const Bitboard unsafe = info.attacksBy[them][KNIGHT] | info.attacksBy[them][BISHOP] |
                          enemyKingAttacks | pawnAttacked | ownMen;
  const Bitboard safeExits = pos.piecesOf(them, ROOK) | pos.piecesOf(them, QUEEN) | ~unsafe;
  int mobility = 0;
  for (int kind = KNIGHT; kind <= QUEEN; ++kind) {
    const int w = p.mobility[kind];
    if (!w) continue;
    for (Bitboard b = pos.piecesOf(c, kind); b;) {
      const Square sq = popLsb(b);
      const Bitboard moves = info.pieceAttacks[sq];
      int m = popCount(moves & ~pawnAttacked & ~ownMen);
      mobility += (m - 4) * w;
      if (kind > BISHOP) continue;
      if (pawnAttacked & bit(sq)) m = std::min(m, popCount(moves & safeExits));
      if (m == 1) mobility -= 4 * w;
      else if (m == 0) mobility -= 8 * w;
    }
  }
  terms.mg[GROUP_MOBILITY] += mobility;
  terms.eg[GROUP_MOBILITY] += mobility;
}

// A colour behind in material keeps f percent of its middlegame aggression, f moving away
// from 100 by (SacrificeTolerance - 100) / 400 per centipawn of deficit.
void applySacrificeTolerance(TermVector terms[2], const EvalParams& p) {
  for (int c = WHITE; c <= BLACK; ++c) {
    const int deficit =
        std::clamp(terms[c ^ 1].mg[GROUP_MATERIAL] - terms[c].mg[GROUP_MATERIAL], 0, 400);
    const int t = deficit * (p.sacrificeTolerance - 100);
    const int f = std::max(0, 100 + std::min(t / 400, 50));
    terms[c].mg[GROUP_AGGRESSION] = f * terms[c].mg[GROUP_AGGRESSION] / 100;
  }
}

// Boards with dozens of queens, which the FEN reader accepts, must not reach the scores the
// search reserves for mates (30000 and beyond).
constexpr int EVAL_LIMIT = 29999;

int taper(int mg, int eg, int phase) { return (mg * phase + eg * (24 - phase)) / 24; }

// The groups weighted and summed for the side to move, the tempo added and the drawish
// balances scaled down: the score. Each group's weighted share goes to `groups` when asked.
int finalScore(const Position& pos, const TermVector terms[2], int phase, int32_t* groups) {
  const EvalParams& p = evalParams();
  const int sign = pos.sideToMove == WHITE ? 1 : -1;
  int sum = 0;
  for (int g = 0; g < EVAL_GROUP_COUNT; ++g) {
    const int mg = terms[WHITE].mg[g] - terms[BLACK].mg[g];
    const int eg = terms[WHITE].eg[g] - terms[BLACK].eg[g];
    const int blended = mg * phase + eg * (24 - phase);
    int score = 0;
    if (blended >= 24 || blended <= -24) {
      const int w = GROUP_WEIGHT_OF[g];
      // 64-bit product: no overflow even for absurd material on a FEN-built board.
      score = int(int64_t(p.groupWeight[w]) * (blended / 24) * p.KnowledgeScale[w] / 10000);
    }
    if (groups) groups[g] = sign * score;
    sum += score;
  }
  int total = sign * sum + p.tempo;
  const int factor = drawishFactor(pos, total);
  if (factor != 100) total = std::max(factor, 0) * total / 100;
  return std::clamp(total, -EVAL_LIMIT, EVAL_LIMIT);
}

}  // namespace

const char* evalGroupName(int group) { return GROUP_NAMES[group]; }

int computeTerms(const Position& pos, TermVector terms[2]) {
  const EvalParams& p = evalParams();
  EvalInfo info;
  buildEvalInfo(pos, info);
  const int danger[2] = {kingDanger(pos, info, WHITE), kingDanger(pos, info, BLACK)};
  for (int c = WHITE; c <= BLACK; ++c) {
    terms[c] = TermVector{};
    addMaterialAndPst(pos, info, c, terms[c], p);
    addMobility(pos, info, c, terms[c], p);
    addKingTerms(pos, info, danger, c, terms[c]);
    addPawnAndPieceTerms(pos, info, c, terms[c]);
  }
  applySacrificeTolerance(terms, p);
  return info.phase;
}

EvalBreakdown evaluate(const Position& pos) {
  TermVector terms[2];
  const int phase = computeTerms(pos, terms);

  EvalBreakdown result;
  result.total = finalScore(pos, terms, phase, result.groups);
  const int sign = pos.sideToMove == WHITE ? 1 : -1;
  int mgSum = 0, egSum = 0;
  for (int g = 0; g < EVAL_GROUP_COUNT; ++g) {
    mgSum += terms[WHITE].mg[g] - terms[BLACK].mg[g];
    egSum += terms[WHITE].eg[g] - terms[BLACK].eg[g];
  }
  result.tempo = evalParams().tempo;
  result.phase = phase;
  result.mgSum = sign * mgSum;
  result.egSum = sign * egSum;
  result.material = sign * taper(terms[WHITE].mg[GROUP_MATERIAL] - terms[BLACK].mg[GROUP_MATERIAL],
                                 terms[WHITE].eg[GROUP_MATERIAL] - terms[BLACK].eg[GROUP_MATERIAL],
                                 phase);
  result.pst = sign * taper(terms[WHITE].mg[GROUP_PST] - terms[BLACK].mg[GROUP_PST],
                            terms[WHITE].eg[GROUP_PST] - terms[BLACK].eg[GROUP_PST], phase);
  return result;
}

// The search needs the score alone: no breakdown.
int evaluateScore(const Position& pos) {
  TermVector terms[2];
  const int phase = computeTerms(pos, terms);
  return finalScore(pos, terms, phase, nullptr);
}

}  // namespace talvek::eval

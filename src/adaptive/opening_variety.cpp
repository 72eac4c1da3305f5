/*
 * Chooses among nearly equal root lines early in the game and returns an index into result.lines,
 * where 0 is the first line. Another line qualifies only if it was close to the top in both the
 * current and the previous set of lines and its moves keep the material. The caller's x then picks
 * evenly among those accepted.
 */
#include "adaptive/opening_variety.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/movegen.h"
#include "search/search_types.h"

namespace talvek::adaptive {

using namespace core;
using namespace search;

namespace {

constexpr int NEAR_EQUAL_CP = 10;
constexpr int WORST_ACCEPTED_SCORE = -75;
constexpr int MAX_DRIFT_CP = 25;

// Plain piece values, bishops a little above knights, for the material a line keeps.
constexpr int32_t PIECE_VALUES[5] = {100, 320, 330, 500, 900};

int materialBalance(const Position& pos, int side) {
  return core::materialBalance(pos, side, PIECE_VALUES);
}

const RootMove* findLine(const std::vector<RootMove>& lines, Move move) {
  for (const RootMove& line : lines)
    if (line.move == move) return &line;
  return nullptr;
}

// The line must replay legally and never leave the root side below its starting material
// after one of the opponent's replies.
bool lineKeepsMaterial(const Position& root, const std::vector<Move>& pv, int base) {
  const int side = root.sideToMove;
  Position pos = root;
  for (size_t ply = 0; ply < std::min<size_t>(pv.size(), 6); ++ply) {
    // Looks the move up again among the legal moves of the replayed position, so a line that does
    // not fit the board is rejected instead of played.
    const Move move = findLegalMove(pos, moveToUci(pos, pv[ply]));
    if (move == NULL_MOVE) return false;
    makeMove(pos, move);
    // Material is compared only after the opponent's replies, at the second, fourth and sixth ply,
    // so each of the root side's moves is judged with its answer on the board.
    if (ply % 2 == 1 && materialBalance(pos, side) < base) return false;
  }
  return true;
}

bool acceptable(const Position& pos, const SearchResult& result, const RootMove& candidate,
                int base) {
  const RootMove* earlier = findLine(result.previous_lines, candidate.move);
  if (!earlier) return false;
  const int g = candidate.score, h = earlier->score;
  const int l = result.lines[0].score, m = result.previous_lines[0].score;
  if (isMateScore(g) || isMateScore(h)) return false;
  // Both gaps must lie in 0..10. With tops of 30 and 35, a candidate at 22 and earlier 24 fails:
  // the gaps are 8 and 11.
  if (l - g < 0 || l - g > NEAR_EQUAL_CP || m - h < 0 || m - h > NEAR_EQUAL_CP) return false;
  // The last test keeps the sign: with the top at 4, a candidate at -3 is refused although the gap
  // is only 7.
  if (g < WORST_ACCEPTED_SCORE || std::abs(g - h) > MAX_DRIFT_CP || (g < 0 && l >= 0)) return false;
  if (candidate.pv.size() < 4 || candidate.pv[0] != candidate.move) return false;
  return lineKeepsMaterial(pos, candidate.pv, base);
}

}  // namespace

int pick_opening_variant(const Position& pos, const SearchResult& result, double x) {
  const auto& lines = result.lines;
  const auto& previous = result.previous_lines;
  if (pos.fullmoveNumber >= 5 || inCheck(pos) || result.depth < 6 || lines.size() < 2 ||
      !std::isfinite(x) || previous.size() < 2)
    return 0;
  const int best = lines[0].score, previousBest = previous[0].score;
  if (isMateScore(best) || best < WORST_ACCEPTED_SCORE) return 0;
  if (previousBest > MATE_BOUND || previousBest < WORST_ACCEPTED_SCORE) return 0;

  const int base = materialBalance(pos, pos.sideToMove);
  // Index 0 is in the list from the start, so count - 1 below cannot wrap.
  std::vector<int> accepted = {0};
  for (size_t i = 1; i <= 4 && i < lines.size(); ++i)
    if (acceptable(pos, result, lines[i], base)) accepted.push_back(int(i));
  const size_t count = accepted.size();
  const size_t pick = size_t(std::floor(std::clamp(x, 0.0, 1.0) * double(count)));
  // With three accepted lines x = 0.5 gives entry 1, and x = 1 gives 3, which min brings back to
  // the last entry, 2.
  return accepted[std::min(count - 1, pick)];
}

}  // namespace talvek::adaptive

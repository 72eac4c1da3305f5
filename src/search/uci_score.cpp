#include "search/uci_score.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "search/search_types.h"

namespace talvek::search {

namespace {

// The longest mate that maps beyond MATE_BOUND, for the winner and for the loser alike.
constexpr int LONGEST_MATE_MOVES = (MATE_SCORE - MATE_BOUND - 1) / 2;

}  // namespace

std::optional<int> mateMoves(int score) {
  if (!isMateScore(score)) return std::nullopt;
  const int plies = MATE_SCORE - std::abs(score);
  const int moves = (plies + 1) / 2;
  return score > 0 ? moves : -moves;
}

std::string uciScore(int score) {
  const std::optional<int> moves = mateMoves(score);
  return moves ? "mate " + std::to_string(*moves) : "cp " + std::to_string(score);
}

std::optional<int> scoreFromUci(std::string_view kind, std::string_view number) {
  int value = 0;
  const char* end = number.data() + number.size();
  const auto [stop, error] = std::from_chars(number.data(), end, value);
  if (error != std::errc() || stop != end || (kind != "cp" && kind != "mate")) return std::nullopt;
  if (kind == "cp") return std::clamp(value, -MATE_SCORE, MATE_SCORE);
  const int moves = std::abs(std::clamp(value, -LONGEST_MATE_MOVES, LONGEST_MATE_MOVES));
  // Mating takes an odd number of plies, being mated an even one.
  return value > 0 ? MATE_SCORE - (2 * moves - 1) : -(MATE_SCORE - 2 * moves);
}

}  // namespace talvek::search

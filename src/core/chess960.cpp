#include "core/chess960.h"

#include <cctype>

namespace talvek::core {

namespace {

// The ten ways to put two knights on five squares, in numbering order.
constexpr int KNIGHT_PAIRS[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                     {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};

// Puts `piece` on the `index`-th still empty file (0-based).
void placeOnEmpty(std::string& rank, int index, char piece) {
  for (char& square : rank)
    if (square == ' ' && index-- == 0) {
      square = piece;
      return;
    }
}

}  // namespace

std::string chess960StartFen(int number) {
  int n = ((number % CHESS960_POSITIONS) + CHESS960_POSITIONS) % CHESS960_POSITIONS;
  std::string rank(8, ' ');
  rank[size_t(2 * (n % 4) + 1)] = 'B';  // a light square: b, d, f or h
  n /= 4;
  rank[size_t(2 * (n % 4))] = 'B';  // a dark square: a, c, e or g
  n /= 4;
  placeOnEmpty(rank, n % 6, 'Q');
  n /= 6;
  // The farther knight first, so that the nearer one's index still counts the same squares.
  placeOnEmpty(rank, KNIGHT_PAIRS[n][1], 'N');
  placeOnEmpty(rank, KNIGHT_PAIRS[n][0], 'N');
  // Rook, king, rook on the three squares left, so the king stands between the rooks.
  for (char piece : {'R', 'K', 'R'}) placeOnEmpty(rank, 0, piece);
  std::string black = rank;
  for (char& c : black) c = char(std::tolower(static_cast<unsigned char>(c)));
  return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + rank + " w KQkq - 0 1";
}

}  // namespace talvek::core

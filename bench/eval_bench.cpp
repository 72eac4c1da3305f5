// Evaluation speed: evaluations per second over a fixed set of varied positions, one thread.
// Positions: the 300 tactical test positions of wac.epd (when given) plus every tenth
// position of random legal games from a fixed seed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/movegen.h"
#include "eval/evaluate.h"
#include "uci/startup.h"

using talvek::core::legalMoves;
using talvek::core::makeMove;
using talvek::core::MoveList;
using talvek::core::nowNanoseconds;
using talvek::core::parseFen;
using talvek::core::Position;
using talvek::core::START_FEN;
using talvek::eval::evaluate;
using talvek::eval::evaluateScore;
using talvek::uci::initGlobalTables;

namespace {

// Lines that parseFen rejects are skipped, and a file that cannot be opened gives an empty list,
// so the run then measures the random games alone.
std::vector<Position> loadEpd(const std::string& path) {
  std::vector<Position> positions;
  std::ifstream in(path);
  std::string line, error;
  while (std::getline(in, line)) {
    Position pos;
    if (parseFen(pos, line, error)) positions.push_back(pos);
  }
  return positions;
}

// One generator with a fixed seed serves all the games in turn, so they draw different moves while
// a rerun of the same build gets the same positions.
void addRandomGames(std::vector<Position>& positions, int games) {
  std::mt19937 rng(12345);
  std::string error;
  for (int g = 0; g < games; ++g) {
    Position pos;
    parseFen(pos, START_FEN, error);
    for (int ply = 0; ply < 160; ++ply) {
      MoveList list;
      // Having no legal move ends the game; the break also keeps the upper bound count - 1 below
      // from falling under 0.
      if (legalMoves(pos, list) == 0) break;
      makeMove(pos, list.moves[std::uniform_int_distribution<int>(0, list.count - 1)(rng)]);
      // Plies 9, 19 and so on to 159 are kept, so a game adds at most 16 positions and the 20
      // games of main at most 320.
      if (ply % 10 == 9) positions.push_back(pos);
    }
  }
}

template <typename Evaluate>
void measure(const char* label, const std::vector<Position>& positions, int rounds, Evaluate eval) {
  // Printing the sum makes use of the results, so the compiler cannot drop the calls, and a
  // different sum reveals a changed evaluation.
  int64_t checksum = 0;
  const int64_t start = nowNanoseconds();
  for (int r = 0; r < rounds; ++r)
    for (const Position& pos : positions) checksum += eval(pos);
  const double seconds = double(nowNanoseconds() - start) / 1e9;
  const double count = double(rounds) * double(positions.size());
  std::printf("%-14s %10.0f evals/s  %6.1f ns/eval  (checksum %lld)\n", label, count / seconds,
              seconds * 1e9 / count, static_cast<long long>(checksum));
}

}  // namespace

int main(int argc, char** argv) {
  initGlobalTables();
  std::vector<Position> positions = argc > 1 ? loadEpd(argv[1]) : std::vector<Position>{};
  // Taken before the random games are appended, since the report gets their number by subtraction.
  const size_t epdCount = positions.size();
  addRandomGames(positions, 20);
  // atoi gives 0 for text that is no number, which max raises to one round.
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
  std::printf("positions: %zu (%zu from epd, %zu from random games), rounds: %d\n",
              positions.size(), epdCount, positions.size() - epdCount, rounds);
  measure("evaluateScore", positions, rounds, [](const Position& p) { return evaluateScore(p); });
  measure("evaluate", positions, rounds, [](const Position& p) { return evaluate(p).total; });
  return 0;
}

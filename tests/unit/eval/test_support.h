#pragma once
// Helpers shared by the evaluation tests: positions from FEN, colour mirroring, random games.

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "core/movegen.h"
#include "eval/eval_terms.h"
#include "eval/weights.h"
#include "test_position.h"

namespace eval_test {

using ::fromFen;

// Board flipped vertically, colours swapped, side to move, castling and en passant mirrored.
inline std::string mirrorFen(const std::string& fen) {
  std::vector<std::string> fields;
  std::string field;
  for (char ch : fen + " ") {
    if (ch == ' ') {
      if (!field.empty()) fields.push_back(field);
      field.clear();
    } else {
      field += ch;
    }
  }
  auto swapCase = [](std::string text) {
    for (char& ch : text)
      ch = std::isupper(static_cast<unsigned char>(ch)) ? char(std::tolower(ch)) : char(std::toupper(ch));
    return text;
  };
  std::vector<std::string> ranks;
  std::string rank;
  for (char ch : fields[0] + "/") {
    if (ch == '/') {
      ranks.insert(ranks.begin(), rank);
      rank.clear();
    } else {
      rank += ch;
    }
  }
  std::string board;
  for (size_t i = 0; i < ranks.size(); ++i) {
    if (i) board += '/';
    board += swapCase(ranks[i]);
  }
  std::string castling = fields[2] == "-" ? "-" : "";
  if (castling.empty()) {
    const std::string swapped = swapCase(fields[2]);
    for (char ch : std::string("KQkq"))
      if (swapped.find(ch) != std::string::npos) castling += ch;
  }
  std::string ep = fields[3];
  if (ep != "-") ep[1] = char('1' + ('8' - ep[1]));
  return board + (fields[1] == "w" ? " b " : " w ") + castling + " " + ep + " " + fields[4] + " " +
         fields[5];
}

// Every position of `games` random legal games of up to `plies` plies, fixed seed.
inline std::vector<talvek::core::Position> randomGamePositions(int games, int plies,
                                                               unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<talvek::core::Position> positions;
  for (int g = 0; g < games; ++g) {
    talvek::core::Position pos = fromFen(talvek::core::START_FEN);
    for (int ply = 0; ply < plies; ++ply) {
      talvek::core::MoveList list;
      if (talvek::core::legalMoves(pos, list) == 0) break;
      talvek::core::makeMove(
          pos, list.moves[std::uniform_int_distribution<int>(0, list.count - 1)(rng)]);
      positions.push_back(pos);
    }
  }
  return positions;
}

struct Terms {
  talvek::eval::TermVector side[2];
  int phase;
};

inline Terms termsOf(const std::string& fen) {
  Terms t;
  t.phase = talvek::eval::computeTerms(fromFen(fen), t.side);
  return t;
}

// Restores the default weights and full knowledge after each test.
struct WeightsGuard : ::testing::Test {
  void TearDown() override {
    for (int32_t& k : talvek::eval::evalParams().KnowledgeScale) k = 100;
    talvek::eval::reset_weights();
  }
};

}  // namespace eval_test

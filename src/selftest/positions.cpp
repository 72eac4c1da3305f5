// Positions shared by several self-test groups, and the colour mirror of a FEN.
#include <algorithm>
#include <cctype>
#include <sstream>

#include "selftest/groups.h"

namespace talvek::selftest {

using namespace core;

// The length of each counts list sets how deep perft goes for that position: five plies for
// startpos and endgame3, four for the others. The size of 6 is part of the declaration in the
// header and must change with it.
const std::array<PerftCase, 6> PERFT_CASES = {{
    {"startpos", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     {20, 400, 8902, 197281, 4865609}},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
     {48, 2039, 97862, 4085603}},
    {"endgame3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {14, 191, 2812, 43238, 674624}},
    {"promotion4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
     {6, 264, 9467, 422333}},
    {"position5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
     {44, 1486, 62379, 2103487}},
    {"position6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
     {46, 2079, 89890, 3894594}},
}};

// Records a result line only on failure, so callers simply skip their checks on false and the
// suite still fails.
bool selftestPosition(SelfTestReport& report, const std::string& fen, Position& pos) {
  std::string error;
  if (parseFen(pos, fen, error)) return true;
  report.check(false, describe("position ", fen, ": bad fen (", error, ")"));
  return false;
}

namespace {

// Digits are not upper case and pass through toupper unchanged, so the rank 4P3 becomes 4p3.
char swapCase(char c) {
  return std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
}

}  // namespace

std::string mirroredFen(const std::string& fen) {
  std::istringstream fields(fen);
  std::string placement, side, castling, ep, rest;
  fields >> placement >> side >> castling >> ep;
  // The remainder keeps its leading blank, for example " 0 1", which is why it is appended at the
  // end without a separator.
  std::getline(fields, rest);

  std::vector<std::string> ranks;
  std::istringstream rows(placement);
  for (std::string rank; std::getline(rows, rank, '/');) ranks.push_back(rank);
  // Only the order of the ranks is reversed. Files stay in place, so the king stays on the e-file
  // and castling sides keep their meaning.
  std::reverse(ranks.begin(), ranks.end());
  std::string mirrored;
  for (const std::string& rank : ranks) {
    if (!mirrored.empty()) mirrored += '/';
    for (char c : rank) mirrored += swapCase(c);
  }

  std::string rights;
  if (castling == "-") {
    rights = "-";
  } else {
    // Upper-case letters first, as a FEN writes them.
    for (char c : castling) rights += swapCase(c);
    // Swapping turns KQkq into kqKQ, and the stable partition restores KQkq with K still ahead of
    // Q. Likewise Kq becomes kQ and then Qk.
    std::stable_partition(rights.begin(), rights.end(),
                          [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
  }
  // Rank 6 becomes '1' + '8' - '6' = '3', so d6 turns into d3. A lone "-" has length 1 and is left
  // alone.
  if (ep.size() == 2) ep[1] = char('1' + '8' - ep[1]);
  return mirrored + ' ' + (side == "w" ? "b" : "w") + ' ' + rights + ' ' + ep + rest;
}

}  // namespace talvek::selftest

#pragma once
// The groups of the self-test suite, in the order the harness runs them, and the positions
// several groups share.

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/position.h"
#include "selftest/report.h"

namespace talvek::selftest {

struct PerftCase {
  const char* name;
  const char* fen;
  std::vector<uint64_t> counts;  // depth 1 first
};
extern const std::array<PerftCase, 6> PERFT_CASES;

// Parses a FEN the groups know to be valid; a failure is reported as a failed check.
bool selftestPosition(SelfTestReport& report, const std::string& fen, core::Position& pos);

// The colour-mirrored FEN: ranks flipped, colours, side to move, castling and en passant
// swapped.
std::string mirroredFen(const std::string& fen);

void selftestPerft(SelfTestReport& report);
void selftestRandomGame(SelfTestReport& report);
void selftestColourSymmetry(SelfTestReport& report);
void selftestWeightRegistry(SelfTestReport& report);
void selftestMoves(SelfTestReport& report);
void selftestPersonalities(SelfTestReport& report);
void selftestDataFiles(SelfTestReport& report, const std::string& dataDir);
void selftestStyles(SelfTestReport& report);
void selftestExchange(SelfTestReport& report);
void selftestGeometry(SelfTestReport& report);
void selftestPins(SelfTestReport& report);
void selftestDeadPositions(SelfTestReport& report);
void selftestTranspositionTable(SelfTestReport& report);
void selftestSearch(SelfTestReport& report);
void selftestEvalTerms(SelfTestReport& report);
void selftestGeneration(SelfTestReport& report);
void selftestRecordedGames(SelfTestReport& report);

// Sub-suites print their own result lines and report whether all of them passed.
bool adaptiveChooserRegressions(std::ostream& out);
bool searchRegressions(std::ostream& out);
bool evalRegressions(std::ostream& out);

}  // namespace talvek::selftest

/*
 * Runs the check groups one after another on a single shared report, then turns its failure count
 * into both the printed verdict and the return value, so 0 means that everything passed. A second
 * function settles where the data files are looked for before such a run.
 */
#include "selftest/selftest.h"

#include <fstream>

#include "eval/weights.h"
#include "selftest/groups.h"

namespace talvek::selftest {

using namespace eval;

int runSelfTests(const std::string& dataDir, std::ostream& out) {
  reset_weights();
  SelfTestReport report{out};
  selftestPerft(report);
  selftestRandomGame(report);
  selftestColourSymmetry(report);
  selftestWeightRegistry(report);
  selftestMoves(report);
  selftestPersonalities(report);
  selftestDataFiles(report, dataDir);
  selftestStyles(report);
  selftestExchange(report);
  selftestGeometry(report);
  selftestPins(report);
  selftestDeadPositions(report);
  report.check(adaptiveChooserRegressions(out), "adaptive chooser regressions");
  report.check(searchRegressions(out), "search boundary and move ordering regressions");
  selftestTranspositionTable(report);
  selftestSearch(report);
  selftestEvalTerms(report);
  report.check(evalRegressions(out), "usable defence and absolute pin regressions");
  selftestGeneration(report);
  selftestRecordedGames(report);

  out << '\n';
  if (report.failures == 0)
    out << "RESULT: PASSED\n";
  else
    out << "RESULT: FAILED (" << report.failures << " problem(s))\n";
  out.flush();
  return report.failures;
}

std::string selftestDataDirectory(const std::string& argument, const std::string& programPath) {
  if (!argument.empty()) return argument;
  if (std::ifstream("data/bots.txt")) return "data";
  // Either slash counts as a separator: "/opt/talvek/engine" gives "/opt/talvek/data". A bare
  // program name has no directory part and falls back to the relative "data". This last choice is
  // returned without testing that it exists.
  const size_t separator = programPath.find_last_of("/\\");
  if (separator == std::string::npos) return "data";
  return programPath.substr(0, separator) + "/data";
}

}  // namespace talvek::selftest

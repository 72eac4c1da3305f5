/*
 * Answers diagnostic commands about the engine's current position and the build. The handlers read
 * the position from the shared engine state and write to the UCI output stream. Display, sanity,
 * eval and compiler hold the output mutex for their whole answer, so another writer that takes the
 * same lock cannot break into it. The see command waits for the search before it reads the
 * position.
 */
#include "uci/diagnostics.h"

#include <string>

#include "core/clock.h"
#include "core/movegen.h"
#include "core/output.h"
#include "eval/evaluate.h"
#include "eval/see.h"
#include "uci/engine_state.h"

namespace talvek::uci {

using namespace core;
using namespace eval;

void commandDisplay() {
  std::lock_guard lock(outputMutex());
  printBoard(engineState().position, uciOut());
}

void commandPerft(std::istream& words) {
  int depth = 1;
  // A missing word, a word that is no number and a depth below 1 all end up as depth 1.
  if (!(words >> depth) || depth < 1) depth = 1;
  std::ostream& out = uciOut();
  const TimedCount counted =
      timeCount([&] { return perftDivide(engineState().position, depth, out); });
  out << "Nodes: " << counted.nodes << "  Time: " << counted.ms << " ms  NPS: " << counted.rate()
      << '\n';
}

void commandSanity() {
  std::lock_guard lock(outputMutex());
  std::string error;
  if (isSane(engineState().position, error))
    uciOut() << "info string sanity ok\n";
  else
    uciOut() << "info string sanity FAILED: " << error << '\n';
}

void commandSee(std::istream& words) {
  waitForSearch();
  std::string text;
  words >> text;
  const Position& pos = engineState().position;
  const Move move = findLegalMove(pos, text);
  // seeValue() is reached only with a move that was found legal in this position.
  if (move == NULL_MOVE)
    uciOut() << "info string see invalid move\n";
  else
    uciOut() << "info string see " << text << ' ' << seeValue(pos, move) << " cp\n";
}

void commandEval() {
  std::lock_guard lock(outputMutex());
  const EvalBreakdown e = evaluate(engineState().position);
  std::ostream& out = uciOut();
  out << "info string eval total " << e.total << " cp (material " << e.material << ", pst "
      << e.pst << ", tempo " << e.tempo << ", phase " << e.phase << ")\n";
  out << "info string terms:";
  for (int g = 0; g < EVAL_GROUP_COUNT; ++g) out << ' ' << evalGroupName(g) << '=' << e.groups[g];
  out << '\n';
}

namespace {

#if defined(__clang__)
// Clang defines __GNUC__ too, so it has to be tested first or it would be reported as gcc.
constexpr const char* COMPILER_NAME = "clang";
constexpr int COMPILER_MAJOR = __clang_major__, COMPILER_MINOR = __clang_minor__;
#elif defined(__GNUC__)
constexpr const char* COMPILER_NAME = "gcc";
constexpr int COMPILER_MAJOR = __GNUC__, COMPILER_MINOR = __GNUC_MINOR__;
#else
constexpr const char* COMPILER_NAME = "unknown";
constexpr int COMPILER_MAJOR = 0, COMPILER_MINOR = 0;
#endif

// __DATE__ pads a one-digit day with a blank ("Nov  5 2026"); shown with single blanks.
std::string buildDate() {
  std::string date = __DATE__;
  const size_t padding = date.find("  ");
  // Drops one of the two blanks: "Nov  5 2026" has them at index 3 and becomes "Nov 5 2026". A
  // two-digit day has no double blank and stays as it is.
  if (padding != std::string::npos) date.erase(padding, 1);
  return date;
}

}  // namespace

void commandCompiler() {
  std::lock_guard lock(outputMutex());
  // The date and time are fixed when this source file is compiled, so rebuilding other files alone
  // does not change them.
  uciOut() << "info string compiler " << COMPILER_NAME << ' ' << COMPILER_MAJOR << '.'
           << COMPILER_MINOR << "\ninfo string target posix\ninfo string build " << buildDate()
           << ' ' << __TIME__ << '\n';
}

}  // namespace talvek::uci

#include "uci/diagnostics.h"

#include "core/clock.h"
#include "core/movegen.h"
#include "eval/evaluate.h"
#include "core/see.h"
#include "uci/engine_state.h"
#include "uci/output.h"

void commandDisplay() {
  std::lock_guard lock(outputMutex());
  printBoard(engineState().position, uciOut());
}

void commandPerft(std::istream& words) {
  int depth = 1;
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

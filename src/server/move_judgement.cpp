/*
 * Grades a move in two steps: the scores around it become a loss for its mover, and the loss is
 * compared with fixed thresholds.
 */
#include "server/move_judgement.h"

#include <algorithm>

#include "core/types.h"

namespace talvek::server {

using namespace core;

// Examples: White going from 1500 to 1100 loses 0, as both clamp to 1000; Black going from -200 to
// 100 has a drop of -300, negated to a loss of 300. A gain counts as 0.
int moveLoss(int whiteBefore, int whiteAfter, int mover) {
  const auto clamped = [](int score) { return std::clamp(score, -SCORE_CLAMP_CP, SCORE_CLAMP_CP); };
  const int drop = clamped(whiteBefore) - clamped(whiteAfter);
  return std::max(0, mover == WHITE ? drop : -drop);
}

// Tested from the largest threshold down, so a loss gets its gravest name; a loss equal to a
// threshold earns it.
Judgement judge(int loss) {
  if (loss >= BLUNDER_CP) return Judgement::Blunder;
  if (loss >= MISTAKE_CP) return Judgement::Mistake;
  if (loss >= INACCURACY_CP) return Judgement::Inaccuracy;
  return Judgement::None;
}

const char* judgementName(Judgement judgement) {
  switch (judgement) {
    case Judgement::Inaccuracy:
      return "inaccuracy";
    case Judgement::Mistake:
      return "mistake";
    case Judgement::Blunder:
      return "blunder";
    case Judgement::None:
      break;
  }
  return nullptr;
}

}  // namespace talvek::server

#pragma once
// What a game review calls a move: its loss by a reference search of the positions before and
// after it, and the name that loss earns.


#include "adaptive/game_estimate.h"

namespace talvek::server {

enum class Judgement { None, Inaccuracy, Mistake, Blunder };

// Loss thresholds in centipawns: a mistake and a blunder are the sizes the tracker's estimate
// counts; an inaccuracy is half a mistake.
constexpr int INACCURACY_CP = 50;
constexpr int MISTAKE_CP = int(adaptive::MISTAKE_CP);
constexpr int BLUNDER_CP = int(adaptive::BLUNDER_CP);
// Scores beyond this, mates included, count as this much: the graph keeps a readable scale,
// and a move that leaves a decided position decided loses nothing (as the estimate does not
// count moves beyond its own `decided` of 1000 cp).
constexpr int SCORE_CLAMP_CP = 1000;

// The loss of a move to its mover (0 or more), from the scores of the positions before and
// after it, both from White's view on the engine's scale.
int moveLoss(int whiteBefore, int whiteAfter, int mover);
Judgement judge(int loss);
// "inaccuracy", "mistake", "blunder"; nullptr for None.
const char* judgementName(Judgement judgement);

}  // namespace talvek::server

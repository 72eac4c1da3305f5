#pragma once
// The clocks of a game kept by the server: both sides' remaining time, the increment, and
// whose clock runs since when. Pure functions of explicit times in milliseconds so the rules
// can be checked without waiting.

#include <cstdint>
#include <optional>
#include <string>

namespace talvek::server {

struct TimeControl {
  std::string name;  // "untimed", "3+2", ...
  int64_t baseMs = 0;
  int64_t incrementMs = 0;
  bool timed() const { return baseMs > 0; }
};

// The clocks offered by the play page; nullopt for any other name.
std::optional<TimeControl> findTimeControl(const std::string& name);

struct GameClock {
  TimeControl control;
  int64_t remainingMs[2] = {0, 0};  // indexed by colour, as of `turnStartMs`
  int running = -1;                 // colour whose clock runs, -1 when stopped
  int64_t turnStartMs = 0;
};

GameClock startClock(const TimeControl& control);
// Starts the clock of `color` at `nowMs` (the first move of a game or after a move).
void runClock(GameClock& clock, int color, int64_t nowMs);
// The time `color` has left at `nowMs`, never below 0.
int64_t timeLeft(const GameClock& clock, int color, int64_t nowMs);
// True when the running side's time is used up at `nowMs`.
bool flagFallen(const GameClock& clock, int64_t nowMs);
// The running side has moved at `nowMs`: its time is charged and, when it did not run out,
// the increment added; the other side's clock starts. False (clock stopped, the mover at 0)
// when the move came too late.
bool completeMove(GameClock& clock, int64_t nowMs);
// Stops the clock at `nowMs`, keeping what each side had left.
void stopClock(GameClock& clock, int64_t nowMs);

}  // namespace talvek::server

/*
 * Keeps a two-sided chess clock as a plain value. The stored times change only when a move is
 * completed or the clock stops; in between, the time left is worked out from the start of the
 * turn. The times passed in must therefore come from one steady source.
 */
#include "server/game_clock.h"

#include <algorithm>
#include <array>

namespace talvek::server {

std::optional<TimeControl> findTimeControl(const std::string& name) {
  static const std::array<TimeControl, 5> CONTROLS = {{
      {"untimed", 0, 0},
      {"3+2", 180000, 2000},
      {"5+3", 300000, 3000},
      {"10+5", 600000, 5000},
      {"15+10", 900000, 10000},
  }};
  for (const TimeControl& control : CONTROLS)
    if (control.name == name) return control;
  return std::nullopt;
}

GameClock startClock(const TimeControl& control) {
  GameClock clock;
  clock.control = control;
  clock.remainingMs[0] = clock.remainingMs[1] = control.baseMs;
  return clock;
}

void runClock(GameClock& clock, int color, int64_t nowMs) {
  if (!clock.control.timed()) return;
  clock.running = color;
  clock.turnStartMs = nowMs;
}

int64_t timeLeft(const GameClock& clock, int color, int64_t nowMs) {
  const int64_t used = clock.running == color ? nowMs - clock.turnStartMs : 0;
  return std::max<int64_t>(0, clock.remainingMs[color] - used);
}

bool flagFallen(const GameClock& clock, int64_t nowMs) {
  return clock.running >= 0 && timeLeft(clock, clock.running, nowMs) == 0;
}

bool completeMove(GameClock& clock, int64_t nowMs) {
  // An untimed clock is never set running, so its moves always count as in time.
  if (clock.running < 0) return true;
  const int mover = clock.running;
  if (flagFallen(clock, nowMs)) {
    stopClock(clock, nowMs);
    return false;
  }
  // In "3+2", a first move after 5000 ms leaves 180000 - 5000 + 2000 = 177000 ms.
  clock.remainingMs[mover] = timeLeft(clock, mover, nowMs) + clock.control.incrementMs;
  runClock(clock, 1 - mover, nowMs);
  return true;
}

void stopClock(GameClock& clock, int64_t nowMs) {
  if (clock.running < 0) return;
  // Must come before `running` is cleared, since timeLeft charges only the running side.
  clock.remainingMs[clock.running] = timeLeft(clock, clock.running, nowMs);
  clock.running = -1;
}

}  // namespace talvek::server

#include "match/hosted_engine.h"

#include <algorithm>
#include <chrono>
#include <sstream>

namespace talvek::match {

namespace {

using Clock = std::chrono::steady_clock;

// How long beyond its clock an engine may stay silent before it counts as hung.
constexpr int64_t SILENCE_GRACE_MS = 5000;
int64_t msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

bool launch(HostedEngine& engine, std::ostream& out) {
  out << engine.label << ": " << engine.path << '\n';
  if (!engine.process.start(engine.path)) {
    out << engine.label << ": cannot start " << engine.path << std::endl;
    return false;
  }
  // Only the engine's own options: fixed match settings such as a move overhead would
  // distort play under a real clock.
  if (!engine.process.uci_exchange(out)) {
    out << engine.label << ": no uciok" << std::endl;
    return false;
  }
  for (const auto& [name, value] : engine.options)
    engine.process.send("setoption name " + name + " value " + value);
  engine.process.send("isready");
  if (!engine.process.wait_ready()) {
    out << engine.label << ": no readyok after its options" << std::endl;
    return false;
  }
  return true;
}

TimedReply request_move(HostedEngine& engine, const std::string& position, const int64_t clockMs[2],
                        int64_t incrementMs, int side) {
  OpponentEngine& process = engine.process;
  process.send(position);
  std::ostringstream go;
  go << "go ";
  if (!engine.goLimits.empty()) go << engine.goLimits << ' ';
  go << "wtime " << clockMs[0] << " btime " << clockMs[1] << " winc " << incrementMs
     << " binc " << incrementMs;
  const Clock::time_point start = Clock::now();
  process.send(go.str());
  const int64_t patienceMs = std::max<int64_t>(clockMs[side], 0) + SILENCE_GRACE_MS;
  static const std::string LEVEL_LINE = "info string player level ";
  std::string line, level;
  while (msSince(start) < patienceMs) {
    if (process.read_line(line)) {
      if (line.starts_with(LEVEL_LINE)) level = line.substr(LEVEL_LINE.size());
      if (!line.starts_with("bestmove")) continue;
      std::istringstream words(line);
      std::string keyword, move;
      words >> keyword >> move;
      return {Reply::Move, move, msSince(start), level};
    }
    if (!process.running()) return {Reply::Died, "", msSince(start), ""};
  }
  return {Reply::Silent, "", msSince(start), ""};
}

}  // namespace talvek::match

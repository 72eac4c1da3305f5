/*
 * Drives one engine process through its handshake and its searches, and measures each reply on a
 * steady clock. After launch, a move comes either from request_move or from a ponder search begun
 * by start_pondering. That search must be closed by ponder_hit or ponder_miss before another "go",
 * because awaitMove takes the first "bestmove" it reads as the answer. ponderingOn records whether
 * such a search is open.
 */
#include "match/hosted_engine.h"

#include <algorithm>
#include <chrono>
#include <sstream>

#include "search/uci_score.h"

namespace talvek::match {

using namespace core;

namespace {

using Clock = std::chrono::steady_clock;

// How long beyond its clock an engine may stay silent before it counts as hung.
constexpr int64_t SILENCE_GRACE_MS = 5000;
int64_t msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

std::optional<int> infoLineScore(const std::string& line) {
  std::istringstream words(line);
  std::string word, kind, number;
  if (!(words >> word) || word != "info" || !(words >> word) || word == "string") return std::nullopt;
  std::optional<int> score;
  do {
    // A bound discards the whole line, even after its score was read: "info depth 9 score cp 35
    // lowerbound" yields nothing.
    if (word == "lowerbound" || word == "upperbound") return std::nullopt;
    if (word == "multipv" && (!(words >> number) || number != "1")) return std::nullopt;
    // The principal variation's moves come last and are no keywords.
    if (word == "pv") break;
    if (word == "score" && words >> kind >> number) score = search::scoreFromUci(kind, number);
  } while (words >> word);
  return score;
}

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
  // A newly started process has no ponder search, whatever the one before it was doing.
  engine.ponderingOn = NULL_MOVE;
  // Before the engine's own options, which may still say otherwise.
  if (engine.ponder) engine.process.send("setoption name Ponder value true");
  for (const auto& [name, value] : engine.options)
    engine.process.send("setoption name " + name + " value " + value);
  // The readyok shows that the engine has worked through the options sent before it.
  engine.process.send("isready");
  if (!engine.process.wait_ready()) {
    out << engine.label << ": no readyok after its options" << std::endl;
    return false;
  }
  return true;
}

namespace {

std::string goCommand(const HostedEngine& engine, bool ponder, const int64_t clockMs[2],
                      int64_t incrementMs) {
  std::ostringstream go;
  // With limits "depth 3" a ponder search reads "go ponder depth 3 wtime 60000 btime 58000 winc
  // 1000 binc 1000".
  go << (ponder ? "go ponder " : "go ");
  if (!engine.goLimits.empty()) go << engine.goLimits << ' ';
  go << "wtime " << clockMs[0] << " btime " << clockMs[1] << " winc " << incrementMs
     << " binc " << incrementMs;
  return go.str();
}

// Reads the engine's lines until its "bestmove", for at most `patienceMs` from `start`.
TimedReply awaitMove(OpponentEngine& process, Clock::time_point start, int64_t patienceMs) {
  static const std::string LEVEL_LINE = "info string player level ";
  std::string line, level;
  std::optional<int> score;
  while (msSince(start) < patienceMs) {
    if (process.read_line(line)) {
      if (line.starts_with(LEVEL_LINE)) level = line.substr(LEVEL_LINE.size());
      // A line without a usable score keeps the earlier one, so the last reported score is
      // returned.
      if (const std::optional<int> reported = infoLineScore(line)) score = reported;
      if (!line.starts_with("bestmove")) continue;
      std::istringstream words(line);
      std::string keyword, move, ponderWord, ponder;
      words >> keyword >> move >> ponderWord >> ponder;
      // "bestmove e2e4 ponder e7e5" yields e7e5; without the keyword, a stray fourth word is not
      // taken for a reply.
      if (ponderWord != "ponder") ponder.clear();
      return {Reply::Move, move, msSince(start), level, score, ponder};
    }
    // Tested only when no line was read, so a "bestmove" delivered just before the process ended
    // still counts.
    if (!process.running()) return {Reply::Died, "", msSince(start), "", std::nullopt, ""};
  }
  return {Reply::Silent, "", msSince(start), "", std::nullopt, ""};
}

int64_t patienceFor(const int64_t clockMs[2], int side) {
  // A clock of 60000 ms gives 65000, and one below zero counts as 0. A move that arrives within
  // the grace is still returned, with a usedMs above the clock, so playPlies can call it a time
  // forfeit and not a missing move.
  return std::max<int64_t>(clockMs[side], 0) + SILENCE_GRACE_MS;
}

}  // namespace

TimedReply request_move(HostedEngine& engine, const std::string& position, const int64_t clockMs[2],
                        int64_t incrementMs, int side) {
  engine.process.send(position);
  const std::string go = goCommand(engine, false, clockMs, incrementMs);
  // Timing starts after the position is sent and the command is built, so neither is charged to
  // the engine.
  const Clock::time_point start = Clock::now();
  engine.process.send(go);
  return awaitMove(engine.process, start, patienceFor(clockMs, side));
}

void start_pondering(HostedEngine& engine, const Position& pos, const std::string& position,
                     Move expected, const int64_t clockMs[2], int64_t incrementMs) {
  // `position` must already hold every move that led to `pos`, since the expected reply is simply
  // added at its end.
  engine.process.send(position + ' ' + moveToUci(pos, expected));
  engine.process.send(goCommand(engine, true, clockMs, incrementMs));
  engine.ponderingOn = expected;
}

TimedReply ponder_hit(HostedEngine& engine, const int64_t clockMs[2], int side) {
  engine.ponderingOn = NULL_MOVE;
  const Clock::time_point start = Clock::now();
  // No position or clocks are sent again: the engine continues the search start_pondering gave it,
  // and the time it spent pondering is not in usedMs.
  engine.process.send("ponderhit");
  return awaitMove(engine.process, start, patienceFor(clockMs, side));
}

TimedReply ponder_miss(HostedEngine& engine) {
  engine.ponderingOn = NULL_MOVE;
  const Clock::time_point start = Clock::now();
  engine.process.send("stop");
  // Waiting here keeps the stopped search's "bestmove" from being read as the answer to the next
  // "go". Only the grace period applies, as no clock is running for this reply.
  return awaitMove(engine.process, start, SILENCE_GRACE_MS);
}

}  // namespace talvek::match

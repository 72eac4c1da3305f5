/*
 * Plays two bots against each other on one engine by switching its style and strength before each
 * search. self_play() checks both ids, then loops: configure for the side to move, search, report,
 * make the move. Report lines are shown at once and also collected, so writeLog() can write the
 * whole text after the game. Style and limits are process-wide state, which is why full strength
 * and the default weights are put back at the end.
 */
#include "tools/selfplay.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "bots/bot_catalog.h"
#include "bots/elo_profile.h"
#include "bots/styles.h"
#include "eval/weights.h"
#include "search/threads.h"

namespace talvek::tools {

using namespace botdata;
using namespace bots;
using namespace core;
using namespace eval;
using namespace search;

namespace {

// Every line goes to the stream at once (the game shows as it is played) and is kept for
// the log.
struct Report {
  std::ostream& out;
  std::vector<std::string> lines;

  void line(const std::string& text) {
    out << text << std::endl;
    lines.push_back(text);
  }
};

std::string styleLine(const std::string& label, const std::string& id, const StyleProfile& s) {
  std::ostringstream text;
  text << label << id << "  (" << s.name << ", level " << s.level << ")" << botLevelNote(id);
  return text.str();
}

// The log is written under a temporary name and renamed, so an interrupted run never leaves
// a half-written log behind. A log that cannot be written is skipped silently.
bool writeLog(const std::string& path, const std::vector<std::string>& lines) {
  const std::string temporary = path + ".tmp";
  {
    // The inner scope closes the stream before the rename below touches the file.
    std::ofstream file(temporary, std::ios::trunc);
    if (!file) return false;
    for (const std::string& line : lines) file << line << '\n';
    // Written lines may still sit in the stream's buffer, so a full disk can show up only at this
    // flush.
    if (!file.flush()) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}

}  // namespace

int self_play(const std::string& a, const std::string& b, int moves, int depth,
              const std::string& logPath, std::ostream& out) {
  // Both ids are resolved before any engine state changes, so the early return has nothing to
  // undo.
  const StyleProfile* white = styleOfBot(a);
  const StyleProfile* black = styleOfBot(b);
  if (!white || !black) {
    out << "unknown bot id: " << a << " / " << b << std::endl;
    return 2;
  }

  Report report{out, {}};
  report.line("mode       : built-in self play (in process)");
  report.line(styleLine("Bot weiss  : ", a, *white));
  report.line(styleLine("Bot schwarz: ", b, *black));
  report.line("Modus      : depth " + std::to_string(depth));
  report.line("");

  Position pos;
  std::string error;
  parseFen(pos, START_FEN, error);
  std::string played;
  int lastScore = 0;
  std::string endReason = "move limit reached";

  for (int ply = 0; ply < moves; ++ply) {
    const bool whiteToMove = pos.sideToMove == WHITE;
    const std::string& bot = whiteToMove ? a : b;
    // Set again on every ply because the bots share one set of weights and limits: without this, a
    // bot would search with its opponent's settings.
    applyStyle((whiteToMove ? white : black)->id);
    applyElo(internalEloOfBot(bot));

    SearchRequest request;
    request.limits.depth = depth;
    std::ostringstream discarded;
    SearchResult result;
    run_search(result, pos, request, {}, discarded);

    // No move was made on this ply, so `ply` equals the number of plies played. The report does
    // not tell mate from stalemate.
    if (result.best_move == NULL_MOVE) {
      endReason = "mate or stalemate";
      report.line("game over after " + std::to_string(ply) + " plies (" + endReason + ")");
      break;
    }
    lastScore = result.score;
    const std::string move = moveToUci(result.best_move);
    if (!played.empty()) played += ' ';
    played += move;
    std::ostringstream text;
    // Two plies share a move number: plies 0 and 1 print 1, ply 2 prints 2.
    text << ply / 2 + 1 << ". " << (whiteToMove ? "w" : "b") << ' ' << move << "   score "
         << result.score << " cp   depth " << result.depth;
    report.line(text.str());
    makeMove(pos, result.best_move);
  }

  report.line("");
  report.line("moves (UCI): " + played);
  report.line("status: " + endReason);
  report.line("last score: " + std::to_string(lastScore) + " cp");

  if (!logPath.empty() && writeLog(logPath, report.lines)) out << "\nlog: " << logPath << std::endl;

  // The bots' handicaps and styles must not outlive the game.
  fullStrength();
  reset_weights();
  return 0;
}

}  // namespace talvek::tools

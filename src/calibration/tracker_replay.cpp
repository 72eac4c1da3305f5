/*
 * Replays logged games and writes a line for each move the tracker search can score.
 * run_tracker_replay checks the arguments and opens the file, replay_games takes it line by line,
 * and replayGame validates a whole game before rating its moves. Search state and hash table are
 * global and cleared per game, so replays must not run while another search uses them.
 */
#include "calibration/tracker_replay.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "adaptive/performance_tracker.h"
#include "adaptive/tracker_phase.h"
#include "calibration/game_log.h"
#include "search/ordering.h"
#include "search/tt.h"

namespace talvek::calibration {

using namespace adaptive;
using namespace core;
using namespace search;

namespace {

constexpr int MAX_TRACKER_DEPTH = 20;

// The "book" member, 0 when absent or not a small count.
int bookPlies(const std::string& line) {
  // The last argument turns exceptions off: malformed text gives a discarded value, which is not
  // an object and so counts as no book.
  const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
  if (!parsed.is_object()) return 0;
  const auto it = parsed.find("book");
  if (it == parsed.end() || !it->is_number_integer()) return 0;
  const int64_t plies = it->get<int64_t>();
  // The range is tested on the 64-bit value before narrowing; 1 to 999 pass and anything else
  // becomes 0.
  return plies > 0 && plies < 1000 ? int(plies) : 0;
}

std::string valueText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// The game's moves from the start position; false with `problem` at an illegal one.
bool legalMoves(const LoggedGame& game, std::vector<Move>& moves, std::string& problem) {
  Position pos;
  std::string error;
  parseFen(pos, START_FEN, error);
  // Each word is resolved against the position reached so far, so the moves must be played along
  // here.
  std::istringstream words(game.moves);
  for (std::string text; words >> text;) {
    const Move move = findLegalMove(pos, text);
    if (move == NULL_MOVE) {
      problem = "illegal move ";
      problem.append(text).append(" at ply ").append(std::to_string(moves.size() + 1));
      return false;
    }
    moves.push_back(move);
    makeMove(pos, move);
  }
  return true;
}

// Rates the game's moves after its book; false with `problem` when a move is illegal (then
// nothing is written for the game).
bool replayGame(const LoggedGame& game, const std::string& id, int book, int depth,
                std::ostream& out, std::string& problem) {
  std::vector<Move> moves;
  // Checking every move before rating the first keeps a broken game from leaving partial output.
  if (!legalMoves(game, moves, problem)) return false;
  // Every game starts from empty tables, so its values do not depend on the games before it.
  clear_search_state();
  tt().clear();
  Position pos;
  std::string error;
  parseFen(pos, START_FEN, error);
  // Holds the key of every position from the start up to the current one, so the search can see
  // the game's history.
  std::vector<uint64_t> keys{pos.key};
  for (uint32_t ply = 0; ply < moves.size(); ++ply) {
    const Move move = moves[ply];
    // ply counts from 0 here: a book of 8 skips plies 0 to 7, and the first rated move is printed
    // as ply 9.
    if (int(ply) >= book) {
      const PendingMove entry{pos, move, ply, keys};
      // A move for which no scores come back is left out without a note.
      if (const auto scores = rate_to_depth(entry, depth)) {
        const bool white = pos.sideToMove == WHITE;
        out << id << ' ' << (white ? game.white : game.black) << ' ' << (white ? 'w' : 'b') << ' '
            << ply + 1 << ' ' << scores->best << ' ' << scores->played << ' '
            << valueText(board_move_loss(pos, scores->best, scores->played)) << '\n';
      }
    }
    // Book moves are played and recorded as well, since later positions depend on them.
    makeMove(pos, move);
    keys.push_back(pos.key);
  }
  return true;
}

}  // namespace

void replay_games(std::istream& games, int depth, std::ostream& out) {
  out << "# game mover side ply best played value (tracker searches to depth " << depth << ")\n";
  std::string line;
  // Blank lines advance the number too, so an id matches the line in the file.
  for (int number = 1; std::getline(games, line); ++number) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const std::string id = 'g' + std::to_string(number);
    LoggedGame game;
    std::string problem = "not a game log line";
    // When parsing fails replayGame is not called, and the preset problem text stands.
    if (!parse_game_json_line(line, game) ||
        !replayGame(game, id, bookPlies(line), depth, out, problem))
      out << "# skipped " << id << ": " << problem << '\n';
    out.flush();
  }
}

int run_tracker_replay(int argc, char** argv, std::ostream& out) {
  // Text that is no number becomes 0 and so ends in the usage message.
  const int depth = argc > 3 ? std::atoi(argv[3]) : TRACKER_DEPTH;
  if (argc < 3 || argc > 4 || depth < 1 || depth > MAX_TRACKER_DEPTH) {
    out << "usage: talvek --tracker-replay <games.jsonl> [depth 1.." << MAX_TRACKER_DEPTH
        << ", default " << TRACKER_DEPTH << "]" << std::endl;
    return 2;
  }
  std::ifstream games(argv[2]);
  if (!games) {
    out << "cannot read " << argv[2] << std::endl;
    return 1;
  }
  replay_games(games, depth, out);
  return 0;
}

}  // namespace talvek::calibration

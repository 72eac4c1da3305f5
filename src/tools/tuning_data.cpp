// The tuning data: self-play games at a fixed depth from eight opening lines, each line
// played by two consecutive games, with every third quiet position labelled by the result.
#include <array>
#include <sstream>

#include "core/movegen.h"
#include "match/game_record.h"
#include "search/ordering.h"
#include "search/threads.h"
#include "tools/tuning.h"

namespace talvek::tools {

using namespace core;
using namespace match;
using namespace search;

namespace {

// Plies searched after the opening line before the game counts as a draw.
constexpr int MAX_GAME_PLIES = 220;
constexpr int SAMPLE_INTERVAL = 3;
constexpr int FIFTY_MOVE_PLIES = 100;

constexpr SelfPlayOutcome WHITE_WINS{"1-0", 1.0};
constexpr SelfPlayOutcome BLACK_WINS{"0-1", 0.0};
constexpr SelfPlayOutcome DRAW{"1/2", 0.5};

struct Game {
  Position pos;
  std::vector<uint64_t> keys;  // the start position and every position reached since

  void play(Move move) {
    makeMove(pos, move);
    keys.push_back(pos.key);
  }
};

void playOpeningLine(Game& game, int line) {
  for (const char* text : OPENING_LINES[line]) {
    const Move move = findLegalMove(game.pos, text);
    if (move == NULL_MOVE) return;
    game.play(move);
  }
}

// Plays the game out, remembering every third quiet position, and returns its result.
SelfPlayOutcome playOut(Game& game, int depth, std::vector<Position>& remembered) {
  for (int ply = 0;; ++ply) {
    const bool checked = inCheck(game.pos);
    if (!hasLegalMove(game.pos)) {
      if (!checked) return DRAW;
      return game.pos.sideToMove == WHITE ? BLACK_WINS : WHITE_WINS;
    }
    if (game.pos.halfmoveClock >= FIFTY_MOVE_PLIES || ply == MAX_GAME_PLIES) return DRAW;
    if (ply % SAMPLE_INTERVAL == 0 && !checked) remembered.push_back(game.pos);

    SearchRequest request;
    request.limits.depth = depth;
    std::ostringstream discarded;
    SearchResult result;
    run_search(result, game.pos, request, game.keys, discarded);
    if (result.best_move == NULL_MOVE) return DRAW;
    game.play(result.best_move);
  }
}

}  // namespace

TuneData collect_samples(const TuneSettings& settings, std::ostream& out) {
  TuneData data;
  for (int g = 0; g < settings.games; ++g) {
    clear_search_state();
    Game game;
    std::string error;
    parseFen(game.pos, START_FEN, error);
    game.keys.push_back(game.pos.key);
    playOpeningLine(game, (g / 2) % OPENING_LINE_COUNT);

    std::vector<Position> remembered;
    const SelfPlayOutcome outcome = playOut(game, settings.depth, remembered);
    if (outcome.label == WHITE_WINS.label) ++data.whiteWins;
    else if (outcome.label == BLACK_WINS.label) ++data.blackWins;
    else ++data.draws;
    for (const Position& pos : remembered) {
      if (int(data.samples.size()) >= settings.sampleCap) break;
      data.samples.push_back({pos, outcome.label});
    }
    out << "  game " << g + 1 << "/" << settings.games << ": " << outcome.text << ", "
        << remembered.size() << " positions, " << data.samples.size() << " total" << std::endl;
  }
  return data;
}

}  // namespace talvek::tools

#pragma once
// A game between two UCI engines as both the match runner and the games host keep it: the
// moves as UCI texts from the start position, the keys for repetition, and the rules that
// end it.

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/move.h"
#include "core/position.h"

namespace talvek::match {

constexpr int OPENING_LINE_COUNT = 8;
constexpr int OPENING_LINE_PLIES = 6;
extern const std::array<std::array<const char*, OPENING_LINE_PLIES>, OPENING_LINE_COUNT>
    OPENING_LINES;

struct GameRecord {
  core::Position pos;
  std::string startFen;            // a Chess960 start; empty for the standard start position
  std::vector<std::string> moves;  // UCI texts from the start position
  std::vector<uint64_t> keys;      // start position's key, then one per move
  // Adaptive's level before each of its moves, "<ply>:<label>:<estimate or none>:<balance>",
  // the ply counted from 0 at the start position; empty for other engines.
  std::vector<std::string> levels;
};

GameRecord new_game();
// A Chess960 game from start position `number` (0..959).
GameRecord new_chess960_game(int number);
// The Chess960 start of both games of pair `pair`: with a seed of 0 a fixed walk through the
// 960 start positions, otherwise one drawn from the seed and the pair.
int chess960_start_number(int pair, uint32_t seed);
// Makes a legal move and records its text and the new key.
void play_move(GameRecord& game, core::Move move);
// Plays opening line `line` (0-based) up to its first move that does not parse.
void play_opening(GameRecord& game, int line);
// "position startpos moves" (or "position fen <start> moves") followed by every move of the
// game.
std::string position_command(const GameRecord& game);

// One PGN tag line: [Name "value"].
void write_pgn_tag(std::ostream& pgn, const char* name, const std::string& value);
// The end of a game's PGN entry: for a Chess960 start its Variant, SetUp and FEN tags, then a
// blank line, the moves as UCI texts on one line, and a blank line.
void write_pgn_start_and_moves(std::ostream& pgn, const GameRecord& game);

enum class RuleEnd { None, Checkmate, Stalemate, FiftyMoves, Threefold };
// Checked in this order: no legal move (mate when in check), the fifty-move clock, the
// current position seen for the third time.
RuleEnd rule_end(const GameRecord& game);
// How game logs and reports word a rule's end: "checkmate", "stalemate", "fifty-move rule",
// "threefold repetition" ("" for None).
const char* rule_end_text(RuleEnd end);
// Neither side can ever mate: no pawns, rooks or queens, and at most one minor piece or only
// bishops that all stand on squares of one colour.
bool insufficient_material(const core::Position& pos);

enum class MoveCheck { NoMove, Illegal, Legal };
// Judges a move text in the position: NoMove when it names no move at all, Illegal when no
// legal move has its from, to and promotion piece; `legal` receives the legal move.
MoveCheck check_move(const core::Position& pos, const std::string& text, core::Move& legal);

}  // namespace talvek::match

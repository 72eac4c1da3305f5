/*
 * Keeps a game's position, move texts and keys in step, and turns the record into UCI and PGN
 * text. A record starts with one key and no moves, and play_move adds one of each. An empty
 * startFen stands for the standard start wherever the record is written out. The rule tests only
 * read the record, and rule_end leaves insufficient material to a separate call.
 */
#include "match/game_record.h"

#include <algorithm>
#include <random>

#include "core/chess960.h"
#include "core/movegen.h"

namespace talvek::match {

using namespace core;

const std::array<std::array<const char*, OPENING_LINE_PLIES>, OPENING_LINE_COUNT> OPENING_LINES = {{
    {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"},
    {"e2e4", "c7c5", "g1f3", "d7d6", "d2d4", "c5d4"},
    {"d2d4", "d7d5", "c2c4", "e7e6", "b1c3", "g8f6"},
    {"d2d4", "g8f6", "c2c4", "g7g6", "b1c3", "f8g7"},
    {"e2e4", "e7e6", "d2d4", "d7d5", "b1c3", "g8f6"},
    {"e2e4", "c7c6", "d2d4", "d7d5", "b1c3", "d5e4"},
    {"g1f3", "d7d5", "d2d4", "g8f6", "c2c4", "e7e6"},
    {"e2e4", "d7d5", "e4d5", "d8d5", "b1c3", "d5a5"},
}};

GameRecord new_game() {
  GameRecord game;
  std::string error;
  parseFen(game.pos, START_FEN, error);
  game.keys.push_back(game.pos.key);
  return game;
}

GameRecord new_chess960_game(int number) {
  GameRecord game;
  game.startFen = chess960StartFen(number);
  std::string error;
  parseFen(game.pos, game.startFen, error, true);
  game.keys.push_back(game.pos.key);
  return game;
}

int chess960_start_number(int pair, uint32_t seed) {
  // 389 is prime to 960, so 960 pairs in a row start from 960 different positions.
  constexpr int STRIDE = 389;
  // Pair 3 gives 3 * 389 = 1167, and 1167 % 960 = 207; the 64-bit product keeps a large pair from
  // overflowing.
  if (seed == 0) return int(int64_t(pair) * STRIDE % CHESS960_POSITIONS);
  // A fresh generator per call makes the number depend on seed and pair alone, whatever order the
  // games are played in.
  std::mt19937 rng(seed * 1000003u + uint32_t(pair) + 1u);
  return int(rng() % CHESS960_POSITIONS);
}

void play_move(GameRecord& game, Move move) {
  // The text must be written before makeMove, while the move is still to be played in the
  // position.
  game.moves.push_back(moveToUci(game.pos, move));
  makeMove(game.pos, move);
  game.keys.push_back(game.pos.key);
}

void play_opening(GameRecord& game, int line) {
  for (const char* text : OPENING_LINES[line]) {
    const Move move = findLegalMove(game.pos, text);
    if (move == NULL_MOVE) return;
    play_move(game, move);
  }
}

std::string position_command(const GameRecord& game) {
  // The word "moves" stays even when none were played, so start_pondering can append a move
  // directly.
  std::string command = game.startFen.empty() ? "position startpos moves"
                                              : "position fen " + game.startFen + " moves";
  for (const std::string& move : game.moves) command += ' ' + move;
  return command;
}

void write_pgn_tag(std::ostream& pgn, const char* name, const std::string& value) {
  pgn << '[' << name << " \"" << value << "\"]\n";
}

void write_pgn_start_and_moves(std::ostream& pgn, const GameRecord& game) {
  if (!game.startFen.empty()) {
    write_pgn_tag(pgn, "Variant", "Chess960");
    write_pgn_tag(pgn, "SetUp", "1");
    write_pgn_tag(pgn, "FEN", game.startFen);
  }
  pgn << '\n';
  for (size_t i = 0; i < game.moves.size(); ++i) pgn << (i ? " " : "") << game.moves[i];
  pgn << "\n\n" << std::flush;
}

const char* rule_end_text(RuleEnd end) {
  switch (end) {
    case RuleEnd::Checkmate: return "checkmate";
    case RuleEnd::Stalemate: return "stalemate";
    case RuleEnd::FiftyMoves: return "fifty-move rule";
    case RuleEnd::Threefold: return "threefold repetition";
    case RuleEnd::None: break;
  }
  return "";
}

RuleEnd rule_end(const GameRecord& game) {
  if (!hasLegalMove(game.pos)) return inCheck(game.pos) ? RuleEnd::Checkmate : RuleEnd::Stalemate;
  if (game.pos.halfmoveClock >= 100) return RuleEnd::FiftyMoves;
  // The current key is itself the last entry and counts as one of the three. If both sides move a
  // knight out and back twice from the standard start, entries 0, 4 and 8 are equal.
  if (std::count(game.keys.begin(), game.keys.end(), game.pos.key) >= 3) return RuleEnd::Threefold;
  return RuleEnd::None;
}

bool insufficient_material(const Position& pos) {
  if (pos.pieces[PAWN] | pos.pieces[ROOK] | pos.pieces[QUEEN]) return false;
  const Bitboard minors = pos.pieces[KNIGHT] | pos.pieces[BISHOP];
  if (popCount(minors) <= 1) return true;
  const Bitboard bishops = pos.pieces[BISHOP];
  // Both sides' bishops are taken together; two knights, or a knight and a bishop, give false.
  return pos.pieces[KNIGHT] == 0 &&
         ((bishops & DARK_SQUARES) == 0 || (bishops & ~DARK_SQUARES) == 0);
}

MoveCheck check_move(const Position& pos, const std::string& text, Move& legal) {
  Move parsed;
  if (!parseUciMove(text, parsed)) return MoveCheck::NoMove;
  // NoMove leaves `legal` as it was, while Illegal sets it to NULL_MOVE.
  legal = findLegalMove(pos, text);
  return legal == NULL_MOVE ? MoveCheck::Illegal : MoveCheck::Legal;
}

}  // namespace talvek::match

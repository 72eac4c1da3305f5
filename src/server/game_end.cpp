/*
 * Turns the state of a game, or an event the caller has noticed, into a reason, a result and a
 * sentence for the player. One function judges the position by the rules, while time, resignation
 * and engine failure are reported from outside. The arithmetic relies on the two colours being 0
 * and 1, so that `1 - color` is the opponent.
 */
#include "server/game_end.h"

namespace talvek::server {

using namespace core;
using namespace match;

namespace {

const char* colorName(int color) { return color == WHITE ? "White" : "Black"; }

std::string winFor(int color) { return color == WHITE ? "1-0" : "0-1"; }

}  // namespace

const char* endReasonName(EndReason reason) {
  switch (reason) {
    case EndReason::None:
      return "none";
    case EndReason::Checkmate:
      return "checkmate";
    case EndReason::Stalemate:
      return "stalemate";
    case EndReason::Threefold:
      return "threefold";
    case EndReason::Fifty:
      return "fifty";
    case EndReason::Insufficient:
      return "insufficient";
    case EndReason::Time:
      return "time";
    case EndReason::Resignation:
      return "resignation";
    case EndReason::Engine:
      return "engine";
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return "none";
}

GameEnd ruleEnd(const GameRecord& game) {
  // The side to move is the one that is mated or stalemated, so in a checkmate the winner is `1 -
  // mover`. Material is looked at only when rule_end finds nothing, so a mate or a repetition
  // keeps its own reason.
  const int mover = game.pos.sideToMove;
  switch (rule_end(game)) {
    case RuleEnd::Checkmate:
      return {EndReason::Checkmate, winFor(1 - mover),
              std::string("Checkmate: ") + colorName(1 - mover) + " wins"};
    case RuleEnd::Stalemate:
      return {EndReason::Stalemate, "1/2-1/2",
              std::string("Stalemate: ") + colorName(mover) + " has no move, draw"};
    case RuleEnd::FiftyMoves:
      return {EndReason::Fifty, "1/2-1/2", "Draw by the fifty-move rule"};
    case RuleEnd::Threefold:
      return {EndReason::Threefold, "1/2-1/2", "Draw by threefold repetition"};
    case RuleEnd::None:
      break;
  }
  if (insufficient_material(game.pos))
    return {EndReason::Insufficient, "1/2-1/2", "Draw: neither side can checkmate"};
  return {};
}

bool hasMatingMaterial(const Position& pos, int color) {
  const Bitboard own = pos.colors[color];
  if (own & (pos.pieces[PAWN] | pos.pieces[ROOK] | pos.pieces[QUEEN])) return true;
  // The minors are counted together: two knights are enough, a lone bishop is not. The other
  // side's pieces play no part.
  return popCount(own & (pos.pieces[KNIGHT] | pos.pieces[BISHOP])) >= 2;
}

GameEnd timeForfeit(const Position& pos, int loser) {
  const int winner = 1 - loser;
  // If White runs out of time against a king and one knight, the result is a draw, but the reason
  // is still Time.
  if (!hasMatingMaterial(pos, winner))
    return {EndReason::Time, "1/2-1/2",
            std::string(colorName(loser)) + " ran out of time, but " + colorName(winner) +
                " cannot checkmate: draw"};
  return {EndReason::Time, winFor(winner),
          std::string(colorName(loser)) + " ran out of time: " + colorName(winner) + " wins"};
}

GameEnd resignation(int loser) {
  return {EndReason::Resignation, winFor(1 - loser),
          std::string(colorName(loser)) + " resigns: " + colorName(1 - loser) + " wins"};
}

GameEnd engineFailure(const std::string& why) {
  // The empty result marks a game that nobody won or drew; stateJson sends it as null.
  return {EndReason::Engine, "", "The engine stopped (" + why + "): the game is over"};
}

}  // namespace talvek::server

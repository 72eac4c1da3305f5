// Recorded games replayed move by move with a sanity check after every ply, and what their
// positions must show.
#include <algorithm>
#include <sstream>

#include "bots/elo_profile.h"
#include "bots/styles.h"
#include "core/movegen.h"
#include "eval/evaluate.h"
#include "eval/weights.h"
#include "selftest/groups.h"

namespace talvek::selftest {

using namespace bots;
using namespace core;
using namespace eval;

namespace {

// A game against another engine; White's 16.g3 (ply 31) weakens its own king.
const char* const GAME_A =
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5c6 d7c6 h2h3 c8e6 e1g1 d8d6 b2b3 e8c8 c1b2 f7f6 d1e2 c6c5 "
    "a2a4 g8e7 b1a3 e7g6 a3c4 d6d7 e2e3 d7e8 d2d3 g6f4 h3h4 e8h5 g2g3 e6h3 g1h2 h3f1 a1f1 f4e6 "
    "e3e2 g7g5 e2d1 h8g8 c4e3 f8d6 c2c3 d6f8 g3g4 h5f7 h4g5 h7h5 g5f6 f7f6 e3d5 d8d5 e4d5 h5g4 "
    "f3g5 g8h8 h2g2 e6f4 g2g3 f4e2 g3g2 e2f4 g2g3 f4e2 g3g2";
// Index into Replay::positions, where entry 0 is the start position and entry n stands after n
// plies. 16.g3 is ply 31, so entry 30 is the position just before it and entry 31 the one just
// after.
constexpr int GAME_A_G3_PLY = 30;
const char* const GAME_B =
    "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6 d2d4 e5d4 e1g1 d4c3 b1c3 d7d6 c1g5 e8g8 c3d5 c8g4 "
    "g5f6 g7f6 d1d3 g8h8 a1e1 c6e5 f3e5 f6e5 d5c3 d8h4 c3d1 f7f5 d1e3 f5f4 e3f5 h4g5 b2b4 c5b4 "
    "e1b1 a7a5 a2a3 f8f5 h2h4 g5g6 a3b4 f5h5 b4a5 h5h4 f2f3 g4h3 d3d2 h3c8 a5a6 b7b6 d2d5 a8a7 "
    "f1c1 g6g7 d5c6 c8d7 c6d5 d7c8 d5c6 c8d7 c6d5";
const char* const GAME_C =
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 f8d6 e1g1 b7b5 a4b3 g8f6 d2d4 d8e7 d4e5 d6e5 f3e5 c6e5 "
    "b1c3 c8b7 c1g5 e8g8 g1h1 b5b4 c3e2 b7e4 e2g3 d7d5 f2f3 e4g6 f3f4 e5d7 f4f5 c7c6 d1d2 f8e8 "
    "a2a3 b4a3 a1a3 f6e4 g3e4 e7e4 f5g6 e4g6 g5e3 d7f6 b3a4 f6e4 d2d4 e8d8 d4b6 d8d6 b6c7 a8f8 "
    "e3d4 g6g4 f1g1 g4e2 h2h3 d6g6 a3d3 a6a5 h1h2 h7h6 c7a5 f8c8 a5a6 c8f8 a6a7 f8e8 a7b7 e8e6 "
    "b2b4 g6g5 b7b8 g8h7 b8f4 e6g6 f4f3 e4g3 d4e3 g5f5 f3e2 g3e2 g1e1 e2f4 d3d2 g6e6 d2f2 f5f6 "
    "e3d4 e6e1 d4f6 e1e4 f6c3 c6c5 a4d7 e4c4 b4b5 c4c3 f2f4 h7g8 b5b6 c3c2 f4b4 c5b4 b6b7 c2f2 "
    "b7b8q g8h7 b8b4 f2f6 b4e7 h6h5 d7b5 d5d4 b5d3 h7h6 h3h4 f6f5 d3f5 g7g6 e7f8 h6h7 f8f7 h7h8 "
    "f5g6 d4d3 f7f8";
const char* const GAME_D =
    "e2e4 e7e5 g1f3 b8c6 f1b5 g8f6 e1g1 f6e4 d2d4 e4d6 b5c6 d7c6 d4e5 d6f5 d1e2 f5d4 f3d4 d8d4 "
    "h2h3 c8f5 f1d1 d4e4 c1e3 e4e5 g2g4 f5d7 b1c3 h7h5 f2f4 e5e7 g4g5 e8c8 e2f3 e7e6 d1d3 e6h3 "
    "f3h3 d7h3 d3d8 c8d8 e3d4 h3f5 a1d1 d8c8 d1e1 c6c5 d4e5 f5c2 c3d5 c7c6 d5e3 c2d3 g1g2 h5h4 "
    "g2h3 b7b5 b2b3 c5c4 b3c4 b5c4 e1c1 f8a3 c1c4 d3c4 e3c4 a3f8 e5c3 c8d7 c4e5 d7e6 e5c6 e6f5 "
    "c3e5 f8c5 e5g7 h8c8 c6d4 f5f4 h3h4 c5d4 g7d4 c8c2 h4h3 c2a2 d4g7 f4g5 g7e5 a7a5 h3g3 g5f5 "
    "e5d4 a5a4 g3f3 a2d2 f3e3 d2d4 e3d4 a4a3 d4c3 f5e5 c3b3 f7f5 b3a3 f5f4 a3b3 f4f3 b3c4 f3f2 "
    "c4d3 f2f1q d3c3 e5e4 c3b2 e4d3 b2b3 f1b1 b3a3 d3c4 a3a4 b1a2";

// Every position of a replayed game, the start position first.
struct Replay {
  // Holds one more entry than the plies played, because replayGame stores the start position
  // before it reads a move. last() and plies() rely on the list never being empty.
  std::vector<Position> positions;
  // An illegal move ends the replay, so the positions then cover only the moves before it.
  bool legal = true;
  // A failed sanity check clears this for good, but the replay goes on to the last move.
  bool sane = true;
  int plies() const { return int(positions.size()) - 1; }
  const Position& last() const { return positions.back(); }
};

// Works on one running position and stores a copy after each move. Callers must look at legal and
// at the ply count together: a game cut short still returns a usable list, only a shorter one.
Replay replayGame(const char* moves) {
  Replay game;
  Position pos;
  std::string error;
  parseFen(pos, START_FEN, error);
  game.positions.push_back(pos);
  std::istringstream words(moves);
  for (std::string text; words >> text;) {
    // The text is matched against the legal moves of the current position, so castling, en passant
    // and promotion get their proper move kind from the board and not from the text.
    const Move move = findLegalMove(pos, text);
    if (move == NULL_MOVE) {
      game.legal = false;
      break;
    }
    makeMove(pos, move);
    if (!isSane(pos, error)) game.sane = false;
    game.positions.push_back(pos);
  }
  return game;
}

// Compares Zobrist keys, not boards. A position taken from the game itself is counted too, so the
// result is at least 1 for it.
int occurrences(const Replay& game, const Position& pos) {
  return int(std::count_if(game.positions.begin(), game.positions.end(),
                           [&](const Position& p) { return p.key == pos.key; }));
}

// The king-safety group from White's view.
int whiteKingSafety(const Position& pos) {
  // The group value is from the side to move's view. It is negated when Black is to move, so that
  // values from two successive plies can be compared.
  const int value = evaluate(pos).groups[GROUP_KING_SAFETY];
  return pos.sideToMove == WHITE ? value : -value;
}

// The strongest attacking bot keeps the material and king-safety knowledge at full value.
bool competitiveAttackKeepsKnowledge() {
  // Style and strength are applied to the shared evaluation parameters, so the test has to undo
  // them before it returns.
  applyStyle("fire");
  applyElo(ELO_MAX);
  const int32_t* scale = evalParams().KnowledgeScale;
  // The scales are read into a local before the two restoring calls below, since the pointer
  // refers to the live parameters and would show the restored values afterwards.
  const bool full = scale[GW_MATERIAL] == 100 && scale[GW_KING_SAFETY] == 100;
  fullStrength();
  reset_weights();
  return full;
}

// Requires check as well as the absence of legal moves, which keeps a stalemate from passing. The
// exact ply count rejects a game that was cut short.
bool endsInMate(const Replay& game, int plies) {
  return game.legal && game.sane && game.plies() == plies && inCheck(game.last()) &&
         !hasLegalMove(game.last());
}

}  // namespace

void selftestRecordedGames(SelfTestReport& report) {
  const Replay a = replayGame(GAME_A);
  report.check(a.legal && a.sane && a.plies() == 65,
               describe("all ", a.plies(), " plies of the engine game replay with a consistent "
                        "board and en-passant state"));
  // Entry 31 is read below, so at least 31 plies must have been replayed. A shorter game skips
  // this check and has already failed the one above.
  if (a.plies() > GAME_A_G3_PLY) {
    // White is to move here and Black in the next position, so only the second value has its sign
    // turned by whiteKingSafety.
    const int before = whiteKingSafety(a.positions[GAME_A_G3_PLY]);
    const int after = whiteKingSafety(a.positions[GAME_A_G3_PLY + 1]);
    report.check(after < before, describe("16.g3 lowers White's king safety (", before, " -> ",
                                          after, ")"));
  }
  report.check(competitiveAttackKeepsKnowledge(),
               "competitive attack profile retains full material and king safety knowledge");

  const Replay b = replayGame(GAME_B);
  report.check(b.legal && b.sane && b.plies() == 63,
               "all 63 plies of the second user game replay legally");
  // The queen and bishop shuffle at the end brings back the position after ply 59 at ply 63. That
  // makes two occurrences, the last position included; counting three would mean the key ignores
  // some difference between positions.
  report.check(occurrences(b, b.last()) == 2,
               "second PGN final position has two occurrences, not three");
  // Refers into b.positions, so b must stay alive and unchanged while end and the lambda are in
  // use.
  const Position& end = b.last();
  auto count = [&](int color, int type) { return popCount(end.piecesOf(color, type)); };
  report.check(count(WHITE, ROOK) == 2 && count(BLACK, ROOK) == 2 &&
                   count(BLACK, PAWN) - count(WHITE, PAWN) == 2,
               "second PGN retains both rook pairs; White is down two pawns");

  // White makes the last move of an odd number of plies, so Black is the side mated here; in the
  // 120-ply game below it is White.
  report.check(endsInMate(replayGame(GAME_C), 129),
               "first lost game (129 plies) replays legally and ends in checkmate");
  report.check(endsInMate(replayGame(GAME_D), 120),
               "second lost game (120 plies) replays legally and ends in checkmate");
}

}  // namespace talvek::selftest

// Self-tests of the rules core: perft, a random game, move texts and replays, exchange
// values, between sets and the tactical generator.
#include <algorithm>
#include <random>

#include "core/attacks.h"
#include "core/movegen.h"
#include "eval/see.h"
#include "selftest/groups.h"

namespace talvek::selftest {

using namespace core;
using namespace eval;

namespace {

// A fixed seed makes a failure repeatable with the same standard library. The distribution used to
// pick moves is not specified bit for bit, so another library may play a different game.
constexpr uint32_t RANDOM_GAME_SEED = 20260101;
constexpr int RANDOM_GAME_PLIES = 200;
// The game must last longer than this, so that an early mate or stalemate cannot pass as a
// thorough test.
constexpr int RANDOM_GAME_MIN_PLIES = 50;

// Replays UCI moves from the start position; false at the first one that is not legal.
bool replay(const std::vector<const char*>& moves, Position& pos) {
  std::string error;
  parseFen(pos, START_FEN, error);
  // On an illegal move pos is left at the last position reached, so callers look at the board only
  // after a true result.
  for (const char* text : moves) {
    const Move move = findLegalMove(pos, text);
    if (move == NULL_MOVE) return false;
    makeMove(pos, move);
  }
  return true;
}

int pieceOn(const Position& pos, const char* square) { return pos.board[parseSquare(square)]; }

// Tests the encoding without a board: 64 * 63 square pairs, each with one normal code and four
// promotion codes, make 20160 moves. Castling and en passant are left out because their UCI text
// looks like a plain move and cannot carry the kind.
bool moveCodesRoundTrip() {
  for (Square from = 0; from < 64; ++from)
    for (Square to = 0; to < 64; ++to) {
      // A move must leave its square, so equal squares are no valid code to test.
      if (from == to) continue;
      for (int kind : {NORMAL, PROMOTION})
        for (int promo = 0; promo < (kind == PROMOTION ? 4 : 1); ++promo) {
          const Move move = makeMoveCode(from, to, kind, promo);
          Move parsed = NULL_MOVE;
          if (!parseUciMove(moveToUci(move), parsed) || parsed != move) return false;
        }
    }
  return true;
}

// One capture or promotion with its expected exchange value, on a scale where a pawn is 100.
struct ExchangeCase {
  const char* description;
  const char* fen;
  const char* move;
  int value;
  bool atLeast;  // the value is a lower bound, not the exact result
};

// The value is the net result for the moving side after best recaptures. A defended pawn gives 100
// - 100 = 0. In the pin case the bishop on b2 holds the f6 knight and the rook on h1 guards h7, so
// the pawn is won for 100. The promotion gains a queen for a pawn and then loses the queen,
// leaving -100.
const ExchangeCase EXCHANGE_CASES[] = {
    {"SEE: a free pawn is worth a pawn", "3k4/8/8/3p4/4P3/8/8/3K4 w - - 0 1", "e4d5", 100, false},
    {"SEE: a defended pawn is an even trade", "3k4/8/2p5/3p4/4P3/8/8/3K4 w - - 0 1", "e4d5", 0,
     false},
    {"SEE: a hanging queen is captured", "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", 800, true},
    {"SEE excludes a pinned knight and an illegal king recapture on h7",
     "7k/7p/5n2/7Q/8/8/1B6/6KR w - - 0 1", "h5h7", 100, false},
    {"SEE values an unrecaptured en passant pawn correctly", "7k/8/8/3pP3/8/8/8/K7 w - d6 0 1",
     "e5d6", 100, false},
    {"SEE accounts for promotion followed by rook recapture", "k4r2/6P1/8/8/8/8/8/K7 w - - 0 1",
     "g7g8q", -100, false},
};

// Tactical generation equals the captures and promotions of the full list, and the fast
// legal-move witness agrees with the legal list.
bool generationAgrees(const Position& pos) {
  // Checks two shortcuts against their slower counterparts, using three separate lists so that no
  // call can reuse another's result.
  MoveList all, tactical, legal;
  generateMoves(pos, all, false);
  generateMoves(pos, tactical, true);
  std::vector<Move> expected;
  for (int i = 0; i < all.count; ++i)
    if (isCapture(pos, all.moves[i]) || moveKind(all.moves[i]) == PROMOTION)
      expected.push_back(all.moves[i]);
  std::vector<Move> produced(tactical.moves, tactical.moves + tactical.count);
  // The two generation modes may emit moves in a different order. Sorting removes that, while a
  // missing, extra or duplicated move still makes the lists differ.
  std::sort(expected.begin(), expected.end());
  std::sort(produced.begin(), produced.end());
  return expected == produced && hasLegalMove(pos) == (legalMoves(pos, legal) > 0);
}

// The position and every position up to `depth` plies below it.
int checkTree(const Position& pos, int depth, bool& agrees) {
  int visited = 1;
  if (!generationAgrees(pos)) agrees = false;
  if (depth == 0) return visited;
  MoveList legal;
  legalMoves(pos, legal);
  for (int i = 0; i < legal.count; ++i) {
    // Each move is made on a fresh copy, so nothing has to be undone and pos stays valid for the
    // next move.
    Position child = pos;
    makeMove(child, legal.moves[i]);
    visited += checkTree(child, depth - 1, agrees);
  }
  return visited;
}

}  // namespace

void selftestPerft(SelfTestReport& report) {
  for (const PerftCase& c : PERFT_CASES) {
    Position pos;
    std::string error;
    if (!parseFen(pos, c.fen, error)) {
      report.check(false, describe(c.name, ": bad fen (", error, ")"));
      // One unreadable position counts as a failure but does not keep the remaining ones from
      // being tested.
      continue;
    }
    // Depth starts at 1 while the list starts at 0, hence the index d - 1 below.
    for (size_t d = 1; d <= c.counts.size(); ++d) {
      const uint64_t count = perft(pos, int(d));
      const uint64_t expected = c.counts[d - 1];
      std::string text = describe("perft ", c.name, " d", d, " = ", count);
      if (count != expected) text += describe(" (expected ", expected, ")");
      report.check(count == expected, text);
    }
  }
}

void selftestRandomGame(SelfTestReport& report) {
  std::mt19937 generator(RANDOM_GAME_SEED);
  Position pos;
  std::string error;
  parseFen(pos, START_FEN, error);
  int plies = 0;
  bool sane = true;
  for (; plies < RANDOM_GAME_PLIES; ++plies) {
    MoveList legal;
    // Mate or stalemate ends the game early. This test also has to come before the distribution is
    // built, since an empty list would give it the invalid range 0 to -1.
    if (legalMoves(pos, legal) == 0) break;
    std::uniform_int_distribution<int> pick(0, legal.count - 1);
    makeMove(pos, legal.moves[pick(generator)]);
    if (!isSane(pos, error)) {
      report.detail("sanity: " + error);
      sane = false;
      // break skips the loop's own increment, so the move that was just played is counted here.
      ++plies;
      break;
    }
  }
  report.check(sane && plies > RANDOM_GAME_MIN_PLIES,
               describe("board sanity + Zobrist key over ", plies, " plies"));
}

void selftestMoves(SelfTestReport& report) {
  report.check(moveCodesRoundTrip(), "move encoding round trip (all squares and promotions)");

  Position pos;
  // The replay has to be the first operand: it fills pos, and the square tests to its right run
  // only if it succeeded. Castling is written as the king's move alone, so the rook on f1 shows
  // that makeMove moved both pieces.
  const bool castled =
      replay({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1"}, pos) &&
      pieceOn(pos, "g1") == pieceCode(WHITE, KING) && pieceOn(pos, "f1") == pieceCode(WHITE, ROOK) &&
      pieceOn(pos, "e1") == NO_PIECE && pieceOn(pos, "h1") == NO_PIECE;
  report.check(castled, "move list replay: e1g1 castles (king g1, rook f1)");

  // The captured pawn stands on d5 and not on the target square d6, so both squares are tested.
  const bool enPassant = replay({"e2e4", "a7a5", "e4e5", "d7d5", "e5d6"}, pos) &&
                         pieceOn(pos, "d5") == NO_PIECE &&
                         pieceOn(pos, "d6") == pieceCode(WHITE, PAWN);
  report.check(enPassant, "move list replay: e5d6 takes en passant (d5 empty)");
}

void selftestExchange(SelfTestReport& report) {
  for (const ExchangeCase& c : EXCHANGE_CASES) {
    Position pos;
    if (!selftestPosition(report, c.fen, pos)) continue;
    const Move move = findLegalMove(pos, c.move);
    // An illegal move fails without being evaluated. The lower-bound case goes through seeAtLeast,
    // so the table exercises both exchange functions.
    const bool passed = move != NULL_MOVE && (c.atLeast ? seeAtLeast(pos, move, c.value)
                                                        : seeValue(pos, move) == c.value);
    // Shows the actual value ahead of the result line, also for a failed lower bound.
    if (!passed && move != NULL_MOVE) report.detail(describe(c.move, ": see ", seeValue(pos, move)));
    report.check(passed, c.description);
  }
}

void selftestGeometry(SelfTestReport& report) {
  bool exact = true;
  // Runs over all 4096 ordered pairs, equal squares included, so both argument orders are covered.
  for (Square a = 0; a < 64; ++a)
    for (Square b = 0; b < 64; ++b) {
      const Bitboard squares = between(a, b);
      if (squares & (bit(a) | bit(b))) exact = false;
      // Aligned squares: the line holds the endpoints and everything between them.
      if (a != b && line(a, b) && (squares & ~line(a, b))) exact = false;
    }
  // a1-h8 holds the six squares b2..g7; neighbours and unaligned squares hold none.
  const Square a1 = parseSquare("a1");
  // Fixed examples are needed as well, because a between that always returned an empty set would
  // pass the loop above.
  if (popCount(between(a1, parseSquare("h8"))) != 6 || between(a1, parseSquare("b2")) ||
      between(a1, parseSquare("b3")))
    exact = false;
  report.check(exact, "between squares exclude both endpoints");
}

// Walks two plies below every perft position, which reaches castling, en passant and promotion
// without hand-written cases.
void selftestGeneration(SelfTestReport& report) {
  bool agrees = true;
  int positions = 0;
  for (const PerftCase& c : PERFT_CASES) {
    Position pos;
    if (selftestPosition(report, c.fen, pos)) positions += checkTree(pos, 2, agrees);
  }
  if (!agrees) report.detail(describe("disagreement within ", positions, " positions"));
  // Requiring at least one position keeps the check from passing when no FEN could be parsed.
  report.check(agrees && positions > 0,
               "direct tactical generator and fast legal witness match complete generation");
}

}  // namespace talvek::selftest

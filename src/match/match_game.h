#pragma once
// The games of one match level against the opponent engine: openings with an optional seeded
// extension, the ply loop with its failure rules, adjudication, and the PGN log.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "match/game_record.h"
#include "match/match_config.h"
#include "match/opponent_engine.h"

namespace talvek::match {

// The move this engine chose, with the score and depth shown in the log.
struct OurMove {
  core::Move move = core::NULL_MOVE;  // NULL_MOVE when no move was found
  int score = 0;
  int depth = 0;
};
using OurMover = std::function<OurMove(const core::Position&, const std::vector<uint64_t>& keys)>;

// One search of `ms` milliseconds, its info output discarded.
OurMove search_our_move(const core::Position& pos, const std::vector<uint64_t>& keys, int ms);

struct LevelResult {
  int wins = 0, draws = 0, losses = 0;
  double score = 0;
};

struct MatchTotals {
  int wins = 0, draws = 0, losses = 0, games = 0;
  int64_t startNs = 0;  // monotonic clock at the match start
};

// Everything the games of a match share.
struct MatchSession {
  const MatchConfig& config;
  OpponentEngine& opponent;
  std::ostream& out;
  std::ostream* pgn;  // null when the log file could not be opened
  OurMover ourMove;
  uint32_t seed;      // TALVEK_MATCH_SEED, 0 = openings are not extended
  MatchTotals totals;
};

struct GameOutcome {
  int result;  // +1 we won, 0 draw, -1 we lost
  std::string termination;
};

// TALVEK_MATCH_SEED as a decimal integer, read once per process; 0 when unset or no number.
uint32_t match_seed_from_environment();
// The start of both games of pair `pair`: its opening line, then, when the seed is not 0,
// four seeded random moves that keep the material balanced within 60.
GameRecord game_start(int pair, uint32_t seed);
// Middlegame material of `us` minus the other side's, kings not counted.
int material_balance(const core::Position& pos, int us);
// The verdict after the ply limit, from the material balance.
GameOutcome adjudicate(int balance);
// True when even winning every remaining game cannot reach 50 %.
bool level_hopeless(int wins, int draws, int gamesPlayed, int gamesPerLevel);

// "<dir>/match-<bot>-<startElo>-<maxElo>-<ms>ms.pgn", the bot id's '\', '/' and ':' made '_'.
std::string pgn_path(const MatchConfig& config);
void write_pgn_header(std::ostream& pgn, const MatchConfig& config);

// Sets the opponent's Elo, plays the level's games and adds them to the match totals.
LevelResult play_level(MatchSession& match, int opponentElo, int opponentMs);

}  // namespace talvek::match

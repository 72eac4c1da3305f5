/*
 * Plays the games of one ladder level and turns each into a result seen from our side. A level
 * sets the opponent's strength, then for each game builds a start position, alternates our search
 * with the opponent's UCI replies, and logs the outcome. Both sides' moves pass as UCI text
 * through the same legality check before they reach the game record, and a side that fails to
 * deliver a legal move loses. Results are added to the totals in the shared MatchSession, whose
 * seed also fixes the start positions.
 */
#include "match/match_game.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>

#include "core/clock.h"
#include "core/movegen.h"
#include "eval/weights.h"
#include "search/ordering.h"
#include "search/threads.h"

namespace talvek::match {

using namespace core;
using namespace eval;
using namespace search;

namespace {

constexpr int EXTENSION_PLIES = 4;
constexpr int EXTENSION_ATTEMPTS = 50;
constexpr int EXTENSION_MAX_IMBALANCE = 60;
constexpr int ADJUDICATION_MARGIN = 150;
constexpr size_t SHOWN_COMMAND_TAIL = 40;

std::string elapsed_text(int64_t startNs) {
  const int64_t seconds = (nowNanoseconds() - startNs) / 1000000000;
  char text[32];
  // Minutes are not split into hours: 3725 seconds show as "62:05".
  std::snprintf(text, sizeof text, "%02d:%02d", int(seconds / 60), int(seconds % 60));
  return text;
}

std::string shown_command(const std::string& command) {
  if (command.size() <= SHOWN_COMMAND_TAIL) return command;
  // The tail is kept because the newest moves stand at the end of a UCI position command.
  return "..." + command.substr(command.size() - SHOWN_COMMAND_TAIL);
}

std::optional<GameOutcome> outcome_by_rules(const GameRecord& game, int us) {
  const RuleEnd end = rule_end(game);
  if (end == RuleEnd::None) return std::nullopt;
  if (end != RuleEnd::Checkmate) return GameOutcome{0, rule_end_text(end)};
  // The side to move is the one that has been mated.
  if (game.pos.sideToMove == us) return GameOutcome{-1, "checkmate against us"};
  return GameOutcome{+1, "checkmate for us"};
}

// The opponent's "bestmove" line, or nothing when it does not come in time.
std::optional<std::string> opponent_reply(OpponentEngine& opponent, const std::string& command,
                                          int opponentMs) {
  opponent.send(command);
  opponent.send("go movetime " + std::to_string(opponentMs));
  // The grace period is added to the move time, so the opponent forfeits only after overrunning
  // both. The clock starts once "go" has been sent.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(opponentMs + opponent.timeouts().moveGraceMs);
  std::string line;
  // Other output, such as "info" lines, is read and dropped until "bestmove" or the deadline.
  while (std::chrono::steady_clock::now() < deadline)
    if (opponent.read_line(line) && line.starts_with("bestmove")) return line;
  return std::nullopt;
}

// One ply: the mover's text, or the outcome when the move never arrived.
std::optional<GameOutcome> next_move_text(MatchSession& match, const GameRecord& game,
                                          bool ourTurn, int opponentMs, std::string& text) {
  std::ostream& out = match.out;
  if (ourTurn) {
    const OurMove mine = match.ourMove(game.pos, game.keys);
    // Without a move `text` stays empty, and the verdict is left to check_move in play_game.
    if (mine.move != NULL_MOVE) text = moveToUci(game.pos, mine.move);
    out << moveToUci(game.pos, mine.move) << " (score " << mine.score << ", depth " << mine.depth
        << ")" << std::flush;
    return std::nullopt;
  }
  const std::string command = position_command(game);
  const std::optional<std::string> reply = opponent_reply(match.opponent, command, opponentMs);
  if (!reply) {
    out << "TIMEOUT" << std::endl;
    return GameOutcome{+1, "opponent timeout"};
  }
  out << "(" << shown_command(command) << ") -> " << *reply << std::flush;
  std::istringstream words(*reply);
  std::string keyword;
  // The move is the second word, so a trailing "ponder" move is ignored; a bare "bestmove" leaves
  // `text` empty and loses the game for the opponent.
  words >> keyword >> text;
  if (text.empty()) {
    out << "  -> unparsable" << std::endl;
    return GameOutcome{+1, "opponent sent no move"};
  }
  return std::nullopt;
}

// Each pass checks the rules first, then asks the mover for text, validates it and plays it, so
// nobody is asked to move in a finished game. The limit counts plies from the given start, not
// from the first opening move. Results are from our side, whatever our colour.
GameOutcome play_game(MatchSession& match, GameRecord& game, int us, int opponentMs) {
  std::ostream& out = match.out;
  for (int plies = 0; plies < match.config.maxPlies; ++plies) {
    if (auto ended = outcome_by_rules(game, us)) return *ended;
    const bool ourTurn = game.pos.sideToMove == us;
    out << "      ply " << plies + 1 << "  " << (game.pos.sideToMove == WHITE ? "white" : "black")
        << "  " << (ourTurn ? "us " : "sf ") << std::flush;
    std::string text;
    if (auto failed = next_move_text(match, game, ourTurn, opponentMs, text)) return *failed;
    Move legal = NULL_MOVE;
    switch (check_move(game.pos, text, legal)) {
      case MoveCheck::NoMove:
        out << "  -> no move" << std::endl;
        // The side that owed the move loses, hence the sign by whose turn it is.
        return {ourTurn ? -1 : +1, "no move available"};
      case MoveCheck::Illegal:
        out << "  -> ILLEGAL" << std::endl;
        if (ourTurn) return {-1, "we played an illegal move"};
        return {+1, "opponent played an illegal move"};
      case MoveCheck::Legal:
        out << "  legal" << std::endl;
        play_move(game, legal);
        break;
    }
  }
  // A mate or draw on the last ply still counts as such rather than by material.
  if (auto ended = outcome_by_rules(game, us)) return *ended;
  return adjudicate(material_balance(game.pos, us));
}

void write_pgn_game(MatchSession& match, int elo, int gameIndex, int us,
                    const GameOutcome& outcome, const GameRecord& game) {
  // The caller must have checked that match.pgn is not null.
  std::ostream& pgn = *match.pgn;
  // The outcome is from our side but PGN results are from White's: a win for us as Black (+1)
  // becomes -1, written "0-1".
  const int whiteResult = us == WHITE ? outcome.result : -outcome.result;
  write_pgn_tag(pgn, "Round", std::to_string(elo) + "." + std::to_string(gameIndex + 1));
  write_pgn_tag(pgn, "White", us == WHITE ? match.config.botId : "opponent");
  write_pgn_tag(pgn, "Black", us == BLACK ? match.config.botId : "opponent");
  write_pgn_tag(pgn, "Result", whiteResult > 0 ? "1-0" : whiteResult < 0 ? "0-1" : "1/2-1/2");
  write_pgn_tag(pgn, "Termination", outcome.termination);
  write_pgn_start_and_moves(pgn, game);
}

// "opening <pair + 1>", or "Chess960 start <number>".
std::string start_text(const MatchConfig& config, int pair, uint32_t seed) {
  // Must be given the same pair and seed as the game's start, or the log names a different
  // position.
  if (config.chess960) return "Chess960 start " + std::to_string(chess960_start_number(pair, seed));
  return "opening " + std::to_string(pair + 1);
}

void start_opponent_game(OpponentEngine& opponent) {
  // "isready" goes last because its answer tells that the engine has dealt with the commands
  // before it.
  opponent.send("ucinewgame");
  opponent.send("isready");
  opponent.wait_ready();  // a missing "readyok" does not stop the game
}

}  // namespace

OurMove search_our_move(const Position& pos, const std::vector<uint64_t>& keys, int ms) {
  SearchRequest request;
  request.limits.multiPV = 1;
  request.limits.depth = 64;
  request.limits.movetime = ms;
  request.limits.moveOverhead = 50;
  SearchResult result;
  std::ostream discard(nullptr);  // a stream without a buffer drops every info line
  run_search(result, pos, request, keys, discard);
  return {result.best_move, result.score, result.depth};
}

uint32_t match_seed_from_environment() {
  // The static initializer runs once, so later changes to the environment variable have no effect.
  static const uint32_t seed = [] {
    const char* text = std::getenv("TALVEK_MATCH_SEED");
    // The value is cut to 32 bits: -1 becomes 4294967295, and 4294967296 becomes 0, which means no
    // extension.
    return text ? uint32_t(std::strtoll(text, nullptr, 10)) : 0u;
  }();
  return seed;
}

int material_balance(const Position& pos, int us) {
  return core::materialBalance(pos, us, evalParams().materialMg);
}

GameRecord game_start(int pair, uint32_t seed) {
  GameRecord game = new_game();
  // Pairs beyond the number of opening lines start again from the first line.
  play_opening(game, pair % OPENING_LINE_COUNT);
  if (seed == 0) return game;
  // Both games of a pair get the same seed, so each start is played once with each colour.
  std::mt19937 rng(seed * 1000003u + uint32_t(pair) + 1u);
  // Each attempt restarts from the opening line, while the generator runs on, so a rejected try is
  // followed by different random numbers. The same pair and seed still give the same start on
  // every run. If no attempt passes, the plain opening line is used.
  for (int attempt = 0; attempt < EXTENSION_ATTEMPTS; ++attempt) {
    GameRecord trial = game;
    bool playable = true;
    MoveList list;
    for (int ply = 0; ply < EXTENSION_PLIES && playable; ++ply) {
      list.count = 0;
      playable = legalMoves(trial.pos, list) > 0;
      // The count cannot be 0 here, because `playable` has just required a legal move.
      if (playable) play_move(trial, list.moves[rng() % uint32_t(list.count)]);
    }
    // Starts that are already mate or stalemate are rejected along with unbalanced ones.
    if (playable && hasLegalMove(trial.pos) &&
        std::abs(material_balance(trial.pos, WHITE)) <= EXTENSION_MAX_IMBALANCE)
      return trial;
  }
  return game;
}

GameOutcome adjudicate(int balance) {
  // The bounds are exclusive: a balance of 150 is a draw, 151 a win and -151 a loss.
  if (balance > ADJUDICATION_MARGIN) return {+1, "adjudicated: material up"};
  if (balance < -ADJUDICATION_MARGIN) return {-1, "adjudicated: material down"};
  return {0, "adjudicated: equal"};
}

bool level_hopeless(int wins, int draws, int gamesPlayed, int gamesPerLevel) {
  const int remaining = gamesPerLevel - gamesPlayed;
  // Counts in half points, a win being 2 and 50 % being gamesPerLevel. With 4 games and two
  // losses, 0 + 2 * 2 = 4 still reaches 50 %; after a third loss, 0 + 2 * 1 = 2 < 4 ends the
  // level.
  return draws + 2 * (wins + remaining) < gamesPerLevel;
}

std::string pgn_path(const MatchConfig& config) {
  std::string bot = config.botId;
  // These characters would otherwise act as path separators or a drive mark inside the file name.
  // The log directory is left as given.
  for (char& c : bot)
    if (c == '\\' || c == '/' || c == ':') c = '_';
  return config.logDir + "/match-" + bot + "-" + std::to_string(config.startElo) + "-" +
         std::to_string(config.maxElo) + "-" + std::to_string(config.ourMs) + "ms.pgn";
}

void write_pgn_header(std::ostream& pgn, const MatchConfig& config) {
  write_pgn_tag(pgn, "Event", "Talvek vs opponent");
  write_pgn_tag(pgn, "Site", "local");
  write_pgn_tag(pgn, "Date", "local");
  write_pgn_tag(pgn, "TimeControl", std::to_string(config.ourMs) + " ms/move");
  write_pgn_tag(pgn, "OurBot", config.botId);
  write_pgn_tag(pgn, "Opponent", config.opponentPath);
  pgn << '\n' << std::flush;
}

LevelResult play_level(MatchSession& match, int opponentElo, int opponentMs) {
  const MatchConfig& config = match.config;
  std::ostream& out = match.out;
  OpponentEngine& opponent = match.opponent;
  opponent.send("setoption name UCI_LimitStrength value true");
  // UCI_Elo takes effect only with UCI_LimitStrength on, so both are sent before the first game.
  opponent.send("setoption name UCI_Elo value " + std::to_string(opponentElo));
  opponent.send("isready");
  opponent.wait_ready();  // a missing "readyok" does not stop the level
  out << "\n--- level: opponent Elo " << opponentElo << " with " << opponentMs
      << " ms/move (we play " << config.ourMs << " ms) ---" << std::endl;

  LevelResult level;
  for (int index = 0; index < config.gamesPerLevel; ++index) {
    // Games 0 and 1 share pair 0, games 2 and 3 share pair 1; we have White in the even ones. An
    // odd number of games leaves the last pair half played.
    const int pair = index / 2;
    const int us = index % 2 == 0 ? WHITE : BLACK;
    start_opponent_game(opponent);
    // Clears what our search kept from the previous game, so that games do not influence each
    // other through it.
    clear_search_state();
    GameRecord game = config.chess960 ? new_chess960_game(chess960_start_number(pair, match.seed))
                                      : game_start(pair, match.seed);
    const GameOutcome outcome = play_game(match, game, us, opponentMs);
    (outcome.result > 0 ? level.wins : outcome.result < 0 ? level.losses : level.draws) += 1;

    out << "  game " << index + 1 << "/" << config.gamesPerLevel << "  ["
        << elapsed_text(match.totals.startNs) << "]  we play " << (us == WHITE ? "white" : "black")
        << ", " << start_text(config, pair, match.seed) << " -> "
        << (outcome.result > 0 ? "WIN" : outcome.result < 0 ? "LOSS" : "DRAW") << " ("
        << game.moves.size() << " plies, " << outcome.termination << ")" << std::endl;
    if (match.pgn) write_pgn_game(match, opponentElo, index, us, outcome, game);
    if (level_hopeless(level.wins, level.draws, index + 1, config.gamesPerLevel)) {
      out << "  -> 50 % unreachable, level aborted after " << index + 1 << " games" << std::endl;
      break;
    }
  }
  // Divides by the planned games, so those skipped by an abort score nothing: one draw and two
  // losses out of 4 give 0.5 / 4 = 12.5 %. The max avoids a division by zero when no games are
  // configured.
  level.score = (level.wins + 0.5 * level.draws) / std::max(config.gamesPerLevel, 1);
  char summary[96];
  std::snprintf(summary, sizeof summary, "  >>> level %4d: +%d =%d -%d   score %5.1f %%",
                opponentElo, level.wins, level.draws, level.losses, level.score * 100);
  // No newline is written here; the next level's heading and the final report both begin with one.
  out << summary << std::flush;
  match.totals.wins += level.wins;
  match.totals.draws += level.draws;
  match.totals.losses += level.losses;
  match.totals.games += config.gamesPerLevel;
  return level;
}

}  // namespace talvek::match

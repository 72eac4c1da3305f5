// uci_games: plays games between two UCI engines under a real clock, alternating colours over
// the match openings, and counts results, illegal moves, crashes and time forfeits.
//
// usage: uci_games <engineA> <engineB> [--games N] [--tc seconds+increment] [--max-plies N]
//                  [--option-a name=value]... [--option-b name=value]...

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/attacks.h"
#include "core/movegen.h"
#include "hosted_engine.h"
#include "match/game_record.h"

namespace {

const char* USAGE =
    "usage: uci_games <engineA> <engineB> [--games N] [--tc seconds+increment] [--max-plies N]\n"
    "                 [--option-a name=value]... [--option-b name=value]...\n"
    "  plays N games (default 2) with alternating colours from the match openings at the\n"
    "  clock (default 2+0.05) and prints one line per game and a summary line\n";

struct HostSettings {
  int games = 2;
  int64_t baseMs = 2000;
  int64_t incrementMs = 50;
  int maxPlies = 400;  // the game is drawn at this length
};

struct GameEnd {
  int whiteResult;  // +1, 0, -1 from White's side
  std::string reason;
  HostedEngine* crashed = nullptr;  // the engine that died or hung, to be restarted
};

bool parseClock(const std::string& text, HostSettings& settings) {
  const size_t plus = text.find('+');
  char* end = nullptr;
  const double base = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || base <= 0) return false;
  const double increment = plus == std::string::npos ? 0 : std::strtod(text.c_str() + plus + 1, &end);
  if (increment < 0) return false;
  settings.baseMs = int64_t(base * 1000);
  settings.incrementMs = int64_t(increment * 1000);
  return true;
}

bool parseOption(const std::string& text, HostedEngine& engine) {
  const size_t equals = text.find('=');
  if (equals == 0 || equals == std::string::npos) return false;
  engine.options.emplace_back(text.substr(0, equals), text.substr(equals + 1));
  return true;
}

bool parseArguments(int argc, char** argv, HostSettings& settings, HostedEngine& a,
                    HostedEngine& b) {
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--games" && hasValue) {
      settings.games = std::atoi(argv[++i]);
    } else if (arg == "--tc" && hasValue) {
      if (!parseClock(argv[++i], settings)) return false;
    } else if (arg == "--max-plies" && hasValue) {
      settings.maxPlies = std::atoi(argv[++i]);
    } else if ((arg == "--option-a" || arg == "--option-b") && hasValue) {
      if (!parseOption(argv[++i], arg == "--option-a" ? a : b)) return false;
    } else if (arg.starts_with("--") || positional == 2) {
      return false;
    } else {
      (positional++ == 0 ? a : b).path = arg;
    }
  }
  return positional == 2 && settings.games >= 1 && settings.maxPlies >= 1;
}

// Ends the game against the engine to move because of its own failure, and counts it.
GameEnd fault(HostedEngine& mover, int side, int EngineTally::*counter, const char* what) {
  ++(mover.tally.*counter);
  const bool crashed = counter == &EngineTally::crashes;
  return {side == WHITE ? -1 : +1, std::string(what) + " by " + mover.label,
          crashed ? &mover : nullptr};
}

GameEnd playGame(GameRecord& game, HostedEngine* sides[2], const HostSettings& settings) {
  for (HostedEngine* engine : {sides[0], sides[1]}) {
    engine->process.send("ucinewgame");
    engine->process.send("isready");
    engine->process.wait_ready();
  }
  int64_t clockMs[2] = {settings.baseMs, settings.baseMs};
  for (;;) {
    switch (rule_end(game)) {
      case RuleEnd::Checkmate: return {game.pos.sideToMove == WHITE ? -1 : +1, "checkmate"};
      case RuleEnd::Stalemate: return {0, "stalemate"};
      case RuleEnd::FiftyMoves: return {0, "fifty moves"};
      case RuleEnd::Threefold: return {0, "threefold repetition"};
      case RuleEnd::None: break;
    }
    if (insufficient_material(game.pos)) return {0, "insufficient material"};
    if (int(game.moves.size()) >= settings.maxPlies) return {0, "move cap"};

    const int side = game.pos.sideToMove;
    HostedEngine& mover = *sides[side];
    const TimedReply reply =
        request_move(mover, position_command(game), clockMs, settings.incrementMs, side);
    if (reply.kind == Reply::Died) return fault(mover, side, &EngineTally::crashes, "crash");
    if (reply.kind == Reply::Silent) return fault(mover, side, &EngineTally::crashes, "no bestmove");
    clockMs[side] -= reply.usedMs;
    if (clockMs[side] < 0) return fault(mover, side, &EngineTally::timeForfeits, "time forfeit");
    clockMs[side] += settings.incrementMs;
    Move legal = NULL_MOVE;
    if (check_move(game.pos, reply.move, legal) != MoveCheck::Legal)
      return fault(mover, side, &EngineTally::illegalMoves, "illegal move");
    play_move(game, legal);
  }
}

void countResult(EngineTally& tally, int result) {
  (result > 0 ? tally.wins : result < 0 ? tally.losses : tally.draws) += 1;
}

void printSummary(const HostSettings& settings, int played, const HostedEngine& a,
                  const HostedEngine& b) {
  const EngineTally& t = a.tally;
  const double score = played ? 100.0 * (t.wins + 0.5 * t.draws) / played : 0.0;
  std::printf(
      "summary: %d games  A +%d =%d -%d  score A %.1f %%  illegal moves A %d B %d  crashes A %d "
      "B %d  time forfeits A %d B %d  (tc %lld+%lld ms)\n",
      played, t.wins, t.draws, t.losses, score, t.illegalMoves, b.tally.illegalMoves, t.crashes,
      b.tally.crashes, t.timeForfeits, b.tally.timeForfeits, (long long)settings.baseMs,
      (long long)settings.incrementMs);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  HostSettings settings;
  HostedEngine a, b;
  a.label = "A";
  b.label = "B";
  if (!parseArguments(argc, argv, settings, a, b)) {
    std::cout << USAGE;
    return 1;
  }
  initAttackTables();
  initZobrist();
  if (!launch(a, std::cout) || !launch(b, std::cout)) return 3;

  int played = 0;
  for (int index = 0; index < settings.games; ++index) {
    const bool aWhite = index % 2 == 0;
    HostedEngine* sides[2] = {aWhite ? &a : &b, aWhite ? &b : &a};
    const int opening = (index / 2) % OPENING_LINE_COUNT;
    GameRecord game = new_game();
    play_opening(game, opening);
    const GameEnd end = playGame(game, sides, settings);
    countResult(sides[WHITE]->tally, end.whiteResult);
    countResult(sides[BLACK]->tally, -end.whiteResult);
    ++played;
    std::printf("game %d/%d: %s white, %s black, opening %d: %s (%s, %d plies)\n", index + 1,
                settings.games, sides[WHITE]->label.c_str(), sides[BLACK]->label.c_str(),
                opening + 1,
                end.whiteResult > 0 ? "1-0" : end.whiteResult < 0 ? "0-1" : "1/2-1/2",
                end.reason.c_str(), int(game.moves.size()));
    std::fflush(stdout);
    // A crashed or hung engine gets a fresh process for the next game.
    if (end.crashed && index + 1 < settings.games && !launch(*end.crashed, std::cout)) {
      printSummary(settings, played, a, b);
      return 3;
    }
  }
  for (HostedEngine* engine : {&a, &b}) {
    engine->process.send("quit");
    engine->process.stop();
  }
  printSummary(settings, played, a, b);
  return 0;
}

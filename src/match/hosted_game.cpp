#include "match/hosted_game.h"

#include <cstdlib>
#include <sstream>

#include "match/match_game.h"
#include "search/uci_score.h"

namespace talvek::match {

using namespace core;

namespace {

// Ends the game against the engine to move because of its own failure, and counts it.
HostedGameEnd fault(HostedEngine& mover, int side, int EngineTally::*counter, const char* what) {
  // The caller picks the tally field through the member pointer, so one function serves crashes,
  // time forfeits and illegal moves; comparing that pointer tells whether a restart is wanted.
  ++(mover.tally.*counter);
  const bool crashed = counter == &EngineTally::crashes;
  return {side == WHITE ? -1 : +1, std::string(what) + " by " + mover.label,
          crashed ? &mover : nullptr};
}

// "<ply>:<label>:<estimate>:<range>:<balance>" from the words of a level line ("1500 internal
// 974 estimate 1531 range 540..2523 balance -18 anchor 1600 change 0 witnesses 3 edge -100 target
// 1482 rule follow"), followed by ":<anchor>:<edge>:<target>:<rule>" when the line names them;
// estimate and range "none" before there is an estimate; empty when the words do not read so.
std::string level_entry(size_t ply, const std::string& words) {
  std::istringstream in(words);
  std::string label, key, value, estimate, range = "none", balance, anchor, edge, target, rule;
  in >> label;
  while (in >> key >> value) {
    if (key == "estimate") estimate = value;
    if (key == "range") range = value;
    if (key == "balance") balance = value;
    if (key == "anchor") anchor = value;
    if (key == "edge") edge = value;
    if (key == "target") target = value;
    if (key == "rule") rule = value;
  }
  if (label.empty() || estimate.empty() || balance.empty()) return {};
  std::string entry = std::to_string(ply) + ':' + label + ':' + estimate + ':' + range + ':' + balance;
  if (!anchor.empty() && !edge.empty() && !target.empty() && !rule.empty())
    entry += ':' + anchor + ':' + edge + ':' + target + ':' + rule;
  return entry;
}

int scoreSide(int whiteView, int margin) {
  if (search::isMateScore(whiteView) || std::abs(whiteView) >= margin) return whiteView > 0 ? 1 : -1;
  return 0;
}

// "adjudicated: scores A mate 3, B mate -3", each engine's score from its own side.
std::string scoreReason(HostedEngine* const sides[2], const std::optional<int> own[2]) {
  return "adjudicated: scores " + sides[WHITE]->label + " " + search::uciScore(*own[WHITE]) + ", " +
         sides[BLACK]->label + " " + search::uciScore(*own[BLACK]);
}

HostedGameEnd at_cap(const GameRecord& game, bool adjudicateAtCap) {
  if (!adjudicateAtCap) return {0, "move cap"};
  // The balance is taken for White, so the outcome is already White's result.
  const GameOutcome outcome = adjudicate(material_balance(game.pos, WHITE));
  return {outcome.result, outcome.termination};
}

// The mover's reply to the move just played: at once from its ponder search when that move
// was the one it expected, else after stopping that search, from a search of its own.
TimedReply moverReply(HostedEngine& mover, const GameRecord& game, Move lastMove,
                      const int64_t clockMs[2], int64_t incrementMs, int side) {
  if (mover.ponderingOn != NULL_MOVE) {
    if (mover.ponderingOn == lastMove) {
      ++mover.tally.ponderHits;
      return ponder_hit(mover, clockMs, side);
    }
    ++mover.tally.ponderMisses;
    if (TimedReply dropped = ponder_miss(mover); dropped.kind != Reply::Move) return dropped;
  }
  return request_move(mover, position_command(game), clockMs, incrementMs, side);
}

// The ply loop; an engine may still be pondering when it ends.
HostedGameEnd playPlies(GameRecord& game, HostedEngine* const sides[2],
                        const HostedGameRules& rules) {
  int64_t clockMs[2] = {rules.baseMs, rules.baseMs};
  Move lastMove = NULL_MOVE;
  std::optional<int> ownScore[2];  // each side's engine's latest score, from its own side
  for (;;) {
    const RuleEnd end = rule_end(game);
    if (end == RuleEnd::Checkmate) return {game.pos.sideToMove == WHITE ? -1 : +1, "checkmate"};
    if (end != RuleEnd::None) return {0, rule_end_text(end)};
    if (insufficient_material(game.pos)) return {0, "insufficient material"};
    const std::optional<int> blackAsWhite =
        ownScore[BLACK] ? std::optional<int>(-*ownScore[BLACK]) : std::nullopt;
    if (const int winner = scoreVerdict(ownScore[WHITE], blackAsWhite, rules.scoreMargin))
      return {winner, scoreReason(sides, ownScore)};
    if (int(game.moves.size()) >= rules.maxPlies) return at_cap(game, rules.adjudicateAtCap);

    const int side = game.pos.sideToMove;
    HostedEngine& mover = *sides[side];
    const TimedReply reply = moverReply(mover, game, lastMove, clockMs, rules.incrementMs, side);
    if (reply.kind == Reply::Died) return fault(mover, side, &EngineTally::crashes, "crash");
    if (reply.kind == Reply::Silent) return fault(mover, side, &EngineTally::crashes, "no bestmove");
    clockMs[side] -= reply.usedMs;
    if (clockMs[side] < 0) return fault(mover, side, &EngineTally::timeForfeits, "time forfeit");
    clockMs[side] += rules.incrementMs;
    if (check_move(game.pos, reply.move, lastMove) != MoveCheck::Legal)
      return fault(mover, side, &EngineTally::illegalMoves, "illegal move");
    if (std::string entry = level_entry(game.moves.size(), reply.level); !entry.empty())
      game.levels.push_back(std::move(entry));
    ownScore[side] = reply.score;
    play_move(game, lastMove);
    if (!mover.ponder) continue;
    // On the reply its move expects, while the opponent thinks; a reply that is no legal move
    // leaves it idle.
    const Move expected = findLegalMove(game.pos, reply.ponder);
    if (expected != NULL_MOVE)
      start_pondering(mover, game.pos, position_command(game), expected, clockMs,
                      rules.incrementMs);
  }
}

}  // namespace

int scoreVerdict(std::optional<int> whiteEngine, std::optional<int> blackEngine, int margin) {
  if (margin <= 0 || !whiteEngine || !blackEngine) return 0;
  const int side = scoreSide(*whiteEngine, margin);
  return side == scoreSide(*blackEngine, margin) ? side : 0;
}

bool parseScoreMargin(const std::string& text, HostedGameRules& rules) {
  if (text == "mate") {
    rules.scoreMargin = SCORE_MARGIN_MATE;
    return true;
  }
  const std::optional<int> margin = search::scoreFromUci("cp", text);
  if (!margin || *margin < 1 || *margin > search::MATE_BOUND) return false;
  rules.scoreMargin = *margin;
  return true;
}

bool parse_clock(const std::string& text, HostedGameRules& rules) {
  // Plain decimal numbers only: no signs, blanks or exponents sneak in through strtod.
  auto number = [](const std::string& part, double& value) {
    if (part.empty() || part.find_first_not_of("0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    value = std::strtod(part.c_str(), &end);
    // The whole part must be consumed: "1.2.3" passes the character test, but strtod stops at the
    // second point.
    return *end == '\0';
  };
  const size_t plus = text.find('+');
  double base = 0, increment = 0;
  if (!number(text.substr(0, plus), base) || base <= 0) return false;
  if (plus != std::string::npos && !number(text.substr(plus + 1), increment)) return false;
  // Both parts have been read by now, so a bad text leaves the rules unchanged. Half a millisecond
  // is added to round to the nearest: "2+0.05" gives 2000 and 50.
  rules.baseMs = int64_t(base * 1000 + 0.5);
  rules.incrementMs = int64_t(increment * 1000 + 0.5);
  return true;
}

std::string clock_text(const HostedGameRules& rules) {
  std::ostringstream text;
  text << double(rules.baseMs) / 1000 << '+' << double(rules.incrementMs) / 1000;
  return text.str();
}

HostedGameEnd play_hosted_game(GameRecord& game, HostedEngine* const sides[2],
                         const HostedGameRules& rules) {
  for (HostedEngine* engine : {sides[0], sides[1]}) {
    engine->process.send("ucinewgame");
    engine->process.send("isready");
    engine->process.wait_ready();
  }
  HostedGameEnd end = playPlies(game, sides, rules);
  // No search may run on into the next game: its "bestmove" would answer that game's "go".
  for (HostedEngine* engine : {sides[0], sides[1]}) {
    if (engine->ponderingOn == NULL_MOVE || ponder_miss(*engine).kind == Reply::Move) continue;
    ++engine->tally.crashes;
    if (!end.crashed) end.crashed = engine;
  }
  return end;
}

}  // namespace talvek::match

/*
 * Runs a whole match as a search for the strength at which we score 50 %. Our bot's style, Elo and
 * optional weights are applied first, then the opponent engine is started, and levels are played
 * until the ladder state says stop. After each level its score alone decides the next opponent Elo
 * or move time, so the stepping logic is independent of engines and output. The state also
 * remembers the latest won and lost levels, from which the closing report and the last line of the
 * PGN log are written.
 */
#include "match/match_ladder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "bots/bot_catalog.h"
#include "bots/elo_profile.h"
#include "bots/styles.h"
#include "core/clock.h"
#include "eval/weights_file.h"

namespace talvek::match {

using namespace botdata;
using namespace bots;
using namespace core;
using namespace eval;

namespace {

const std::string RULE(65, '=');

// printf-style formatting for the report's fixed-width figures.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
  char text[256];
  // Output beyond 255 characters is cut off. Arguments go through C varargs, so strings must be
  // passed as const char* and types must match the pattern.
  std::snprintf(text, sizeof text, pattern, args...);
  return text;
}

void print_banner(std::ostream& out, const MatchConfig& config, const StyleProfile& style,
                  int elo) {
  out << RULE << "\n Talvek match\n";
  out << "   us      : " << config.botId << "  (style '" << style.name << "', Elo profile " << elo
      << ")" << botLevelNote(config.botId) << '\n';
  out << "   opponent: " << config.opponentPath << '\n';
  out << "   levels  : start " << config.startElo << ", step " << config.step << ", "
      << config.gamesPerLevel << " games/level, " << config.ourMs << " ms/move";
  if (config.opponentMs >= 1) out << " (opponent " << config.opponentMs << " ms)";
  out << '\n';
  if (config.up)
    out << "   mode    : ascending ladder up to Elo " << config.maxElo << '\n';
  else if (config.opponentMs < 1)
    out << "   mode    : spot search - Elo first, then opponent time down to "
        << LADDER_MIN_OPPONENT_MS << " ms, at most " << config.maxLevels
        << " levels, hopeless levels aborted early\n";
  else
    out << "   mode    : single level (opponent time fixed at " << config.opponentMs
        << " ms), at most " << config.maxLevels << " levels\n";
  if (config.chess960) out << "   variant : Chess960, from the 960 start positions\n";
  out << RULE << std::endl;
}

void print_outcome(std::ostream& out, const MatchConfig& config, const LadderState& state) {
  // Equal Elos mean that only the opponent's time separated win and loss, so the result is given
  // as a time range. For example, a win at 500 ms and a loss at 1000 ms print "500 .. 1000
  // ms/move".
  if (state.wonAny && state.lostAny && state.winElo == state.lastLost) {
    out << format(" SPOT: 50 %% against SF Elo %d with %d .. %d ms/move (we play %d ms)\n",
                  state.winElo, state.winMs, state.lostMs, config.ourMs);
  } else if (state.wonAny && state.lostAny) {
    out << format(" SPOT: 50 %% lies between SF Elo %d and %d (we play %d ms/move)\n",
                  state.winElo, state.lastLost, config.ourMs);
  } else if (state.wonAny) {
    out << format(" Talvek beat every reference (up to SF Elo %d with %d ms/move)\n",
                  state.winElo, state.winMs);
  } else if (state.lostAny) {
    out << format(" Talvek is weaker than the weakest reference: SF Elo %d with %d ms/move\n",
                  state.lastLost, state.lostMs);
    // The hint applies only when the ladder was free to cut the opponent's time and had reached
    // the minimum.
    if (!state.fixed && state.lostMs <= LADDER_MIN_OPPONENT_MS)
      out << format("  (opponent time axis exhausted at %d ms - a weaker opponent engine would be\n"
                    "  needed to measure further down)\n",
                    LADDER_MIN_OPPONENT_MS);
  } else {
    out << " no level was played\n";
  }
}

}  // namespace

LadderState start_ladder(const MatchConfig& config) {
  LadderState state;
  state.elo = config.startElo;
  state.fixed = config.opponentMs > 0;
  // Without a fixed time the opponent starts with the same move time as ours.
  state.opponentMs = state.fixed ? config.opponentMs : config.ourMs;
  return state;
}

bool ladder_continues(const LadderState& state, const MatchConfig& config) {
  return !state.done && state.levels < config.maxLevels;
}

void record_level(LadderState& state, const MatchConfig& config, double score) {
  // Exactly 50 % counts as won.
  const bool won = score >= 0.5;
  const int elo = state.elo, opp = state.opponentMs;
  if (won) {
    state.winMs = opp;
    state.winElo = elo;
  } else {
    state.lostMs = opp;
  }
  // A loss becomes the newest lost Elo, a win keeps the previous one. It is held apart from the
  // state so that each exit below stores it where needed.
  const int candidate = won ? state.lastLost : elo;
  state.wonAny |= won;
  state.lostAny |= !won;
  state.levels += 1;

  if (config.up) {
    // The ascending ladder climbs after losses too and leaves the time alone. From 2700 with step
    // 50 and maxElo 2800 it plays 2700, 2750 and 2800, then stops because 2850 is above the limit.
    state.lastLost = candidate;
    state.elo = elo + config.step;
    state.done = state.elo > config.maxElo;
    return;
  }
  // The same Elo both won and lost with opponent times at most a factor 2 apart.
  if (state.wonAny && state.lostAny && state.winElo == candidate && state.lostMs <= 2 * state.winMs) {
    // For example, a loss at 1000 ms followed by a win at 500 ms at the same Elo satisfies 1000 <=
    // 2 * 500, so the spot is found. With a fixed time, one win and one loss at the same Elo are
    // enough.
    state.lastLost = state.winElo;
    state.done = true;
    return;
  }
  int nextElo = elo, nextOpp = opp;
  // Elo rises only once the opponent has at least our move time, or when its time is fixed and
  // cannot be raised.
  if (won && (opp >= config.ourMs || state.fixed)) {
    if (elo >= config.maxElo) {
      state.done = true;
      return;
    }
    nextElo = std::min(elo + config.step, config.maxElo);
  } else if (won) {
    // A win against a time-limited opponent gives it more time first, at most ours. Halving rounds
    // down, so 1001 ms can become 500 ms; a win there misses the factor 2 test (1001 > 1000) and
    // the next try uses 1000 ms.
    nextOpp = std::min(2 * opp, config.ourMs);
  } else if (elo <= LADDER_ELO_FLOOR) {
    // At the Elo floor time is the only way down; when it is fixed or at its minimum, the search
    // ends as lost.
    if (state.fixed || opp <= LADDER_MIN_OPPONENT_MS) {
      state.lastLost = elo;
      state.done = true;
      return;
    }
    nextOpp = std::max(LADDER_MIN_OPPONENT_MS, opp / 2);
  } else {
    // Above the floor a loss lowers the Elo and keeps the time; the last step is shortened to land
    // on the floor.
    nextElo = std::max(elo - config.step, LADDER_ELO_FLOOR);
  }
  state.lastLost = candidate;
  // An unchanged level would only be repeated, as with a step of 0, so it ends the ladder.
  state.done = nextElo == elo && nextOpp == opp;
  state.elo = nextElo;
  state.opponentMs = nextOpp;
}

EloEstimate elo_estimate(double score, int games) {
  // A score of 0 or 1 has no finite Elo difference and a variance of 0, which would divide by zero
  // below.
  if (score <= 0 || score >= 1 || games < 1) return {};
  // The variance of one game counted as win or loss. A score of 0.75 over 100 games gives 0.1875,
  // and from it about +191 Elo with a margin of about 79.
  const double variance = score * (1 - score);
  // 340.487 = 1.96 * 400 / ln 10: the 95 % interval of the score carried over to Elo.
  return {-400 * std::log10(1 / score - 1) + 0.0,  // + 0.0 turns -0 into +0 for printing
          340.48687381214944 * std::sqrt(variance / games) / variance};
}

void print_match_report(std::ostream& out, const MatchConfig& config, const LadderState& state,
                        const MatchTotals& totals, double minutes) {
  const double score = (totals.wins + 0.5 * totals.draws) / std::max(totals.games, 1);
  out << '\n' << RULE << '\n';
  out << format(" overall: +%d =%d -%d   %d games   score %.1f %%\n", totals.wins, totals.draws,
                totals.losses, totals.games, score * 100);
  if (totals.games >= 1) {
    const EloEstimate estimate = elo_estimate(score, totals.games);
    out << format(
        " verdict: %+.0f Elo vs 50 %% (95 %% confidence +/- %.0f)   in %.1f min   (%.1f games/min)\n",
        estimate.elo, estimate.margin, minutes, minutes > 0 ? totals.games / minutes : 0.0);
  }
  print_outcome(out, config, state);
  out << format(" (%d levels, step %d, %d games per level, opponent Elo range %d..%d)\n",
                state.levels, config.step, config.gamesPerLevel, config.startElo, config.maxElo);
  out << RULE << '\n';
  out << " match log: " << pgn_path(config) << std::endl;
}

int run_match(const MatchConfig& config, std::ostream& out, const OpponentTimeouts& timeouts,
              OurMover ourMove) {
  const StyleProfile* style = styleOfBot(config.botId);
  if (!style) {
    out << "match: unknown bot id '" << config.botId << "' (see --list-bots)" << std::endl;
    return 2;
  }
  const int elo = shownEloOfBot(config.botId);
  // The order matters: style first, then the bot's Elo, then the weights file, which has to
  // override what the style set.
  applyStyle(style->id);
  applyElo(internalEloOfBot(config.botId));
  if (!config.weightsFile.empty()) {
    std::string message;
    // A weights file that fails to load is reported but does not stop the match.
    if (loadWeightsFile(config.weightsFile, message))
      out << "   weights : " << config.weightsFile << " (loaded over the style)\n";
    else
      out << "match: cannot load weights file " << config.weightsFile << " (" << message << ")\n";
  }
  print_banner(out, config, *style, elo);

  OpponentEngine opponent(timeouts);  // stopped by its destructor on every early return
  if (!opponent.start(config.opponentPath)) {
    out << "match: cannot start opponent engine '" << config.opponentPath << "'" << std::endl;
    return 3;
  }
  // A non-zero handshake status becomes the exit status of the run.
  if (const int status = opponent.handshake(config.ourThreads, out); status != 0) return status;
  if (config.chess960) opponent.send("setoption name UCI_Chess960 value true");

  // Opening truncates, so a run with the same bot, Elo range and move time replaces the earlier
  // log. If the file cannot be opened, for instance because the directory does not exist, the
  // match is played without a log.
  std::ofstream pgnFile(pgn_path(config));
  if (pgnFile) write_pgn_header(pgnFile, config);
  // A caller may supply its own mover; an empty one means our real search with the configured move
  // time.
  if (!ourMove)
    ourMove = [ms = config.ourMs](const Position& pos, const std::vector<uint64_t>& keys) {
      return search_our_move(pos, keys, ms);
    };
  MatchSession match{config,  opponent, out, pgnFile ? &pgnFile : nullptr,
                     ourMove, match_seed_from_environment(), {}};
  match.totals.startNs = nowNanoseconds();

  LadderState state = start_ladder(config);
  while (ladder_continues(state, config)) {
    // play_level needs the current Elo and time, and record_level then replaces them, so the two
    // must alternate.
    const LevelResult level = play_level(match, state.elo, state.opponentMs);
    record_level(state, config, level.score);
  }
  const double minutes = double(nowNanoseconds() - match.totals.startNs) / 60e9;
  print_match_report(out, config, state, match.totals, minutes);

  opponent.send("quit");
  opponent.stop();
  // In PGN a semicolon starts a comment up to the end of the line, so the summary does not disturb
  // the games above it.
  if (pgnFile)
    pgnFile << "; overall +" << match.totals.wins << " =" << match.totals.draws << " -"
            << match.totals.losses << ", winnable up to SF Elo " << state.winElo << " with "
            << state.winMs << " ms, lost from SF Elo " << state.lastLost << " with "
            << state.lostMs << " ms" << std::endl;
  // The status tells that the match ran to its end, not that it was won.
  return 0;
}

}  // namespace talvek::match

#pragma once
// The "--match" ladder: which opponent Elo and move time each level plays, where the 50 %
// spot lies, and the final report with an Elo estimate and its 95 % margin.

#include <ostream>
#include <string>

#include "match/match_config.h"
#include "match/match_game.h"
#include "match/opponent_engine.h"

namespace talvek::match {

// The opponent's Elo cannot be limited below this; weaker references get less time instead.
constexpr int LADDER_ELO_FLOOR = 1320;
constexpr int LADDER_MIN_OPPONENT_MS = 30;

struct LadderState {
  int elo = 0;          // the next level's opponent Elo
  int opponentMs = 0;   // the next level's opponent move time
  bool fixed = false;   // the opponent's time was given and never changes
  int levels = 0;       // levels played
  bool done = false;
  bool wonAny = false, lostAny = false;
  int winElo = 0, winMs = 0;  // the latest level won
  int lostMs = 0;             // the latest level lost
  int lastLost = 0;           // Elo carried as the nearest known loss
};

LadderState start_ladder(const MatchConfig& config);
// True while another level is to be played.
bool ladder_continues(const LadderState& state, const MatchConfig& config);
// Records the level just played with its score fraction (won from 50 % on) and picks the
// next one.
void record_level(LadderState& state, const MatchConfig& config, double score);

struct EloEstimate {
  double elo = 0;
  double margin = 0;  // 95 % confidence
};
// From the score fraction over `games`; 0 and 0 when the score is 0 or 1.
EloEstimate elo_estimate(double score, int games);

// The report lines after the last level, from the '=' line to the match log line.
void print_match_report(std::ostream& out, const MatchConfig& config, const LadderState& state,
                        const MatchTotals& totals, double minutes);

// The whole match; returns the exit status: 0 done, 2 unknown bot, 3 opponent not started,
// 4 no "uciok", 5 no "readyok". An empty mover plays our moves by searching.
int run_match(const MatchConfig& config, std::ostream& out, const OpponentTimeouts& timeouts = {},
              OurMover ourMove = {});

}  // namespace talvek::match

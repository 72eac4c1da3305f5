/*
 * Builds the review's JSON from a snapshot, which is a copy, so no lock is needed here. The lists
 * line up by index: scores[i] belongs to positions[i], and moves[i] leads from positions[i] to
 * positions[i + 1]. While a review runs, scores is shorter than positions.
 */
#include "server/review_json.h"

#include "search/uci_score.h"
#include "server/game_json.h"

namespace talvek::server {

using namespace core;

using nlohmann::json;

namespace {

// Failed leaves the switch and takes the final return, which also gives the function a value on
// every path.
const char* statusWord(ReviewStatus status) {
  switch (status) {
    case ReviewStatus::Running:
      return "running";
    case ReviewStatus::Done:
      return "done";
    case ReviewStatus::Cancelled:
      return "cancelled";
    case ReviewStatus::Failed:
      break;
  }
  return "failed";
}

// White's view, as UCI gives scores: {"cp": 35}, or {"mate": 3} with White mating (negative:
// Black mates; 0: the side to move is mated on the board).
json scoreJson(const std::optional<int>& score) {
  // Null means that the search gave no score, which must stay distinct from a level 0.
  if (!score) return nullptr;
  // Mates are sorted out first; otherwise their encoded scores would go out as huge centipawn
  // values.
  if (const std::optional<int> moves = search::mateMoves(*score)) return {{"mate", *moves}};
  return {{"cp", *score}};
}

json estimateJson(const std::optional<EstimateRange>& range) {
  if (!range) return nullptr;
  return {{"elo", range->estimate},
          {"low", range->low},
          {"high", range->high},
          {"sigma", range->sigma ? json(*range->sigma) : json(nullptr)},
          {"informative", range->informative},
          {"moves", range->moves}};
}

}  // namespace

json reviewJson(const ReviewSnapshot& shot) {
  json positions = json::array();
  // The move and its SAN are those that led to the position, so both are null for the first entry.
  for (const ReviewPosition& position : shot.positions)
    positions.push_back({{"fen", position.fen},
                         {"check", position.check},
                         {"move", nullIfEmpty(position.move)},
                         {"san", nullIfEmpty(position.san)}});
  json scores = json::array();
  for (const std::optional<int>& score : shot.scores) scores.push_back(scoreJson(score));
  json moves = json::array();
  // This list has its full length from the start. A move the review has not reached yet has null
  // for its loss, its judgement and both estimates.
  for (const ReviewedMove& move : shot.moves) {
    const char* judgement = judgementName(move.judgement);
    moves.push_back({{"loss", move.loss ? json(*move.loss) : json(nullptr)},
                     {"judgement", judgement ? json(judgement) : json(nullptr)},
                     {"estimates",
                      {{"white", estimateJson(move.estimate[WHITE])},
                       {"black", estimateJson(move.estimate[BLACK])}}}});
  }
  const ReviewGame& game = shot.game;
  // The clamp and thresholds go along so that the page need not keep its own copies. Both counts
  // are of positions: a game of 40 plies has a total of 41, and "done" climbs from 0 to 41.
  return {{"id", shot.id},
          {"status", statusWord(shot.status)},
          {"message", nullIfEmpty(shot.message)},
          {"white", nullIfEmpty(game.white)},
          {"black", nullIfEmpty(game.black)},
          {"result", nullIfEmpty(game.result)},
          {"player", game.player ? json(colorWord(*game.player)) : json(nullptr)},
          {"depth", shot.depth},
          {"clamp_cp", SCORE_CLAMP_CP},
          {"thresholds",
           {{"inaccuracy", INACCURACY_CP}, {"mistake", MISTAKE_CP}, {"blunder", BLUNDER_CP}}},
          {"total", shot.positions.size()},
          {"done", shot.scores.size()},
          {"positions", positions},
          {"scores", scores},
          {"moves", moves}};
}

}  // namespace talvek::server

#pragma once
// One rating per participant from all games together: maximum likelihood under the logistic
// Elo model (a draw is half a point), with the anchors held at their ratings.

#include <optional>
#include <string>
#include <vector>

namespace talvek::calibration {

struct FitPlayer {
  std::string id;
  double label = 0;               // nominal Elo, the centre of the weak prior
  std::optional<double> anchor;   // an anchor's fixed rating; the others are fitted
  bool ruler = false;             // an outside engine, told apart in reports
};

struct FitGame {
  int white = 0, black = 0;  // indices into the players
  double whiteScore = 0;     // 1, 0.5 or 0
};

struct FitRating {
  double rating = 0;
  double margin = 0;   // half width of the 95 % interval; 0 for a fixed player
  // The same with the free ruler settings held at their fitted ratings: how well the games
  // place this player against the ruler, without the ruler's own uncertainty. A ruler's own
  // is its margin.
  double marginGivenRuler = 0;
  int games = 0;
  double points = 0;
};

// A weak prior of this width (Elo) around each label keeps a perfect score finite; with a few
// dozen games its pull is a few Elo at most.
inline constexpr double PRIOR_WIDTH = 1000;

// Needs an anchor in every group of players linked by games; otherwise `error` names a player
// whose rating nothing fixes and the result is empty.
std::vector<FitRating> fit_ratings(const std::vector<FitPlayer>& players,
                                   const std::vector<FitGame>& games, std::string& error);

// The natural log of the games' probability under these ratings, a draw counting as half a
// win and half a loss: compares fits of the same games under different anchors.
double logLikelihood(const std::vector<FitRating>& ratings, const std::vector<FitGame>& games);

// Expected score of a player rated `diff` above its opponent.
double expected_score(double diff);

}  // namespace talvek::calibration

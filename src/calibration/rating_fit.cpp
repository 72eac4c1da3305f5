/*
 * Fits one Elo rating per free player by Newton's method on the log likelihood of all games plus a
 * weak prior, with the anchors held fixed. fit_ratings first refuses input whose scale or rating
 * links are undetermined, then sums the games per pair, iterates gradient and information matrix
 * until the steps vanish, and reads the margins off inverted matrices. expected_score is the model
 * shared by the fit and logLikelihood. Game indices subscript the players directly, so they must
 * lie in range.
 */
#include "calibration/rating_fit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

namespace talvek::calibration {

namespace {

constexpr double SCALE = 2.302585092994046 / 400;  // ln 10 / 400
constexpr int MAX_ITERATIONS = 200;
constexpr double MAX_STEP = 300;  // Elo per Newton step, so a far start cannot overshoot
constexpr double Z95 = 1.959963984540054;

using Matrix = std::vector<std::vector<double>>;

// Inverse of a symmetric positive definite matrix by Gauss-Jordan elimination.
Matrix inverse(Matrix a) {
  // The row operations that turn a into the identity turn inv into the inverse. An empty matrix
  // comes back empty, which happens when every player is an anchor.
  const size_t n = a.size();
  Matrix inv(n, std::vector<double>(n, 0));
  for (size_t i = 0; i < n; ++i) inv[i][i] = 1;
  for (size_t col = 0; col < n; ++col) {
    // Dividing by the largest remaining entry of the column limits rounding error. Both matrices
    // swap the same rows to stay in step.
    size_t pivot = col;
    for (size_t r = col + 1; r < n; ++r)
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    std::swap(a[col], a[pivot]);
    std::swap(inv[col], inv[pivot]);
    // Copied first, because the loop overwrites the pivot with 1 while later columns still need
    // the old value.
    const double p = a[col][col];
    for (size_t c = 0; c < n; ++c) a[col][c] /= p, inv[col][c] /= p;
    for (size_t r = 0; r < n; ++r) {
      if (r == col || a[r][col] == 0) continue;
      const double f = a[r][col];
      for (size_t c = 0; c < n; ++c) a[r][c] -= f * a[col][c], inv[r][c] -= f * inv[col][c];
    }
  }
  return inv;
}

// The games between each pair, summed up: count and the first player's points.
struct PairTotal {
  int games = 0;
  double points = 0;
};

// Every player with games must be linked by games to an anchor; the first one that is not.
std::optional<std::string> unanchoredPlayer(const std::vector<FitPlayer>& players,
                                             const std::vector<FitGame>& games) {
  // A union-find forest: each entry points towards the root of its group, and a root points to
  // itself. root shortens the paths it walks.
  std::vector<int> group(players.size());
  for (size_t i = 0; i < group.size(); ++i) group[i] = int(i);
  auto root = [&](int i) {
    while (group[i] != i) i = group[i] = group[group[i]];
    return i;
  };
  std::vector<bool> played(players.size(), false), anchored(players.size(), false);
  for (const FitGame& g : games) {
    group[root(g.white)] = root(g.black);
    played[g.white] = played[g.black] = true;
  }
  // Anchors are marked only after all merges, since a root taken earlier could have been linked
  // below another one.
  for (size_t i = 0; i < players.size(); ++i)
    if (players[i].anchor) anchored[root(int(i))] = true;
  // A player without games passes: the prior alone then keeps it at its label.
  for (size_t i = 0; i < players.size(); ++i)
    if (played[i] && !anchored[root(int(i))]) return players[i].id;
  return std::nullopt;
}

}  // namespace

// Equal ratings give 0.5; a lead of 400 gives 1 / (1 + 0.1), about 0.909, and a deficit of 400
// about 0.091.
double expected_score(double diff) { return 1 / (1 + std::exp(-SCALE * diff)); }

std::vector<FitRating> fit_ratings(const std::vector<FitPlayer>& players,
                                   const std::vector<FitGame>& games, std::string& error) {
  const int n = int(players.size());
  if (std::none_of(players.begin(), players.end(), [](const FitPlayer& p) { return bool(p.anchor); })) {
    error = "no anchor among the participants: nothing fixes the scale";
    return {};
  }
  if (const std::optional<std::string> loose = unanchoredPlayer(players, games)) {
    error = "'" + *loose + "' has no chain of games to an anchor: its rating is undetermined";
    return {};
  }
  std::vector<FitRating> result(n);
  std::map<std::pair<int, int>, PairTotal> pairs;
  for (const FitGame& g : games) {
    // The lower index comes first in the key, so games with either colour share one total. If
    // player 5 beats player 2 as White, the key is (2, 5) and its points grow by 0.
    const bool ordered = g.white < g.black;
    PairTotal& total = pairs[ordered ? std::make_pair(g.white, g.black)
                                     : std::make_pair(g.black, g.white)];
    ++total.games;
    total.points += ordered ? g.whiteScore : 1 - g.whiteScore;
    result[g.white].games += 1;
    result[g.black].games += 1;
    result[g.white].points += g.whiteScore;
    result[g.black].points += 1 - g.whiteScore;
  }
  // Free players get consecutive unknowns and start at their label; anchors stay put.
  std::vector<int> unknown(n, -1);
  int free = 0;
  for (int i = 0; i < n; ++i) {
    result[i].rating = players[i].anchor.value_or(players[i].label);
    if (!players[i].anchor) unknown[i] = free++;
  }
  Matrix information(free, std::vector<double>(free, 0));
  for (int iteration = 0; iteration < MAX_ITERATIONS; ++iteration) {
    // Gradient of the log likelihood and the Fisher information (minus its Hessian).
    std::vector<double> gradient(free, 0);
    information.assign(free, std::vector<double>(free, 0));
    for (int i = 0; i < n; ++i) {
      if (unknown[i] < 0) continue;
      // The prior acts as a normal distribution around the label. Its share on the diagonal keeps
      // the matrix invertible even for a player without games.
      gradient[unknown[i]] -= (result[i].rating - players[i].label) / (PRIOR_WIDTH * PRIOR_WIDTH);
      information[unknown[i]][unknown[i]] += 1 / (PRIOR_WIDTH * PRIOR_WIDTH);
    }
    for (const auto& [pair, total] : pairs) {
      const auto [i, j] = pair;
      const double p = expected_score(result[i].rating - result[j].rating);
      // Points above expectation push the first player up and the second down. For 7 points from
      // 10 games at equal ratings the surplus is 2, the slope about 0.0115 and the weight about
      // 0.0000828; against an anchor, with the label as start, the first step is about 137 Elo.
      const double slope = SCALE * (total.points - total.games * p);
      const double weight = SCALE * SCALE * total.games * p * (1 - p);
      const int u = unknown[i], v = unknown[j];
      if (u >= 0) gradient[u] += slope, information[u][u] += weight;
      if (v >= 0) gradient[v] -= slope, information[v][v] += weight;
      // Only two free players are coupled; a game against an anchor adds to one diagonal entry
      // alone.
      if (u >= 0 && v >= 0) information[u][v] -= weight, information[v][u] -= weight;
    }
    const Matrix covariance = inverse(information);
    double largest = 0;
    for (int i = 0; i < n; ++i) {
      if (unknown[i] < 0) continue;
      double step = 0;
      for (int k = 0; k < free; ++k) step += covariance[unknown[i]][k] * gradient[k];
      step = std::clamp(step, -MAX_STEP, MAX_STEP);
      // Changing ratings in place is fine here, because the gradient was finished before the first
      // step was applied.
      result[i].rating += step;
      largest = std::max(largest, std::abs(step));
    }
    // With no free players the largest step stays 0 and the loop ends in its first round.
    if (largest < 1e-7) break;
  }
  // The diagonal of the inverse holds each variance with all other free ratings uncertain too.
  // Anchors are skipped and keep margin 0.
  const Matrix covariance = inverse(information);
  for (int i = 0; i < n; ++i)
    if (unknown[i] >= 0)
      result[i].margin = result[i].marginGivenRuler =
          Z95 * std::sqrt(covariance[unknown[i]][unknown[i]]);

  // Holding the rulers fixed leaves the information of the other free players alone (the
  // prior keeps it invertible).
  std::vector<int> others;
  for (int i = 0; i < n; ++i)
    if (unknown[i] >= 0 && !players[i].ruler) others.push_back(i);
  // Rulers are dropped before inverting, which treats them as known. Picking the same entries from
  // the full inverse would keep their uncertainty in the result.
  Matrix othersInformation(others.size(), std::vector<double>(others.size()));
  for (size_t a = 0; a < others.size(); ++a)
    for (size_t b = 0; b < others.size(); ++b)
      othersInformation[a][b] = information[unknown[others[a]]][unknown[others[b]]];
  const Matrix givenRuler = inverse(othersInformation);
  for (size_t a = 0; a < others.size(); ++a)
    result[others[a]].marginGivenRuler = Z95 * std::sqrt(givenRuler[a][a]);
  return result;
}

// The prior is not part of this sum. A draw between equals adds ln 0.5, about -0.693.
double logLikelihood(const std::vector<FitRating>& ratings, const std::vector<FitGame>& games) {
  double sum = 0;
  for (const FitGame& g : games) {
    const double p = expected_score(ratings[g.white].rating - ratings[g.black].rating);
    sum += g.whiteScore * std::log(p) + (1 - g.whiteScore) * std::log(1 - p);
  }
  return sum;
}

}  // namespace talvek::calibration

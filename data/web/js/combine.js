// The player's strength over past games. Each game's estimate E (sd σ) is a regression
// estimate already drawn toward the population it was calibrated on (mean μ, sd τ); the game's
// own evidence behind it is recovered, weighed by its precision and by how recent it is, and
// combined with the population as the starting belief.

// Each newer game leaves an older one this much weight: a player's strength changes, and how
// fast cannot be measured on games without player histories.
export const OLD_GAME_WEIGHT = 0.9;

// The estimate's own scale, which is what the server accepts as a prior.
const PRIOR_ELO_MIN = 100;
const PRIOR_ELO_MAX = 3400;

// games: [{ estimate, sigma }] oldest first; population: { mean, sigma, rangeZ }.
// Answers { elo, sigma, low, high, games } (games: how many carried evidence), or null when
// none did: a game with σ ≥ τ says nothing the population did not.
export function combineEstimates(games, population) {
  const { mean, sigma: tau, rangeZ } = population;
  const tau2 = tau * tau;
  let precision = 1 / tau2;
  let weightedSum = mean / tau2;
  let used = 0;
  games.forEach((game, index) => {
    if (!(game.sigma > 0 && game.sigma < tau)) return;
    const sigma2 = game.sigma * game.sigma;
    const evidenceVariance = (tau2 * sigma2) / (tau2 - sigma2);
    const evidence = mean + ((game.estimate - mean) * (tau2 + evidenceVariance)) / tau2;
    const weight = OLD_GAME_WEIGHT ** (games.length - 1 - index);
    precision += weight / evidenceVariance;
    weightedSum += (weight * evidence) / evidenceVariance;
    used += 1;
  });
  if (used === 0) return null;
  const elo = weightedSum / precision;
  const sigma = 1 / Math.sqrt(precision);
  return { elo, sigma, low: elo - rangeZ * sigma, high: elo + rangeZ * sigma, games: used };
}

// The combined estimate as the new-game request states it: whole numbers on the scale.
export function priorFrom(combined) {
  const elo = Math.min(PRIOR_ELO_MAX, Math.max(PRIOR_ELO_MIN, Math.round(combined.elo)));
  return { elo, sigma: Math.max(1, Math.round(combined.sigma)) };
}

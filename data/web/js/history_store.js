// The player's past games' final estimates, kept in this browser's own storage under one key
// and nowhere else: the server stores nothing and nothing leaves the machine. A browser that
// refuses its storage, a full one and stored data that cannot be read all leave the page
// working, each said once.
export const STORAGE_KEY = 'talvek.estimates.v1';
// Older games weigh 0.9 per newer game, so beyond fifty they add next to nothing.
export const MAX_GAMES = 50;

export const NOTICES = {
  refused: 'This browser does not let the page keep your games, so no history is kept.',
  corrupt: 'The saved history of your games could not be read and was set aside; a new one starts.',
  full: 'Your games could not be saved (the browser storage is full); they count until you leave the page.',
};

const isFiniteNumber = value => typeof value === 'number' && Number.isFinite(value);
const isPositive = value => isFiniteNumber(value) && value > 0;

function validGame(game) {
  return game !== null && typeof game === 'object' && typeof game.date === 'string' &&
    Number.isFinite(Date.parse(game.date)) && isFiniteNumber(game.estimate) && isPositive(game.sigma) &&
    Number.isInteger(game.moves) && game.moves >= 0;
}

function validPopulation(population) {
  return population !== null && typeof population === 'object' && isFiniteNumber(population.mean) &&
    isPositive(population.sigma) && isPositive(population.rangeZ);
}

// The stored text as { population, games }, or null when any part of it is not as written.
export function parseHistory(text) {
  let stored;
  try {
    stored = JSON.parse(text);
  } catch {
    return null;
  }
  if (stored === null || typeof stored !== 'object' || !Array.isArray(stored.games)) return null;
  if (!stored.games.every(validGame) || !validPopulation(stored.population)) return null;
  const games = stored.games.slice(-MAX_GAMES).map(({ date, estimate, sigma, moves }) => ({ date, estimate, sigma, moves }));
  const { mean, sigma, rangeZ } = stored.population;
  return { population: { mean, sigma, rangeZ }, games };
}

// Reads the history; `storageOf` answers the storage (its access may throw, as a browser's
// refusal does).
export function openHistory(storageOf = () => window.localStorage) {
  const history = { storage: null, population: null, games: [], notice: '', unsaved: false };
  let text;
  try {
    history.storage = storageOf();
    text = history.storage.getItem(STORAGE_KEY);
  } catch {
    history.storage = null;
    history.notice = NOTICES.refused;
    return history;
  }
  if (text === null) return history;
  const stored = parseHistory(text);
  if (!stored) {
    history.notice = NOTICES.corrupt;
    removeStored(history); // so the next visit does not say it again
    return history;
  }
  return Object.assign(history, stored);
}

function removeStored(history) {
  try {
    history.storage.removeItem(STORAGE_KEY);
  } catch {
    // a storage that cannot even remove is overwritten by the next save, or stays unread
  }
}

// Adds a finished game { date, estimate, sigma, moves } with the population of its estimate.
// Answers the notice to show when saving failed for the first time, else ''.
export function recordGame(history, game, population) {
  if (!history.storage) return '';
  history.games = [...history.games, game].slice(-MAX_GAMES);
  history.population = population;
  try {
    history.storage.setItem(STORAGE_KEY, JSON.stringify({ population, games: history.games }));
    return '';
  } catch {
    if (history.unsaved) return '';
    history.unsaved = true;
    history.notice = NOTICES.full;
    return history.notice;
  }
}

// "Forget me": the games go from the page and from the storage at once.
export function forgetHistory(history) {
  history.games = [];
  history.population = null;
  if (history.storage) {
    removeStored(history);
    history.notice = '';
  }
}

// Unit tests of the page's history of past games under node: the combined estimate and the
// browser storage it is kept in, with storages that refuse, fill up or hold bad data.
import assert from 'node:assert/strict';
import test from 'node:test';
import { combineEstimates, priorFrom } from '../../data/web/js/combine.js';
import { MAX_GAMES, NOTICES, STORAGE_KEY, forgetHistory, openHistory, parseHistory, recordGame } from '../../data/web/js/history_store.js';

const POPULATION = { mean: 1500, sigma: 400, rangeZ: 1.28 };
const game = (estimate, sigma) => ({ estimate, sigma });

test('combined estimate: the population with each game\'s own evidence, newer games weighing more', () => {
  // Expected figures from the normal posterior of N(μ, τ²) and each game's evidence, worked
  // out apart from the page's formula: a game alone gives back its own estimate and sigma.
  const cases = [
    { what: 'no games', games: [], expected: null },
    { what: 'one game', games: [game(1700, 250)], expected: [1700, 250] },
    { what: 'three games', games: [game(1700, 250), game(1400, 300), game(1650, 200)], expected: [1643.3228, 163.7969] },
    { what: 'a newer game with σ = τ is skipped yet makes the older one older',
      games: [game(1700, 250), game(2500, 400)], expected: [1691.6805, 257.9840] },
    { what: 'σ above τ alone: nothing', games: [game(2500, 450)], expected: null },
    { what: 'the newer of two games pulls harder (low then high)', games: [game(1300, 300), game(1800, 300)], expected: [1586.0987, 254.1141] },
    { what: 'the newer of two games pulls harder (high then low)', games: [game(1800, 300), game(1300, 300)], expected: [1550.2242, 254.1141] },
  ];
  for (const { what, games, expected } of cases) {
    const combined = combineEstimates(games, POPULATION);
    if (expected === null) {
      assert.equal(combined, null, what);
      continue;
    }
    const [elo, sigma] = expected;
    assert.ok(Math.abs(combined.elo - elo) < 1e-3, `${what}: elo ${combined.elo}, expected ${elo}`);
    assert.ok(Math.abs(combined.sigma - sigma) < 1e-3, `${what}: sigma ${combined.sigma}, expected ${sigma}`);
    assert.ok(Math.abs(combined.low - (elo - 1.28 * sigma)) < 1e-2 && Math.abs(combined.high - (elo + 1.28 * sigma)) < 1e-2, what);
    assert.equal(combined.games, games.filter(g => g.sigma < POPULATION.sigma).length, what);
  }
  // Identical games: each older one counts 0.9 of the next, so the precision is that sum.
  const same = combineEstimates([game(1500, 300), game(1500, 300), game(1500, 300)], POPULATION);
  const perGame = 1 / 300 ** 2 - 1 / 400 ** 2;
  assert.ok(Math.abs(same.sigma - 1 / Math.sqrt(1 / 400 ** 2 + perGame * (1 + 0.9 + 0.81))) < 1e-9);
});

test('prior: whole numbers kept on the estimate\'s scale', () => {
  assert.deepEqual(priorFrom({ elo: 1643.5, sigma: 163.79 }), { elo: 1644, sigma: 164 });
  assert.deepEqual(priorFrom({ elo: 3600.2, sigma: 0.2 }), { elo: 3400, sigma: 1 });
  assert.deepEqual(priorFrom({ elo: 12, sigma: 380 }), { elo: 100, sigma: 380 });
});

// A storage like the browser's, which can be told to refuse writes as a full one does.
function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items, full: false,
    getItem: key => (items.has(key) ? items.get(key) : null),
    setItem(key, value) {
      if (this.full) throw Object.assign(new Error('quota'), { name: 'QuotaExceededError' });
      items.set(key, String(value));
    },
    removeItem: key => items.delete(key),
  };
}

const STORED_GAME = { date: '2027-01-03T10:00:00.000Z', estimate: 1620, sigma: 210, moves: 24 };
const stored = (games, population = POPULATION) => JSON.stringify({ population, games });

test('stored history: read back as written, and any bad part sets all of it aside', () => {
  assert.deepEqual(parseHistory(stored([STORED_GAME])), { population: POPULATION, games: [STORED_GAME] });
  const bad = [
    ['not JSON', '{"population": '],
    ['no object', '[1,2]'],
    ['null', 'null'],
    ['no games', JSON.stringify({ population: POPULATION })],
    ['games no list', JSON.stringify({ population: POPULATION, games: {} })],
    ['no population', JSON.stringify({ games: [STORED_GAME] })],
    ['population sigma 0', stored([STORED_GAME], { ...POPULATION, sigma: 0 })],
    ['population mean text', stored([STORED_GAME], { ...POPULATION, mean: '1500' })],
    ['estimate beyond any number', stored([STORED_GAME]).replace('1620', '1e999')],
    ['estimate text', stored([{ ...STORED_GAME, estimate: '1620' }])],
    ['sigma negative', stored([{ ...STORED_GAME, sigma: -5 }])],
    ['moves fractional', stored([{ ...STORED_GAME, moves: 2.5 }])],
    ['date no date', stored([{ ...STORED_GAME, date: 'yesterday' }])],
    ['game null', stored([STORED_GAME, null])],
  ];
  for (const [what, text] of bad) assert.equal(parseHistory(text), null, what);
  // More games than are kept: the latest ones.
  const many = Array.from({ length: MAX_GAMES + 5 }, (_, index) => ({ ...STORED_GAME, moves: index }));
  const read = parseHistory(stored(many));
  assert.equal(read.games.length, MAX_GAMES);
  assert.equal(read.games[0].moves, 5);
});

test('history storage: empty, full, corrupt and refused storages leave a working history', () => {
  // Empty: games are added, saved under the one key and capped at the latest ones.
  const storage = memoryStorage();
  const history = openHistory(() => storage);
  assert.deepEqual([history.games, history.notice], [[], '']);
  for (let index = 0; index < MAX_GAMES + 2; index += 1)
    assert.equal(recordGame(history, { ...STORED_GAME, moves: index }, POPULATION), '');
  const again = openHistory(() => storage);
  assert.equal(again.games.length, MAX_GAMES);
  assert.equal(again.games.at(-1).moves, MAX_GAMES + 1);
  assert.deepEqual(again.population, POPULATION);

  // Full: the game still counts in the page, and the failure is said once.
  storage.full = true;
  assert.equal(recordGame(again, STORED_GAME, POPULATION), NOTICES.full);
  assert.equal(recordGame(again, STORED_GAME, POPULATION), '');
  assert.equal(again.notice, NOTICES.full);
  assert.equal(again.games.length, MAX_GAMES);
  assert.equal(parseHistory(storage.items.get(STORAGE_KEY)).games.at(-1).moves, MAX_GAMES + 1, 'the saved history stays as it was');

  // Forget me: gone from the page and the storage at once.
  forgetHistory(again);
  assert.deepEqual([again.games, storage.items.has(STORAGE_KEY)], [[], false]);

  // Corrupt: set aside and said once; the next visit starts afresh without a word.
  const corrupt = memoryStorage({ [STORAGE_KEY]: '{"games": [{"estimate": "x"}]' });
  const afresh = openHistory(() => corrupt);
  assert.deepEqual([afresh.games, afresh.notice], [[], NOTICES.corrupt]);
  assert.equal(openHistory(() => corrupt).notice, '');
  assert.equal(recordGame(afresh, STORED_GAME, POPULATION), '');
  assert.equal(openHistory(() => corrupt).games.length, 1);

  // Refused: the storage cannot be reached, so no history is kept, and the page says so.
  const refused = openHistory(() => { throw Object.assign(new Error('denied'), { name: 'SecurityError' }); });
  assert.deepEqual([refused.games, refused.notice], [[], NOTICES.refused]);
  assert.equal(recordGame(refused, STORED_GAME, POPULATION), '');
  assert.deepEqual(refused.games, []);
  forgetHistory(refused);
  assert.equal(refused.notice, NOTICES.refused);
});

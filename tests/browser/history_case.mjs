// The player's estimate on the page: the band once the engine calls it informative, and the
// history of past games kept in the browser's storage, shown, sent to Adaptive and forgotten;
// and pages whose storage is corrupt or refused.
import assert from 'node:assert/strict';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { combineEstimates, priorFrom } from '../../data/web/js/combine.js';
import { NOTICES, STORAGE_KEY } from '../../data/web/js/history_store.js';
import { startFromForm, text, visible } from './page_driver.mjs';
import { playOneMove, randomSource } from './player.mjs';

const MAX_PLAYER_MOVES = 60;
// Older games put before the played ones, on the engine's own population: { estimate, sigma }
// as an offset from its mean and a share of its sigma.
const OLDER_GAMES = [[-140, 0.8], [60, 0.75], [-30, 0.85]];
// What the band rounds to: the page's figures lie this close to the server's.
const SHOWN_TOLERANCE = 5;

const storedHistory = page => page.evaluate(key => JSON.parse(localStorage.getItem(key)), STORAGE_KEY);
const plotPoints = page => page.$eval('#history-plot', node => node.querySelectorAll('.plot-point').length);

// "about 1550 (1300–1800)" read back as numbers.
function bandFigures(line) {
  const match = line.match(/about (\d+) \((\d+)–(\d+)\)/);
  assert.ok(match, `a band in "${line}"`);
  return match.slice(1).map(Number);
}

function expectNear(shown, expected, what) {
  shown.forEach((figure, index) =>
    assert.ok(Math.abs(figure - expected[index]) <= SHOWN_TOLERANCE, `${what}: shown ${shown}, expected ${expected}`));
}

// The page catches up with the server's state at its next poll.
async function waitForBand(page, selector, expected, what) {
  const deadline = Date.now() + 10000;
  for (;;) {
    try {
      return expectNear(bandFigures(await text(page, selector)), expected, what);
    } catch (error) {
      if (Date.now() > deadline) throw error;
      await sleep(100);
    }
  }
}

// Plays random moves until the player's estimate is informative, then checks the band against
// the server's figures; answers the server's state.
async function playToBand(page, server, id, random) {
  let state = await server.state(id);
  assert.match(await text(page, '#estimate-text'), /not enough moves yet/, 'before any estimate');
  for (let played = 0; played < MAX_PLAYER_MOVES && state.result === null && !state.estimate?.informative; played += 1) {
    state = await playOneMove(page, server, id, random);
  }
  assert.ok(state.estimate?.informative, `an informative estimate within ${MAX_PLAYER_MOVES} moves: ${JSON.stringify(state.estimate)}`);
  state = await server.waitFor(id, s => !s.thinking, 'the engine reply');
  const { elo, low, high } = state.estimate;
  await waitForBand(page, '#estimate-text', [elo, low, high], 'the band');
  assert.equal(await visible(page, '#estimate-scale'), true, 'the scale is named under the band');
  assert.match(await text(page, '#estimate-scale'), /lichess rapid and classical games, 2013–2016/);
  return state;
}

async function resignOnPage(page, server, id) {
  await server.waitFor(id, s => !s.thinking, 'the engine to finish thinking');
  await page.click('#resign');
  await page.click('#resign');
  const over = await server.waitFor(id, s => s.result !== null, 'the resignation');
  await page.waitForSelector('#banner', { visible: true });
  return over;
}

// The summary's band must be the combination of the games the page stored.
async function expectSummaryOf(page, games, population) {
  const combined = combineEstimates(games, population);
  const summary = await text(page, '#history-summary');
  assert.match(summary, new RegExp(`^Over your ${combined.games} games?: `), summary);
  expectNear(bandFigures(summary), [combined.elo, combined.low, combined.high], 'the history summary');
  assert.equal(await plotPoints(page), games.length, 'one plotted point per stored game');
  return combined;
}

export async function historyCase(page, server, binary, reports) {
  const random = randomSource(Number(process.env.TALVEK_BROWSER_SEED ?? 16));
  await page.goto(server.base);
  assert.equal(await visible(page, '#history'), false, 'no history on an empty storage');

  // Without stored games Adaptive gets no prior; the game is played until the band shows.
  const id = await startFromForm(page, { opponent: 'adaptive', color: 'white', clock: 'untimed' });
  assert.equal((await server.state(id)).prior, null, 'no prior without stored games');
  const banded = await playToBand(page, server, id, random);
  console.log(`band: ${await text(page, '#estimate-text')} after ${banded.moves.length} plies`);
  const over = await resignOnPage(page, server, id);

  // The finished game is stored with the engine's population, and alone it is the summary.
  const stored = await storedHistory(page);
  assert.equal(stored.games.length, 1, 'the finished game is stored');
  const [first] = stored.games;
  assert.deepEqual([first.estimate, first.sigma, first.moves], [over.estimate.elo, over.estimate.sigma, over.estimate.moves]);
  const population = { mean: over.population.mean, sigma: over.population.sigma, rangeZ: over.population.range_z };
  assert.deepEqual(stored.population, population);
  await page.click('#new-game');
  assert.equal(await visible(page, '#history'), true, 'the history is shown on the setup panel');
  const alone = await expectSummaryOf(page, stored.games, population);
  assert.ok(Math.abs(alone.elo - over.estimate.elo) < 1e-6, `one game is its own estimate: ${alone.elo}`);

  // Older games before it; after a reload the summary combines them all.
  const older = OLDER_GAMES.map(([offset, share], index) => ({
    date: new Date(Date.parse(first.date) - (OLDER_GAMES.length - index) * 86400000).toISOString(),
    estimate: Math.round(population.mean + offset), sigma: Math.round(population.sigma * share), moves: 20 + index,
  }));
  const games = [...older, first];
  await page.evaluate((key, value) => localStorage.setItem(key, value), STORAGE_KEY, JSON.stringify({ population, games }));
  await page.reload();
  const combined = await expectSummaryOf(page, games, population);

  // Adaptive starts from it, and the next game joins them, also after a reload.
  const nextId = await startFromForm(page, { opponent: 'adaptive', color: 'white', clock: 'untimed' });
  assert.deepEqual((await server.state(nextId)).prior, priorFrom(combined), 'the combined estimate sent as the prior');
  await playToBand(page, server, nextId, random);
  await resignOnPage(page, server, nextId);
  await page.click('#new-game');
  const saved = await storedHistory(page);
  assert.equal(saved.games.length, games.length + 1, 'the second game is stored after the others');
  await expectSummaryOf(page, saved.games, population);
  await page.setViewport({ width: 1420, height: 860 });
  await page.screenshot({ path: path.join(reports, 'play-page-estimate.png') });
  await page.reload();
  const summaryBefore = await text(page, '#history-summary');
  await expectSummaryOf(page, saved.games, population);

  // With the storage full the next game counts for this visit only, and the page says so.
  await page.evaluate(() => {
    Storage.prototype.setItem = () => { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
  });
  const fullId = await startFromForm(page, { opponent: 'adaptive', color: 'white', clock: 'untimed' });
  await playToBand(page, server, fullId, random);
  await resignOnPage(page, server, fullId);
  assert.equal(await text(page, '#status'), NOTICES.full, 'a storage that is full is said to be');
  await page.click('#new-game');
  assert.equal(await plotPoints(page), saved.games.length + 1, 'the game counts for this visit');
  assert.equal(await text(page, '#history-notice'), NOTICES.full);
  await page.reload();
  assert.equal(await text(page, '#history-summary'), summaryBefore, 'the unsaved game is gone after a reload');

  // A game that ends before its estimate says anything adds nothing.
  const shortId = await startFromForm(page, { opponent: 'adaptive', color: 'white', clock: 'untimed' });
  await resignOnPage(page, server, shortId);
  assert.equal((await storedHistory(page)).games.length, saved.games.length, 'an uninformative game is not stored');

  // Forget me: gone from the page and from the storage at once, and after a reload.
  await page.click('#new-game');
  await page.click('#forget');
  assert.equal(await visible(page, '#history'), false, 'forget me clears the history at once');
  assert.equal(await page.evaluate(key => localStorage.getItem(key), STORAGE_KEY), null, 'nothing stays stored');
  await page.reload();
  assert.equal(await visible(page, '#history'), false, 'nothing comes back after a reload');
}

// A page whose stored history is corrupt, then one whose storage is refused: each says so once
// and plays, without a prior.
export async function storageCase(page, server) {
  const random = randomSource(Number(process.env.TALVEK_BROWSER_SEED ?? 16));
  await page.goto(server.base);
  await page.evaluate((key, value) => localStorage.setItem(key, value), STORAGE_KEY,
    JSON.stringify({ population: { mean: 1500, sigma: 190, rangeZ: 1.3 },
                     games: [{ date: '2027-01-01T18:00:00.000Z', estimate: 'strong', sigma: 150, moves: 21 }] }));
  await page.reload();
  assert.equal(await text(page, '#history-notice'), NOTICES.corrupt, 'unreadable stored data is said to be');
  assert.equal(await visible(page, '#history-summary'), false, 'and none of it is shown');
  assert.equal(await page.evaluate(key => localStorage.getItem(key), STORAGE_KEY), null, 'it is set aside');
  const afreshId = await startFromForm(page, { opponent: 'adaptive', color: 'white', clock: 'untimed' });
  assert.equal((await server.state(afreshId)).prior, null, 'no prior from data set aside');
  await playOneMove(page, server, afreshId, random);
  await page.reload();
  assert.equal(await visible(page, '#history'), false, 'said once: the next visit starts afresh');

  const { identifier } = await page.evaluateOnNewDocument(() => {
    Object.defineProperty(window, 'localStorage', {
      configurable: true,
      get() { throw new DOMException('The operation is insecure.', 'SecurityError'); },
    });
  });
  await page.reload();
  assert.equal(await text(page, '#history-notice'), NOTICES.refused, 'a refused storage is said to be');
  assert.equal(await visible(page, '#forget'), false, 'nothing to forget');
  const refusedId = await startFromForm(page, { opponent: 'adaptive', color: 'white', clock: 'untimed' });
  assert.equal((await server.state(refusedId)).prior, null, 'no prior without a storage');
  await playOneMove(page, server, refusedId, random);
  await resignOnPage(page, server, refusedId);
  await page.removeScriptToEvaluateOnNewDocument(identifier);
}

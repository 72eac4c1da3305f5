// Plays the page in Debian's chromium against the real `talvek --serve`.
// Usage: node play_page_test.mjs game|adaptive|history|storage|review <talvek binary> <reports dir>
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { startServer } from './server.mjs';
import { placementEntries } from './fen.mjs';
import { attributes, boardEntries, dragPiece, expectBoardShowsServer, startFromForm, tapSquare, text, visible } from './page_driver.mjs';
import { expectFitsPhone, expectFlipTurnsBoard, expectOwnClockCountsDown } from './page_checks.mjs';
import { measureFirstLoad } from './page_load.mjs';
import { expectPgnReplays } from './pgn_check.mjs';
import { playOneMove, playerTurn, randomSource } from './player.mjs';
import { historyCase, storageCase } from './history_case.mjs';
import { reviewCase } from './review_case.mjs';

const MAX_PLAYER_MOVES = 40;
const SCREENSHOT_AT_MOVE = 10;
const FLIPPED_MOVE = 5;
// Black's pawn keeps mating material on the board, so the game goes on after the promotion.
const PROMOTION_FEN = '8/4P3/8/8/8/8/k6p/4K3 w - - 0 1';

async function gameCase(page, server, binary, reports) {
  await measureFirstLoad(page, server.base, reports);
  const id = await startFromForm(page, { opponent: 'v1200-normal', color: 'white', clock: '5+3' });
  assert.equal(await visible(page, '#estimate-line'), false, 'no estimate line when the estimate is off');
  const seed = Number(process.env.TALVEK_BROWSER_SEED ?? 16);
  console.log(`random seed ${seed}`);
  const random = randomSource(seed);
  let state = await server.state(id);
  assert.equal(state.opponent.id, 'v1200-normal');
  assert.equal(state.clock.name, '5+3');
  for (let played = 0; played < MAX_PLAYER_MOVES && state.result === null; played += 1) {
    if (played === 1) await playerTurn(page, server, id).then(() => expectOwnClockCountsDown(page));
    const flipping = played === FLIPPED_MOVE;
    if (flipping) await playerTurn(page, server, id).then(() => expectFlipTurnsBoard(page));
    state = await playOneMove(page, server, id, random);
    if (flipping) await playerTurn(page, server, id).then(() => expectFlipTurnsBoard(page));
    // Kept up to the tenth move, so a game that ends sooner leaves its last position before the end.
    if (played <= SCREENSHOT_AT_MOVE && state.result === null) await page.screenshot({ path: path.join(reports, 'play-page-midgame.png') });
  }
  if (state.result === null) {
    await server.waitFor(id, s => !s.thinking, 'the engine to finish thinking');
    await page.click('#resign');
    await page.click('#resign');
    state = await server.waitFor(id, s => s.result !== null, 'the resignation');
    assert.equal(state.end.reason, 'resignation');
  }
  await page.waitForSelector('#banner', { visible: true });
  console.log(`game over after ${state.moves.length} plies: ${state.end.reason}, ${await text(page, '#banner')}`);
  assert.match(await text(page, '#banner-detail'), new RegExp(state.end.message.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')));
  await expectPgnReplays(page, server, binary, id, reports);

  await page.goto(`${server.base}/?fen=${encodeURIComponent(PROMOTION_FEN)}`);
  const promotionId = await startFromForm(page, { opponent: 'v1200-normal', color: 'white', clock: '5+3' });
  await server.waitFor(promotionId, s => s.legal.length > 0, "the player's turn");
  await expectBoardShowsServer(page, server, promotionId);
  await dragPiece(page, 'e7', 'e8');
  await page.waitForSelector('#promotion [data-promotion="n"]', { visible: true });
  await page.click('#promotion [data-promotion="n"]');
  const promoted = await server.waitFor(promotionId, s => s.moves.length > 0, 'the promotion to reach the server', 10000);
  assert.equal(promoted.moves[0], 'e7e8n', 'the chosen promotion piece');
  await server.waitFor(promotionId, s => s.moves.length > 1 || s.result !== null, 'the engine reply');
  const shown = await expectBoardShowsServer(page, server, promotionId);
  assert.ok(placementEntries(shown.fen).includes('e8:wN'), 'the knight stands on e8');
  assert.ok((await boardEntries(page)).includes('e8:wN'));
  const pgn = await expectPgnReplays(page, server, binary, promotionId, reports);
  assert.equal(pgn.tags.FEN, PROMOTION_FEN, 'the PGN starts from the prepared position');

  await page.click('#new-game');
  assert.equal(await visible(page, '#setup'), true, 'New game opens the form again');
  assert.equal(await page.$eval('#start-fen', node => node.value), PROMOTION_FEN, 'the form keeps the start position');

  // As Black, untimed, estimate on: the engine opens, Black sits at the bottom, no clock is
  // shown and the estimate line is.
  assert.equal((await server.state(promotionId)).end, null, 'the promotion game is still on');
  const blackId = await startFromForm(page, { opponent: 'v1200-normal', color: 'black', clock: 'untimed', estimate: true, fen: '' });
  assert.equal((await server.state(promotionId)).end?.reason, 'resignation', 'a new game gives up the unfinished one');
  assert.equal(await visible(page, '#estimate-line'), true, 'the estimate line when asked for');
  const rankY = async square => Number((await attributes(page, `#board rect[data-square="${square}"]`, 'y'))[0]);
  assert.ok((await rankY('a8')) > (await rankY('a1')), 'Black plays from the bottom');
  const blackGame = await playOneMove(page, server, blackId, random);
  assert.deepEqual([blackGame.player, blackGame.start_fen.split(' ')[1], blackGame.moves.length >= 2], ['black', 'w', true]);
  assert.deepEqual([await text(page, '#top-clock'), await text(page, '#bottom-clock')], ['', ''], 'no clocks when untimed');

  // Its engine dies while the player thinks: the page shows the end without a move being tried.
  await playerTurn(page, server, blackId);
  const engines = server.engineProcessIds();
  assert.ok(engines.length > 0, 'engine processes under the server');
  for (const pid of engines) process.kill(pid, 'SIGKILL');
  const ended = await server.waitFor(blackId, s => s.end !== null, 'the game to end with its engine', 10000);
  assert.equal(ended.end.reason, 'engine');
  await page.waitForSelector('#banner', { visible: true, timeout: 5000 });
  assert.equal(await text(page, '#banner-detail'), ended.end.message);
  assert.equal(await page.$eval('#resign', node => node.disabled), true, 'no resigning an ended game');
}

// Adaptive on a phone-sized touch screen: the estimate line appears after the rated moves.
async function adaptiveCase(page, server, binary, reports) {
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await page.goto(server.base);
  const id = await startFromForm(page, { opponent: 'adaptive', color: 'white', clock: 'untimed' });
  await expectFitsPhone(page);
  assert.equal(await visible(page, '#estimate-line'), true, 'Adaptive shows the estimate line from the start');
  assert.match(await text(page, '#estimate-text'), /not enough moves yet/, 'no estimate yet: the line says so');
  const random = randomSource(Number(process.env.TALVEK_BROWSER_SEED ?? 16));
  let state = await server.state(id);
  for (let played = 0; played < MAX_PLAYER_MOVES && state.result === null && !state.estimate; played += 1)
    state = await playOneMove(page, server, id, random, tapSquare);
  assert.ok(state.estimate, `an estimate after ${state.moves.length} plies`);
  const expected = await server.waitFor(id, s => !s.thinking, 'the engine reply');
  // The band once the estimate is informative; before that the line says so.
  const estimate = expected.estimate;
  assert.ok(estimate.low <= estimate.elo && estimate.elo <= estimate.high, JSON.stringify(estimate));
  assert.ok(expected.population, `the engine's population: ${JSON.stringify(expected)}`);
  // The line and a sparkline point per rated move, as the server has them.
  const points = String(estimate.history.length);
  const shown = estimate.informative ? `about ${Math.round(estimate.elo / 10) * 10} (` : 'not enough moves yet';
  await page.waitForFunction((count, wanted) => document.getElementById('sparkline').dataset.points === count &&
    document.getElementById('estimate-text').textContent.includes(wanted), { timeout: 10000 }, points, shown)
    .catch(async () => assert.fail(`wanted "${shown}" and ${points} sparkline points, the page shows ` +
      `"${await text(page, '#estimate-text')}" and ${await page.$eval('#sparkline', node => node.dataset.points)}`));
  console.log(`estimate line: ${await text(page, '#estimate-text')} after ${expected.moves.length} plies`);
  await page.screenshot({ path: path.join(reports, 'play-page-phone.png') });

  await page.click('#resign');
  await page.click('#resign');
  const over = await server.waitFor(id, s => s.result !== null, 'the resignation');
  assert.equal(over.result, '0-1');
  await page.waitForSelector('#banner', { visible: true });
  assert.equal(await visible(page, '#thinking'), false, 'no thinking indicator after the end');
  const pgn = await expectPgnReplays(page, server, binary, id, reports);
  assert.equal(pgn.tags.PlayerEstimate, over.estimate.label, "the player's final estimate in the PGN");
}

async function reportPageOnFailure(browser, reports) {
  const [page] = (await browser.pages()).slice(-1);
  if (!page) return;
  console.log(`page status line: "${await text(page, '#status').catch(() => '?')}"`);
  await page.screenshot({ path: path.join(reports, 'failure.png') }).catch(() => {});
}

async function main() {
  const [caseName, binary, reports] = process.argv.slice(2);
  const cases = { game: gameCase, adaptive: adaptiveCase, history: historyCase, storage: storageCase, review: reviewCase };
  if (!cases[caseName] || !binary || !reports) throw new Error(`usage: play_page_test.mjs ${Object.keys(cases).join('|')} <talvek> <reports dir>`);
  fs.mkdirSync(reports, { recursive: true });
  const server = await startServer(binary);
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--headless=new', '--disable-gpu'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1100, height: 820 });
    const pageErrors = [];
    page.on('pageerror', error => pageErrors.push(error.message));
    page.on('console', message => { if (message.type() === 'error') console.log(`page console: ${message.text()}`); });
    await cases[caseName](page, server, binary, reports);
    assert.deepEqual(pageErrors, [], 'script errors on the page');
    console.log(`${caseName}: passed`);
  } catch (error) {
    console.log(`server output:\n${server.output()}`);
    await reportPageOnFailure(browser, reports);
    throw error;
  } finally {
    await browser.close();
    server.stop();
  }
}

main().catch(error => {
  console.error(`FAILED: ${error.stack ?? error}`);
  process.exit(1);
});

// Plays the page in Debian's chromium against the real `talvek --serve`.
// Usage: node play_page_test.mjs game|adaptive <talvek binary> <reports dir>
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { startServer } from './server.mjs';
import { placementEntries } from './fen.mjs';
import { replayPgn } from './pgn_replay.mjs';
import { attributes, boardEntries, clickSquare, dragPiece, expectBoardShowsServer, hintedSquares, startFromForm, tapSquare, text, visible } from './page_driver.mjs';

const MAX_PLAYER_MOVES = 40;
const SCREENSHOT_AT_MOVE = 10;
const FLIPPED_MOVE = 5;
const PROMOTION_FEN = '8/4P3/8/8/8/8/k7/4K3 w - - 0 1';
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// Small seeded generator, so a failing game can be replayed with the printed seed.
function randomSource(seed) {
  let value = seed >>> 0;
  return () => {
    value = (value + 0x6d2b79f5) >>> 0;
    let t = Math.imul(value ^ (value >>> 15), 1 | value);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function clockMs(shown) {
  const [minutes, seconds] = shown.split(':');
  return (Number(minutes) * 60 + Number(seconds)) * 1000;
}

// What the page shows besides the pieces must follow the server's state.
async function expectMarksFollow(page, state) {
  const lastMarks = (await attributes(page, '#board .last-move', 'data-mark')).sort();
  const lastMove = state.last_move ? [state.last_move.slice(0, 2), state.last_move.slice(2, 4)].sort() : [];
  assert.deepEqual(lastMarks, lastMove, 'last move marks');
  assert.equal((await page.$$('#board .in-check')).length, state.check ? 1 : 0, 'check mark');
  const sans = await page.evaluate(() => [...document.querySelectorAll('#moves .san[data-ply]')].map(node => node.textContent));
  assert.deepEqual(sans, state.san, 'SAN move list');
  if (state.clock.white_ms != null) {
    const engineColour = state.player === 'white' ? 'black' : 'white';
    const engineRow = (await text(page, '#top-name')) === 'You' ? '#bottom-clock' : '#top-clock';
    const shown = clockMs(await text(page, engineRow));
    assert.ok(Math.abs(shown - state.clock[`${engineColour}_ms`]) <= 1000,
      `engine clock shows ${shown} ms, server has ${state.clock[`${engineColour}_ms`]} ms`);
  }
}

// The player's turn (or the end) with the page showing it, so nothing on the page moves meanwhile.
async function playerTurn(page, server, id) {
  await server.waitFor(id, s => s.result !== null || (s.legal.length > 0 && !s.thinking), "the player's turn", 120000);
  return expectBoardShowsServer(page, server, id);
}

// While the engine thinks the page says so; a quick reply may come before the indicator shows.
async function expectThinkingShown(page, server, id) {
  const shown = await page.waitForSelector('#thinking', { visible: true, timeout: 2000 }).then(() => true, () => false);
  if (shown) return;
  const state = await server.state(id);
  assert.ok(!state.thinking || state.result !== null, 'the thinking indicator while the engine thinks');
}

// Waits for the player's turn, then plays one random legal move by clicking (or tapping) two squares.
async function playOneMove(page, server, id, random, pressSquare = clickSquare) {
  const state = await playerTurn(page, server, id);
  if (state.result !== null) return state;
  await expectMarksFollow(page, state);
  const move = state.legal[Math.floor(random() * state.legal.length)];
  const from = move.slice(0, 2);
  await pressSquare(page, from);
  const targets = [...new Set(state.legal.filter(m => m.startsWith(from)).map(m => m.slice(2, 4)))].sort();
  assert.deepEqual(await hintedSquares(page), targets, `legal-move hints from ${from}`);
  await pressSquare(page, move.slice(2, 4));
  if (move.length === 5) {
    await page.waitForSelector('#promotion [data-promotion]', { visible: true });
    await page.click(`#promotion [data-promotion="${move[4]}"]`);
  }
  const after = await server.waitFor(id, s => s.moves.length > state.moves.length, `${move} to reach the server`, 10000);
  assert.equal(after.moves[state.moves.length], move, 'the move the server received');
  await expectThinkingShown(page, server, id);
  await expectBoardShowsServer(page, server, id);
  return after;
}

async function downloadPgn(page, directory) {
  fs.rmSync(directory, { recursive: true, force: true });
  fs.mkdirSync(directory, { recursive: true });
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: directory });
  await page.click('#pgn');
  for (let waited = 0; waited < 10000; waited += 100) {
    const done = fs.readdirSync(directory).filter(name => !name.endsWith('.crdownload'));
    if (done.length === 1) return fs.readFileSync(path.join(directory, done[0]), 'utf8');
    await sleep(100);
  }
  throw new Error('the PGN download did not arrive');
}

// The downloaded PGN replays legally to the server's final position, with the expected tags.
async function expectPgnReplays(page, server, binary, id, reports) {
  const state = await server.state(id);
  const pgn = await replayPgn(binary, await downloadPgn(page, path.join(reports, 'download')));
  assert.deepEqual(pgn.moves, state.moves, 'PGN moves');
  assert.equal(pgn.finalFen.split(' ').slice(0, 4).join(' '), state.fen.split(' ').slice(0, 4).join(' '), 'PGN final position');
  for (const tag of ['Event', 'Date', 'White', 'Black', 'Result', 'TimeControl']) assert.ok(pgn.tags[tag], `PGN tag ${tag}`);
  assert.equal(pgn.tags.Result, state.result ?? '*', 'PGN result tag');
  assert.equal(pgn.result, state.result ?? '*', 'PGN movetext result');
  return pgn;
}

async function measureFirstLoad(page, base, reports) {
  await page.setCacheEnabled(false);
  const started = Date.now();
  await page.goto(base, { waitUntil: 'load' });
  await page.waitForFunction(() => document.querySelectorAll('#opponent option').length > 200);
  const readyMs = Date.now() - started;
  const timing = await page.evaluate(() => {
    const navigation = performance.getEntriesByType('navigation')[0];
    const resources = performance.getEntriesByType('resource');
    return {
      loadEventMs: Math.round(navigation.loadEventEnd),
      domContentLoadedMs: Math.round(navigation.domContentLoadedEventEnd),
      requests: resources.length + 1,
      transferBytes: navigation.transferSize + resources.reduce((sum, entry) => sum + entry.transferSize, 0),
      bodyBytes: navigation.encodedBodySize + resources.reduce((sum, entry) => sum + entry.encodedBodySize, 0),
    };
  });
  const figures = { ...timing, readyWithOpponentsMs: readyMs };
  fs.writeFileSync(path.join(reports, 'page-load.json'), `${JSON.stringify(figures, null, 2)}\n`);
  console.log(`first load: ${JSON.stringify(figures)}`);
  assert.ok(timing.requests >= 3 && timing.transferBytes > 0, 'the load was measured');
}

// Between the server's updates the player's running clock counts down on the page: the
// page's polls are held back meanwhile, so only its own countdown can move the clock.
async function expectOwnClockCountsDown(page) {
  assert.equal(await page.$eval('#bottom-clock', node => node.classList.contains('running')), true, 'own clock marked running');
  const held = [];
  const hold = request => (request.method() === 'GET' && request.url().includes('/api/games/') ? held.push(request) : request.continue());
  await page.setRequestInterception(true);
  page.on('request', hold);
  try {
    await sleep(400); // a poll already under way lands first
    const before = clockMs(await text(page, '#bottom-clock'));
    await sleep(1500);
    const fell = before - clockMs(await text(page, '#bottom-clock'));
    assert.ok(held.length > 0, 'the page polls while a clock runs');
    assert.ok(fell >= 1000 && fell <= 2500, `own clock fell ${fell} ms in 1.5 s`);
  } finally {
    page.off('request', hold);
    await Promise.all(held.map(request => request.continue()));
    await page.setRequestInterception(false);
  }
}

async function expectFlipTurnsBoard(page) {
  const rankOf = async square => Number((await attributes(page, `#board rect[data-square="${square}"]`, 'y'))[0]);
  const before = (await rankOf('a1')) > (await rankOf('a8'));
  await page.click('#flip');
  const after = (await rankOf('a1')) > (await rankOf('a8'));
  assert.notEqual(after, before, 'flip turns the board');
}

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
  const blackId = await startFromForm(page, { opponent: 'v1200-normal', color: 'black', clock: 'untimed', estimate: true, fen: '' });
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

// A phone-sized screen: nothing wider than the screen, the whole board in view.
async function expectFitsPhone(page) {
  const fit = await page.evaluate(() => {
    const board = document.getElementById('board').getBoundingClientRect();
    return { overflow: document.documentElement.scrollWidth - window.innerWidth, boardRight: board.right,
             boardBottom: board.bottom, width: window.innerWidth, height: window.innerHeight };
  });
  assert.ok(fit.overflow <= 0, `the page is ${fit.overflow} px wider than the screen`);
  assert.ok(fit.boardRight <= fit.width && fit.boardBottom <= fit.height, `the board fits the screen: ${JSON.stringify(fit)}`);
}

// Adaptive on a phone-sized touch screen: the estimate line appears after the rated moves.
async function adaptiveCase(page, server, binary, reports) {
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await page.goto(server.base);
  const id = await startFromForm(page, { opponent: 'adaptive', color: 'white', clock: 'untimed' });
  await expectFitsPhone(page);
  assert.equal(await visible(page, '#estimate-line'), true, 'Adaptive shows the estimate line from the start');
  const random = randomSource(Number(process.env.TALVEK_BROWSER_SEED ?? 16));
  let state = await server.state(id);
  for (let played = 0; played < MAX_PLAYER_MOVES && state.result === null && !state.estimate; played += 1)
    state = await playOneMove(page, server, id, random, tapSquare);
  assert.ok(state.estimate, `an estimate after ${state.moves.length} plies`);
  const expected = await server.waitFor(id, s => !s.thinking, 'the engine reply');
  await page.waitForFunction(label => document.getElementById('estimate-text').textContent.includes(label),
    { timeout: 5000 }, expected.estimate.label);
  const points = await page.$eval('#sparkline', node => Number(node.dataset.points));
  assert.equal(points, expected.estimate.history.length, 'sparkline points');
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
  const cases = { game: gameCase, adaptive: adaptiveCase };
  if (!cases[caseName] || !binary || !reports) throw new Error('usage: play_page_test.mjs game|adaptive <talvek> <reports dir>');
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

// Checks that what the page shows follows the server and suits the screen.
import assert from 'node:assert/strict';
import { attributes, text } from './page_driver.mjs';
import { setTimeout as sleep } from 'node:timers/promises';

function clockMs(shown) {
  const [minutes, seconds] = shown.split(':');
  return (Number(minutes) * 60 + Number(seconds)) * 1000;
}

// What the page shows besides the pieces must follow the server's state.
export async function expectMarksFollow(page, state) {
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

// While the engine thinks the page says so; a quick reply may come before the indicator shows.
export async function expectThinkingShown(page, server, id) {
  const shown = await page.waitForSelector('#thinking', { visible: true, timeout: 2000 }).then(() => true, () => false);
  if (shown) return;
  const state = await server.state(id);
  assert.ok(!state.thinking || state.result !== null, 'the thinking indicator while the engine thinks');
}

// Between the server's updates the player's running clock counts down on the page: the
// page's polls are held back meanwhile, so only its own countdown can move the clock.
export async function expectOwnClockCountsDown(page) {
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

export async function expectFlipTurnsBoard(page) {
  const rankOf = async square => Number((await attributes(page, `#board rect[data-square="${square}"]`, 'y'))[0]);
  const before = (await rankOf('a1')) > (await rankOf('a8'));
  await page.click('#flip');
  const after = (await rankOf('a1')) > (await rankOf('a8'));
  assert.notEqual(after, before, 'flip turns the board');
}

// A phone-sized screen: nothing wider than the screen, the whole board in view.
export async function expectFitsPhone(page) {
  const fit = await page.evaluate(() => {
    const board = document.getElementById('board').getBoundingClientRect();
    return { overflow: document.documentElement.scrollWidth - window.innerWidth, boardRight: board.right,
             boardBottom: board.bottom, width: window.innerWidth, height: window.innerHeight };
  });
  assert.ok(fit.overflow <= 0, `the page is ${fit.overflow} px wider than the screen`);
  assert.ok(fit.boardRight <= fit.width && fit.boardBottom <= fit.height, `the board fits the screen: ${JSON.stringify(fit)}`);
}

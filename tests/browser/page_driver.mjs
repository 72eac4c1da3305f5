// Drives the play page like a player: reads the board, clicks and drags squares.
import { placementEntries } from './fen.mjs';
import { setTimeout as sleep } from 'node:timers/promises';

// Every read runs in one evaluation, since the page may redraw the board between two steps.
export async function boardEntries(page) {
  const pieces = await page.evaluate(() => [...document.querySelectorAll('#board [data-piece]')]
    .map(node => `${node.dataset.square}:${node.dataset.piece}`));
  return pieces.sort();
}

function squareCentre(page, square) {
  return page.evaluate(name => {
    const rect = document.querySelector(`#board rect[data-square="${name}"]`).getBoundingClientRect();
    return { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
  }, square);
}

export async function clickSquare(page, square) {
  const { x, y } = await squareCentre(page, square);
  await page.mouse.click(x, y);
}

export async function tapSquare(page, square) {
  const { x, y } = await squareCentre(page, square);
  await page.touchscreen.tap(x, y);
}

export async function dragPiece(page, from, to) {
  const start = await squareCentre(page, from);
  const end = await squareCentre(page, to);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(end.x, end.y, { steps: 10 });
  await page.mouse.up();
}

export async function hintedSquares(page) {
  const hints = await page.evaluate(() => [...document.querySelectorAll('#board [data-hint]')].map(node => node.dataset.hint));
  return hints.sort();
}

// Waits until the board shows the server's current position; fails with the difference.
export async function expectBoardShowsServer(page, server, id, ms = 5000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const state = await server.state(id);
    const shown = await boardEntries(page);
    const expected = placementEntries(state.fen);
    if (shown.join() === expected.join()) return state;
    if (Date.now() > deadline) {
      const missing = expected.filter(entry => !shown.includes(entry));
      const extra = shown.filter(entry => !expected.includes(entry));
      throw new Error(`board differs from the server's ${state.fen}: missing ${missing}, extra ${extra}`);
    }
    await sleep(100);
  }
}

// One attribute of every element the selector finds, read in a single evaluation.
export function attributes(page, selector, attribute) {
  return page.evaluate((query, name) => [...document.querySelectorAll(query)].map(node => node.getAttribute(name)), selector, attribute);
}

export async function visible(page, selector) {
  return page.$eval(selector, node => node.offsetParent !== null && !node.classList.contains('hidden'));
}

export async function text(page, selector) {
  return page.$eval(selector, node => node.textContent.trim());
}

export async function startFromForm(page, { opponent, color, clock, estimate = false, fen }) {
  await page.waitForFunction(() => document.querySelectorAll('#opponent option').length > 200);
  if (fen !== undefined) await page.$eval('#start-fen', (node, value) => { node.value = value; }, fen);
  await page.select('#opponent', opponent);
  await page.click(`input[name=color][value=${color}]`);
  await page.select('#clock', clock);
  const checked = await page.$eval('#estimate', node => node.checked);
  if (checked !== estimate && !(await page.$eval('#estimate', node => node.disabled))) await page.click('#estimate');
  const previous = await page.$eval('#game', node => node.dataset.gameId ?? '');
  await page.click('#start');
  await page.waitForFunction(last => (document.getElementById('game').dataset.gameId ?? '') !== last, {}, previous);
  return page.$eval('#game', node => node.dataset.gameId);
}

// The game review on the page: a game played and reviewed (cancelled once first), its plots
// and marks against the server's review, the board following clicks on the plots and the moves
// and the arrow keys; a pasted PGN with a mate reviewed; a broken PGN refused with one line.
import assert from 'node:assert/strict';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { positionShare } from '../../data/web/js/review_graph.js';
import { placementEntries } from './fen.mjs';
import { startFromForm, text, visible } from './page_driver.mjs';
import { playOneMove, randomSource } from './player.mjs';

const PLAYER_MOVES = 8;
// Scholar's mate as people write it down: tags, a comment, a variation, a NAG, annotations.
const MATE_PGN = `[Event "Casual"]
[White "Anna"]
[Black "Ben"]
[Result "1-0"]

1. e4 e5 2. Bc4 {aiming at f7} Nc6 3. Qh5 $6 Nf6?? (3... g6 4. Qf3 Nf6) 4. Qxf7# 1-0`;
const AFTER_NF6 = 6; // the position after 3... Nf6: White mates at once
const BROKEN_PGN = '1. e4 e5 2. Nf3 Nf3 3. Bb5';
const BROKEN_MESSAGE = "cannot review that PGN: move 2 for Black, 'Nf3', is not a legal move there";

const reviewBoard = page => page.evaluate(() => [...document.querySelectorAll('#review-board [data-piece]')]
  .map(node => `${node.dataset.square}:${node.dataset.piece}`).sort());
const shownPosition = page => page.$eval('#review', node => Number(node.dataset.position));
const reviewId = page => page.$eval('#review', node => node.dataset.reviewId ?? '');

// The review's board, cursor and position line must show position `index` of the server's review.
async function expectShows(page, review, index, how) {
  await page.waitForFunction(wanted => document.getElementById('review').dataset.position === String(wanted), { timeout: 3000 }, index)
    .catch(async () => assert.fail(`${how}: the page shows position ${await shownPosition(page)}, not ${index}`));
  assert.deepEqual(await reviewBoard(page), placementEntries(review.positions[index].fen), `${how}: the board at position ${index}`);
  const cursors = await page.$$eval('.review-cursor', nodes => nodes.map(node => Number(node.dataset.position)));
  assert.deepEqual(cursors, [index, index], `${how}: both plots' cursors`);
}

async function waitForReview(page, server, status, ms = 300000) {
  const id = await reviewId(page);
  const deadline = Date.now() + ms;
  for (;;) {
    const review = await server.review(id);
    if (review.status === status) {
      await page.waitForFunction(wanted => document.getElementById('review-progress').textContent.startsWith(wanted),
        { timeout: 5000 }, status === 'done' ? 'Reviewed' : 'Review cancelled');
      return review;
    }
    assert.equal(review.status, 'running', `the review ended ${review.status}: ${review.message}`);
    if (Date.now() > deadline) throw new Error(`the review is still at ${review.done}/${review.total}`);
    await sleep(200);
  }
}

// The plots and the move list carry what the server found: every searched position drawn,
// the marked sides' judged moves marked in both places, each side's estimates plotted.
async function expectPlotsFollow(page, review) {
  const sides = review.player ? [review.player] : ['white', 'black'];
  const whiteStarts = review.positions[0].fen.split(' ')[1] === 'w';
  const mover = ply => ((ply % 2 === 0) === whiteStarts ? 'white' : 'black');
  const judged = review.moves.flatMap((move, ply) => (move.judgement && sides.includes(mover(ply)) ? [`${ply + 1}:${move.judgement}`] : []));
  assert.equal(await page.$eval('#review-eval', node => node.dataset.points), String(review.total), 'one graph point per position');
  const marks = await page.$$eval('#review-eval .review-mark', nodes => nodes.map(node => `${node.dataset.position}:${node.dataset.judgement}`));
  assert.deepEqual(marks, judged, 'the graph marks the judged moves');
  const signed = await page.$$eval('#review-moves [data-judgement]', nodes => nodes.map(node => `${Number(node.dataset.ply) + 1}:${node.dataset.judgement}`));
  assert.deepEqual(signed, judged, 'the move list marks the judged moves');
  for (const side of ['white', 'black']) {
    const estimated = review.moves.filter(move => move.estimates[side]).length;
    assert.equal(await page.$eval('#review-estimates', (node, key) => node.dataset[key], `${side}Points`), String(estimated), `${side}'s estimates plotted`);
  }
  assert.ok(review.moves.some(move => move.estimates.white) && review.moves.some(move => move.estimates.black), 'both sides have estimates');
  const thresholds = await text(page, '#review-thresholds');
  for (const words of [`depth-${review.depth}`, `inaccuracy (?!) ${review.thresholds.inaccuracy} cp`, `mistake (?) ${review.thresholds.mistake}`,
                       `blunder (??) ${review.thresholds.blunder}`, `±${(review.clamp_cp / 100).toFixed(2)}, mates included`])
    assert.ok(thresholds.includes(words), `"${words}" in "${thresholds}"`);
  return judged;
}

async function clickPlotAt(page, selector, index, total) {
  const box = await page.$eval(selector, node => { const r = node.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; });
  await page.mouse.click(box.x + positionShare(index, total) * box.width, box.y + box.height / 2);
}

// Plots, moves and keys all move the board.
async function expectStepping(page, review, judged) {
  const last = review.total - 1;
  const middle = Math.floor(review.total / 2);
  await clickPlotAt(page, '#review-eval', middle, review.total);
  await expectShows(page, review, middle, 'a click on the score graph');
  await clickPlotAt(page, '#review-estimates', 2, review.total);
  await expectShows(page, review, 2, 'a click on the estimate plot');
  if (judged.length > 0) {
    const target = Number(judged[0].split(':')[0]);
    await page.click(`#review-eval .review-mark[data-position="${target}"]`);
    await expectShows(page, review, target, 'a click on a mark');
  }
  await page.click('#review-moves [data-ply="0"]');
  await expectShows(page, review, 1, 'a click on the first move');
  const keys = [['ArrowLeft', 0], ['ArrowLeft', 0], ['ArrowRight', 1], ['ArrowRight', 2], ['End', last], ['ArrowRight', last], ['Home', 0]];
  for (const [key, index] of keys) {
    await page.keyboard.press(key);
    await expectShows(page, review, index, key);
  }
}

async function playAGame(page, server) {
  const id = await startFromForm(page, { opponent: 'v1200-normal', color: 'white', clock: 'untimed' });
  const random = randomSource(Number(process.env.TALVEK_BROWSER_SEED ?? 16));
  let state = await server.state(id);
  for (let played = 0; played < PLAYER_MOVES && state.result === null; played += 1) state = await playOneMove(page, server, id, random);
  state = await server.waitFor(id, s => !s.thinking, 'the engine to finish thinking');
  await page.waitForFunction(over => !document.getElementById('review-game').classList.contains('hidden') === over, { timeout: 5000 }, state.result !== null)
    .catch(() => assert.fail(`the review button is offered exactly when the game is over (${JSON.stringify(state.end)})`));
  if (state.result === null) {
    await page.click('#resign');
    await page.click('#resign');
    state = await server.waitFor(id, s => s.result !== null, 'the resignation');
  }
  await page.waitForSelector('#review-game', { visible: true });
  return state;
}

export async function reviewCase(page, server, binary, reports) {
  await page.goto(server.base);
  const game = await playAGame(page, server);
  const gameEngines = server.engineProcessIds().length;

  // Cancelled at once: the page says where it stopped and the review's engine ends.
  await page.click('#review-game');
  await page.waitForSelector('#review', { visible: true });
  assert.equal(await visible(page, '#game'), false, 'the review takes the game view\'s place');
  assert.match(await text(page, '#review-progress'), /^Reviewing \d+\/\d+…$/);
  assert.equal((await server.review(await reviewId(page))).total, game.moves.length + 1, 'a position per move and the start');
  await page.click('#review-cancel');
  const cancelled = await waitForReview(page, server, 'cancelled');
  assert.equal(await text(page, '#review-progress'), `Review cancelled at ${cancelled.done}/${cancelled.total}`);
  assert.equal(await visible(page, '#review-cancel'), false, 'nothing left to cancel');
  for (let waited = 0; server.engineProcessIds().length > gameEngines && waited < 50; waited += 1) await sleep(100);
  assert.equal(server.engineProcessIds().length, gameEngines, "the cancelled review's engine has ended");

  // Back to the game and reviewed in full.
  await page.click('#review-close');
  assert.equal(await visible(page, '#game'), true, 'closing the review shows the game again');
  await page.click('#review-game');
  await page.waitForFunction(old => document.getElementById('review').dataset.reviewId !== old, {}, cancelled.id);
  const progress = [];
  const review = await (async () => {
    for (;;) {
      progress.push(await text(page, '#review-progress'));
      const state = await server.review(await reviewId(page));
      if (state.status !== 'running') return waitForReview(page, server, 'done');
      await sleep(300);
    }
  })();
  console.log(`review progress seen: ${[...new Set(progress)].slice(0, 4).join(' | ')} …`);
  assert.ok(progress.some(line => /^Reviewing \d+\/\d+…$/.test(line)), 'progress shown while the review runs');
  assert.equal(review.player, 'white');
  assert.deepEqual(review.positions.slice(1).map(position => position.move), game.moves, 'the review holds the game played');
  const judged = await expectPlotsFollow(page, review);
  console.log(`reviewed ${review.total} positions at depth ${review.depth}: ${await text(page, '#review-summary')}`);
  await expectStepping(page, review, judged);
  const shown = judged.length > 0 ? Number(judged.at(-1).split(':')[0]) : Math.floor(review.total / 2);
  await page.click(`#review-moves [data-ply="${shown - 1}"]`);
  await expectShows(page, review, shown, 'the move for the picture');
  await page.screenshot({ path: path.join(reports, 'play-page-review.png'), fullPage: true });

  // A pasted game: both sides marked, the mate read and shown.
  await page.click('#review-close');
  await page.click('#new-game');
  await page.click('#review-details summary');
  await page.type('#review-pgn', MATE_PGN);
  const previous = await reviewId(page);
  await page.click('#review-start');
  await page.waitForFunction(old => document.getElementById('review').dataset.reviewId !== old, {}, previous);
  assert.equal(await visible(page, '#setup'), false, 'the review takes the form\'s place');
  const pasted = await waitForReview(page, server, 'done');
  assert.deepEqual([pasted.white, pasted.black, pasted.result, pasted.player], ['Anna', 'Ben', '1-0', null]);
  assert.deepEqual(pasted.positions.slice(1).map(position => position.san), ['e4', 'e5', 'Bc4', 'Nc6', 'Qh5', 'Nf6', 'Qxf7#']);
  assert.deepEqual([pasted.scores[AFTER_NF6], pasted.scores.at(-1)], [{ mate: 1 }, { mate: 0 }], 'mate in one, then mate on the board');
  assert.equal(pasted.moves[AFTER_NF6 - 1].judgement, 'blunder', '3... Nf6 walks into mate');
  await expectPlotsFollow(page, pasted);
  assert.equal(await text(page, '#review-title'), 'Anna – Ben · 1-0');
  await page.keyboard.press('End');
  await expectShows(page, pasted, pasted.total - 1, 'End');
  assert.match(await text(page, '#review-position'), /^4\. Qxf7# · checkmate$/);
  await page.click(`#review-moves [data-ply="${AFTER_NF6 - 1}"]`);
  await expectShows(page, pasted, AFTER_NF6, 'the blunder');
  assert.match(await text(page, '#review-position'), /^3… Nf6\?\? · \+M1 · blunder: lost \d+ cp$/);

  // A broken one: one line saying what is wrong, and no review.
  await page.click('#review-close');
  await page.click('#new-game');
  await page.$eval('#review-pgn', node => { node.value = ''; });
  await page.type('#review-pgn', BROKEN_PGN);
  await page.click('#review-start');
  await page.waitForFunction(() => document.getElementById('review-error').textContent !== '', { timeout: 5000 });
  assert.equal(await text(page, '#review-error'), BROKEN_MESSAGE);
  assert.equal(await visible(page, '#review'), false, 'no review of a broken PGN');
  assert.equal(await reviewId(page), pasted.id, 'no new review started');
}

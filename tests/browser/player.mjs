// The test's player: waits for its turn and plays random legal moves through the page.
import assert from 'node:assert/strict';
import { clickSquare, expectBoardShowsServer, hintedSquares } from './page_driver.mjs';
import { expectMarksFollow, expectThinkingShown } from './page_checks.mjs';

// Small seeded generator, so a failing game can be replayed with the printed seed.
export function randomSource(seed) {
  let value = seed >>> 0;
  return () => {
    value = (value + 0x6d2b79f5) >>> 0;
    let t = Math.imul(value ^ (value >>> 15), 1 | value);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The player's turn (or the end) with the page showing it, so nothing on the page moves meanwhile.
export async function playerTurn(page, server, id) {
  await server.waitFor(id, s => s.result !== null || (s.legal.length > 0 && !s.thinking), "the player's turn", 120000);
  return expectBoardShowsServer(page, server, id);
}

// Waits for the player's turn, then plays one random legal move by clicking (or tapping) two squares.
export async function playOneMove(page, server, id, random, pressSquare = clickSquare) {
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

// Unit tests of the play page's pure functions, run by node without a browser.
import assert from 'node:assert/strict';
import test from 'node:test';
import { bannerWords } from '../../data/web/js/banner.js';
import { clockText } from '../../data/web/js/clocks.js';
import { estimateText } from '../../data/web/js/estimate.js';
import { kingSquare, parseFen } from '../../data/web/js/fen.js';

test('clock text: minutes and seconds, tenths in the last ten seconds, never a rounded-up ten', () => {
  const cases = [[300000, '5:00'], [299001, '5:00'], [61000, '1:01'], [60001, '1:01'], [10000, '0:10'],
                 [9999, '0:09.9'], [9950, '0:09.9'], [1234, '0:01.2'], [99, '0:00.0'], [0, '0:00.0']];
  for (const [ms, shown] of cases) assert.equal(clockText(ms), shown, `${ms} ms`);
});

test('banner: every end reason has its own title and the outcome is seen from the player', () => {
  const reasons = ['checkmate', 'stalemate', 'threefold', 'fifty', 'insufficient', 'time', 'resignation', 'engine'];
  const titles = reasons.map(reason => bannerWords({ result: '1/2-1/2', player: 'white', end: { reason, message: 'm' } }).title);
  assert.equal(new Set(titles).size, reasons.length, titles.join(' / '));
  assert.ok(titles.every(title => !title.startsWith('Game over')), titles.join(' / '));
  const outcome = (result, player) => bannerWords({ result, player, end: { reason: 'checkmate', message: 'x' } }).title;
  assert.match(outcome('1-0', 'white'), /You win \(1-0\)$/);
  assert.match(outcome('1-0', 'black'), /You lose \(1-0\)$/);
  assert.match(outcome('0-1', 'black'), /You win \(0-1\)$/);
  assert.match(outcome('0-1', 'white'), /You lose \(0-1\)$/);
  assert.match(outcome('1/2-1/2', 'black'), /Draw \(1\/2-1\/2\)$/);
  assert.equal(bannerWords({ result: '0-1', player: 'white', end: { reason: 'time', message: 'White lost on time' } }).detail, 'White lost on time');
});

test('FEN reading: pieces, side to move, move number and kings', () => {
  const start = parseFen('rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1');
  assert.equal(start.pieces.size, 32);
  assert.deepEqual([start.pieces.get('a1'), start.pieces.get('e1'), start.pieces.get('d8'), start.pieces.get('h7')], ['wR', 'wK', 'bQ', 'bP']);
  assert.equal(start.pieces.has('e4'), false);
  assert.deepEqual([start.turn, start.fullmove], ['white', 1]);
  const endgame = parseFen('8/4P3/8/8/8/8/k7/4K3 b - - 3 41');
  assert.deepEqual([...endgame.pieces].sort(), [['a2', 'bK'], ['e1', 'wK'], ['e7', 'wP']]);
  assert.deepEqual([endgame.turn, endgame.fullmove], ['black', 41]);
  assert.deepEqual([kingSquare(endgame.pieces, 'white'), kingSquare(endgame.pieces, 'black')], ['e1', 'a2']);
});

test('estimate text: the band once the estimate is informative; the old lines from an engine without sigma', () => {
  const population = { mean: 1500, sigma: 400, range_z: 1.28 };
  const cases = [
    [null, population, 'Your estimate: not enough moves yet'],
    [{ elo: 1547, low: 1296, high: 1798, sigma: 420, informative: false }, population, 'Your estimate: not enough moves yet'],
    [{ elo: 1547, low: 1296, high: 1798, sigma: 196, informative: true }, population, 'Your estimate: about 1550 (1300–1800)'],
    [{ elo: 1544, low: 1304, high: 1785, sigma: 188, informative: true, firm: true, label: '1544' }, population, 'Your estimate: about 1540 (1300–1790)'],
    // An engine that prints no sigma and no population: as before, figures unrounded.
    [null, null, 'Your estimate: not enough moves yet'],
    [{ elo: 1650, low: 1450, high: 1850, firm: false, label: '1450-1850' }, null, 'Your live estimate: 1450 to 1850 Elo (not yet firm)'],
    [{ elo: 1650, low: 1480, high: 1820, firm: true, label: '1650' }, null, 'Your live estimate: 1650 Elo (1480 to 1820)'],
    [{ elo: 2900, label: '>2800' }, undefined, 'Your live estimate: >2800 Elo'],
  ];
  for (const [estimate, known, shown] of cases) assert.equal(estimateText(estimate, known), shown, JSON.stringify(estimate));
});

// Unit tests of the review's words and scales, run by node without a browser.
import assert from 'node:assert/strict';
import test from 'node:test';
import { estimateSummary, graphScore, judgementSummary, markedMoves, positionText, progressText, scoreText,
         thresholdsText } from '../../data/web/js/review_words.js';

const WHITE_TO_MOVE = '6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1';
const BLACK_TO_MOVE = '6k1/5ppp/8/8/8/8/5PPP/R5K1 b - - 0 12';

// A review of four moves from a position with Black to move: 12… a, 13. b, 13… c, 14. d.
function review(fields = {}) {
  const judged = [null, 'mistake', 'blunder', 'inaccuracy'];
  return {
    status: 'done', done: 5, total: 5, depth: 12, clamp_cp: 1000, message: null, player: null,
    thresholds: { inaccuracy: 50, mistake: 100, blunder: 300 },
    positions: [{ fen: BLACK_TO_MOVE, san: null }, ...['a6', 'Rb1', 'Kf8', 'Rb8#'].map(san => ({ fen: WHITE_TO_MOVE, san }))],
    scores: [{ cp: 20 }, { cp: -15 }, { cp: 160 }, { mate: 1 }, { mate: 0 }],
    moves: judged.map((judgement, ply) => ({ judgement, loss: judgement ? 100 * (ply + 1) : 10, estimates: { white: null, black: null } })),
    ...fields,
  };
}

test('scores read as players say them, mates in moves', () => {
  const cases = [[{ cp: 35 }, '+0.35'], [{ cp: 0 }, '+0.00'], [{ cp: -120 }, '\u22121.20'], [{ cp: 1773 }, '+17.73'],
                 [{ mate: 3 }, '+M3'], [{ mate: -2 }, '\u2212M2'], [{ mate: 0 }, 'checkmate'], [null, '']];
  for (const [score, shown] of cases) assert.equal(scoreText(score), shown, JSON.stringify(score));
});

test('the graph clamps centipawns and puts a mate at the clamp of its winner', () => {
  const cases = [[{ cp: 35 }, WHITE_TO_MOVE, 35], [{ cp: 2400 }, WHITE_TO_MOVE, 1000], [{ cp: -1001 }, WHITE_TO_MOVE, -1000],
                 [{ mate: 4 }, BLACK_TO_MOVE, 1000], [{ mate: -1 }, WHITE_TO_MOVE, -1000],
                 // Mated on the board: the side to move has lost.
                 [{ mate: 0 }, WHITE_TO_MOVE, -1000], [{ mate: 0 }, BLACK_TO_MOVE, 1000], [null, WHITE_TO_MOVE, null]];
  for (const [score, fen, value] of cases) assert.equal(graphScore(score, fen, 1000), value, `${JSON.stringify(score)} ${fen}`);
});

test('marks: the player\'s moves in a game played here, both sides\' in a pasted one', () => {
  const plies = moves => moves.map(move => `${move.ply}:${move.judgement}`);
  assert.deepEqual(plies(markedMoves(review())), ['1:mistake', '2:blunder', '3:inaccuracy']);
  assert.deepEqual(plies(markedMoves(review({ player: 'white' }))), ['1:mistake', '3:inaccuracy']);
  assert.deepEqual(plies(markedMoves(review({ player: 'black' }))), ['2:blunder']);
  assert.equal(judgementSummary(review({ player: 'white' })), 'Your moves: 1 inaccuracy, 1 mistake, 0 blunders');
  assert.equal(judgementSummary(review()), 'White: 1 inaccuracy, 1 mistake, 0 blunders · Black: 0 inaccuracies, 0 mistakes, 1 blunder');
});

test('a position is named by its move number, its mark, its score and its loss', () => {
  const shown = review();
  assert.deepEqual([0, 1, 2, 3, 4].map(index => positionText(shown, index)), [
    'Start · +0.20', '12… a6 · \u22120.15', '13. Rb1? · +1.60 · mistake: lost 200 cp',
    '13… Kf8?? · +M1 · blunder: lost 300 cp', '14. Rb8#?! · checkmate · inaccuracy: lost 400 cp']);
  assert.equal(positionText(review({ scores: [{ cp: 20 }] }), 2), '13. Rb1? · mistake: lost 200 cp', 'not searched yet');
});

test('progress, the rules judged by and the estimates in words', () => {
  assert.equal(progressText(review({ status: 'running', done: 2 })), 'Reviewing 2/5…');
  assert.equal(progressText(review()), 'Reviewed: every position searched to depth 12');
  assert.equal(progressText(review({ status: 'cancelled', done: 3 })), 'Review cancelled at 3/5');
  assert.equal(progressText(review({ status: 'failed', done: 1, message: 'its engine stopped' })), 'Review stopped at 1/5: its engine stopped');
  assert.equal(thresholdsText(review({ depth: 10, thresholds: { inaccuracy: 40, mistake: 90, blunder: 250 }, clamp_cp: 800 })),
    'A move is marked by what it loses against a depth-10 search of each position: inaccuracy (?!) 40 cp or more, ' +
    'mistake (?) 90, blunder (??) 250. Scores beyond ±8.00, mates included, are drawn and counted as ±8.00.');
  const estimates = review();
  estimates.moves[1].estimates.white = { elo: 1547, low: 1296, high: 1798, informative: true };
  estimates.moves[2].estimates.black = { elo: 1400, low: 1100, high: 1700, informative: false };
  assert.equal(estimateSummary(estimates), 'Estimates over the game: White about 1550 (1300–1800) · Black not enough moves yet');
});

// The review's two plots over the game's positions: the score (White up, clamped) with the
// marked moves, and both sides' whole-game estimates with their ranges. They share the x axis
// and a cursor at the position shown; a click anywhere on either picks the nearest position.
import { svgElement } from './dom.js';
import { graphScore, markedMoves } from './review_words.js';

const WIDTH = 300;
const LEFT = 30; // room for the scale's figures
const PAD = 6;
const EVAL_HEIGHT = 120;
const ESTIMATE_HEIGHT = 90;
const SIDES = ['white', 'black'];

const xOf = (index, total) => LEFT + index * (WIDTH - LEFT - PAD) / Math.max(1, total - 1);

// Where position `index` of `total` lies across both plots, as a share of their width.
export const positionShare = (index, total) => xOf(index, total) / WIDTH;

function label(x, y, text) {
  return svgElement('text', { x, y, class: 'plot-label', 'text-anchor': 'end' }, [text]);
}

function cursor(index, total, height) {
  const x = xOf(index, total);
  return svgElement('line', { x1: x, x2: x, y1: 0, y2: height, class: 'review-cursor', 'data-position': String(index) });
}

function drawEval(svg, review, current) {
  const total = review.total;
  const clamp = review.clamp_cp;
  const y = score => EVAL_HEIGHT / 2 - score / clamp * (EVAL_HEIGHT / 2 - PAD);
  const graphed = review.scores.map((score, index) => graphScore(score, review.positions[index].fen, clamp));
  const points = graphed.flatMap((score, index) => (score === null ? [] : [[xOf(index, total), y(score)]]));
  const children = [
    svgElement('rect', { x: LEFT, y: 0, width: WIDTH - LEFT, height: EVAL_HEIGHT / 2, class: 'graph-white' }),
    svgElement('rect', { x: LEFT, y: EVAL_HEIGHT / 2, width: WIDTH - LEFT, height: EVAL_HEIGHT / 2, class: 'graph-black' }),
    svgElement('line', { x1: LEFT, x2: WIDTH, y1: EVAL_HEIGHT / 2, y2: EVAL_HEIGHT / 2, class: 'graph-zero' }),
    label(LEFT - 4, PAD + 4, `+${clamp / 100}`),
    label(LEFT - 4, EVAL_HEIGHT / 2 + 3, '0'),
    label(LEFT - 4, EVAL_HEIGHT - PAD + 2, `\u2212${clamp / 100}`),
  ];
  if (points.length > 0) {
    const area = [[points[0][0], EVAL_HEIGHT / 2], ...points, [points[points.length - 1][0], EVAL_HEIGHT / 2]];
    children.push(svgElement('polygon', { points: area.map(point => point.join(',')).join(' '), class: 'graph-area' }));
    children.push(svgElement('polyline', { points: points.map(point => point.join(',')).join(' '), class: 'graph-line' }));
  }
  children.push(cursor(current, total, EVAL_HEIGHT));
  for (const { ply, judgement } of markedMoves(review)) {
    const score = graphed[ply + 1];
    if (score === null || score === undefined) continue;
    children.push(svgElement('circle', { cx: xOf(ply + 1, total), cy: y(score), r: 4, class: `review-mark ${judgement}`,
                                         'data-position': String(ply + 1), 'data-judgement': judgement }));
  }
  svg.replaceChildren(...children);
  svg.dataset.points = String(points.length);
}

function drawEstimates(svg, review, current) {
  const total = review.total;
  const series = Object.fromEntries(SIDES.map(side => [side, review.moves.flatMap((move, ply) => {
    const estimate = move.estimates[side];
    return estimate ? [{ index: ply + 1, ...estimate }] : [];
  })]));
  const all = SIDES.flatMap(side => series[side]);
  const children = [];
  if (all.length > 0) {
    const low = Math.min(...all.map(point => point.low));
    const high = Math.max(...all.map(point => point.high));
    const y = elo => PAD + (high - elo) / (high - low || 1) * (ESTIMATE_HEIGHT - 2 * PAD);
    children.push(label(LEFT - 4, PAD + 4, String(Math.round(high))), label(LEFT - 4, ESTIMATE_HEIGHT - PAD + 2, String(Math.round(low))));
    for (const side of SIDES) {
      const points = series[side];
      if (points.length === 0) continue;
      const band = [...points.map(point => [xOf(point.index, total), y(point.high)]),
                    ...points.slice().reverse().map(point => [xOf(point.index, total), y(point.low)])];
      children.push(svgElement('polygon', { points: band.map(point => point.join(',')).join(' '), class: `estimate-range ${side}` }));
      children.push(svgElement('polyline', { points: points.map(point => `${xOf(point.index, total)},${y(point.elo)}`).join(' '),
                                             class: `estimate-line ${side}` }));
    }
  }
  children.push(cursor(current, total, ESTIMATE_HEIGHT));
  svg.replaceChildren(...children);
  for (const side of SIDES) svg.dataset[`${side}Points`] = String(series[side].length);
}

// The position nearest to where the plot was clicked.
function pickedIndex(svg, event, total) {
  const box = svg.getBoundingClientRect();
  const x = (event.clientX - box.left) / box.width * WIDTH;
  const step = (WIDTH - LEFT - PAD) / Math.max(1, total - 1);
  return Math.max(0, Math.min(total - 1, Math.round((x - LEFT) / step)));
}

// plots: { evaluation, estimates } (SVG elements); onPick(index) when one is clicked.
export function createReviewPlots(plots, onPick) {
  const state = { total: 1 };
  plots.evaluation.setAttribute('viewBox', `0 0 ${WIDTH} ${EVAL_HEIGHT}`);
  plots.estimates.setAttribute('viewBox', `0 0 ${WIDTH} ${ESTIMATE_HEIGHT}`);
  for (const svg of Object.values(plots)) svg.addEventListener('click', event => onPick(pickedIndex(svg, event, state.total)));
  return (review, current) => {
    state.total = review.total;
    drawEval(plots.evaluation, review, current);
    drawEstimates(plots.estimates, review, current);
  };
}

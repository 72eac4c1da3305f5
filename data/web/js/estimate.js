// The player's live Elo estimate and a sparkline of how it moved over the game.
import { svgElement, show } from './dom.js';

const WIDTH = 120;
const HEIGHT = 32;
const MARGIN = 3; // keeps the end dot inside the box

export function renderEstimate(line, text, sparkline, state) {
  const wanted = state.live_estimate || state.opponent.id === 'adaptive';
  show(line, wanted);
  if (!wanted) return;
  const estimate = state.estimate;
  if (!estimate) {
    text.textContent = 'Live estimate: waiting for your first rated moves';
    sparkline.replaceChildren();
    return;
  }
  text.textContent = estimateText(estimate);
  drawSparkline(sparkline, estimate.history ?? []);
}

// The range until the estimate is firm, then the figure with its range.
export function estimateText(estimate) {
  const hasRange = Number.isFinite(estimate.low) && Number.isFinite(estimate.high);
  if (!hasRange) return `Your live estimate: ${estimate.label ?? estimate.elo} Elo`;
  if (!estimate.firm) return `Your live estimate: ${estimate.low} to ${estimate.high} Elo (not yet firm)`;
  return `Your live estimate: ${estimate.elo} Elo (${estimate.low} to ${estimate.high})`;
}

function drawSparkline(svg, history) {
  if (history.length === 0) {
    svg.replaceChildren();
    return;
  }
  const low = Math.min(...history) - 50;
  const high = Math.max(...history) + 50;
  const step = history.length > 1 ? (WIDTH - 2 * MARGIN) / (history.length - 1) : 0;
  const points = history.map((elo, index) =>
    [MARGIN + index * step, HEIGHT - MARGIN - (elo - low) / (high - low) * (HEIGHT - 2 * MARGIN)]);
  const [lastX, lastY] = points[points.length - 1];
  svg.replaceChildren(
    svgElement('polyline', { points: points.map(point => point.join(',')).join(' '), class: 'spark' }),
    svgElement('circle', { cx: lastX, cy: lastY, r: 2.5, class: 'spark-end' }));
  svg.dataset.points = String(history.length);
}

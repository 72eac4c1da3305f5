// The player's live Elo estimate, shown as a band once it says something about the player,
// and a sparkline of how it moved over the game.
import { svgElement, show } from './dom.js';

const WIDTH = 120;
const HEIGHT = 32;
const MARGIN = 3; // keeps the end dot inside the box
// A range spans hundreds of Elo; figures to the unit would claim a precision they lack.
const SHOWN_STEP = 10;

const rounded = elo => Math.round(elo / SHOWN_STEP) * SHOWN_STEP;

// "about 1550 (1300–1800)"
export function aboutText(elo, low, high) {
  return `about ${rounded(elo)} (${rounded(low)}–${rounded(high)})`;
}

// elements: { line, text, sparkline, scale }; the scale note is shown with the band.
export function renderEstimate(elements, state) {
  const wanted = state.live_estimate || state.opponent.id === 'adaptive';
  show(elements.line, wanted);
  const banded = wanted && state.population != null && state.estimate?.informative === true;
  show(elements.scale, banded);
  if (!wanted) return;
  elements.text.textContent = estimateText(state.estimate, state.population);
  drawSparkline(elements.sparkline, state.estimate?.history ?? []);
}

// With the population the estimate was calibrated on, the band once the estimate is
// informative; from an engine that prints no population, the range until the estimate is
// firm and then the figure with its range. Nothing to show yet reads the same either way.
export function estimateText(estimate, population) {
  if (!estimate || (population && !estimate.informative)) return 'Your estimate: not enough moves yet';
  if (population) return `Your estimate: ${aboutText(estimate.elo, estimate.low, estimate.high)}`;
  const hasRange = Number.isFinite(estimate.low) && Number.isFinite(estimate.high);
  if (!hasRange) return `Your live estimate: ${estimate.label ?? estimate.elo} Elo`;
  if (!estimate.firm) return `Your live estimate: ${estimate.low} to ${estimate.high} Elo (not yet firm)`;
  return `Your live estimate: ${estimate.elo} Elo (${estimate.low} to ${estimate.high})`;
}

function drawSparkline(svg, history) {
  if (history.length === 0) {
    svg.replaceChildren();
    delete svg.dataset.points;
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

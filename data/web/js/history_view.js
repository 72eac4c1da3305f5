// The player's past games on the setup panel: the estimate over all of them with its range,
// a plot of each game's estimate with its range as a bar over the combined range, and what
// the storage allowed.
import { combineEstimates } from './combine.js';
import { svgElement, show } from './dom.js';
import { aboutText } from './estimate.js';

const WIDTH = 280;
const HEIGHT = 96;
const LEFT = 34; // room for the scale's figures
const PAD = 8;
const POINT_STEP_MAX = 24; // a few games are not stretched across the whole width

// The combined estimate of the history, or null when it has none.
export function combinedEstimate(history) {
  return history.population ? combineEstimates(history.games, history.population) : null;
}

// elements: { section, summary, plot, notice, forget }
export function renderHistory(elements, history) {
  const combined = combinedEstimate(history);
  const count = combined?.games ?? 0;
  const band = document.createElement('span');
  band.className = 'band';
  band.textContent = combined ? aboutText(combined.elo, combined.low, combined.high) : '';
  elements.summary.replaceChildren(combined ? `Over your ${count} ${count === 1 ? 'game' : 'games'}: ` : '', band);
  show(elements.summary, combined !== null);
  drawPlot(elements.plot, history, combined);
  elements.notice.textContent = history.notice;
  show(elements.notice, history.notice !== '');
  show(elements.forget, history.games.length > 0);
  show(elements.section, history.games.length > 0 || history.notice !== '');
}

function drawPlot(svg, history, combined) {
  const { games, population } = history;
  show(svg, games.length > 0 && population !== null);
  svg.dataset.points = String(games.length);
  if (games.length === 0 || !population) {
    svg.replaceChildren();
    return;
  }
  const spans = games.map(game => [game.estimate - population.rangeZ * game.sigma, game.estimate + population.rangeZ * game.sigma]);
  const low = Math.min(...spans.map(span => span[0]));
  const high = Math.max(...spans.map(span => span[1]));
  const y = elo => PAD + ((high - elo) / (high - low || 1)) * (HEIGHT - 2 * PAD);
  const step = games.length > 1 ? Math.min(POINT_STEP_MAX, (WIDTH - LEFT - 2 * PAD) / (games.length - 1)) : 0;
  const x = index => LEFT + PAD + index * step;
  const children = [
    svgElement('text', { x: LEFT - 4, y: PAD + 4, class: 'plot-label', 'text-anchor': 'end' }, [String(Math.round(high))]),
    svgElement('text', { x: LEFT - 4, y: HEIGHT - PAD + 4, class: 'plot-label', 'text-anchor': 'end' }, [String(Math.round(low))]),
  ];
  if (combined) {
    const top = y(Math.min(high, combined.high));
    const bottom = y(Math.max(low, combined.low));
    children.push(svgElement('rect', { x: LEFT, y: top, width: WIDTH - LEFT, height: bottom - top, class: 'plot-combined-range' }));
    children.push(svgElement('line', { x1: LEFT, x2: WIDTH, y1: y(combined.elo), y2: y(combined.elo), class: 'plot-combined' }));
  }
  games.forEach((game, index) => {
    children.push(svgElement('line', { x1: x(index), x2: x(index), y1: y(spans[index][1]), y2: y(spans[index][0]), class: 'plot-range' }));
    children.push(svgElement('circle', { cx: x(index), cy: y(game.estimate), r: 3, class: 'plot-point', 'data-estimate': String(game.estimate) }));
  });
  svg.replaceChildren(...children);
}

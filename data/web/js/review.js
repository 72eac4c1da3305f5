// The game review: asks the server to review the game just played or a pasted PGN, follows its
// progress, and steps a board of its own through the game by the plots, the moves and the keys.
import { cancelReview, createReview, fetchReview, reviewCancelUrl } from './api.js';
import { createBoard, setBoardView } from './board.js';
import { show } from './dom.js';
import { kingSquare, parseFen } from './fen.js';
import { renderMoves } from './moves.js';
import { createReviewPlots } from './review_graph.js';
import { estimateSummary, judgementMark, judgementSummary, markedSides, moverOf, positionText, progressText,
         thresholdsText } from './review_words.js';

const POLL_MS = 500;
const KEY_STEPS = { ArrowLeft: -1, ArrowRight: 1 };

const $ = id => document.getElementById(id);
const view = { review: null, index: 0, flipped: false, timer: null, board: null, drawPlots: null };

const running = () => view.review?.status === 'running';

export function initReview(onClose) {
  view.board = createBoard($('review-board'), () => {});
  view.drawPlots = createReviewPlots({ evaluation: $('review-eval'), estimates: $('review-estimates') }, jump);
  $('review-moves').addEventListener('click', event => {
    const cell = event.target.closest('[data-ply]');
    if (cell) jump(Number(cell.dataset.ply) + 1);
  });
  $('review-cancel').addEventListener('click', cancel);
  $('review-close').addEventListener('click', () => { leaveReview(); onClose(); });
  $('review-flip').addEventListener('click', () => { view.flipped = !view.flipped; render(); });
  document.addEventListener('keydown', stepByKey);
  // A closed tab leaves no engine searching for nobody.
  window.addEventListener('pagehide', () => { if (running()) navigator.sendBeacon(reviewCancelUrl(view.review.id)); });
}

// Starts a review ({ pgn } or { game }) and shows it; throws with the server's one-line reason
// when it cannot begin, leaving the page as it was.
export async function openReview(request) {
  const review = await createReview(request);
  leaveReview();
  Object.assign(view, { review, index: 0, flipped: false });
  show($('review'), true);
  render();
  follow();
}

// Hides the review; one still searching is cancelled.
export function leaveReview() {
  clearTimeout(view.timer);
  if (running()) cancelReview(view.review.id).catch(() => {});
  show($('review'), false);
}

function follow() {
  clearTimeout(view.timer);
  if (!running()) return;
  const id = view.review.id;
  view.timer = setTimeout(async () => {
    try {
      const next = await fetchReview(id);
      if (view.review.id !== id) return;
      view.review = next;
      render();
    } catch (error) {
      $('review-progress').textContent = `Lost touch with the server: ${error.message}`;
    }
    if (view.review.id === id) follow();
  }, POLL_MS);
}

async function cancel() {
  try {
    view.review = await cancelReview(view.review.id);
    render();
  } catch (error) {
    $('review-progress').textContent = `Could not cancel the review: ${error.message}`;
  }
}

function jump(index) {
  view.index = Math.max(0, Math.min(view.review.total - 1, index));
  render();
}

function stepByKey(event) {
  if (!view.review || $('review').classList.contains('hidden')) return;
  if (event.target.closest?.('input, textarea, select')) return;
  const last = view.review.total - 1;
  const target = event.key === 'Home' ? 0 : event.key === 'End' ? last : view.index + (KEY_STEPS[event.key] ?? NaN);
  if (Number.isNaN(target)) return;
  event.preventDefault();
  jump(target);
}

function render() {
  const { review, index } = view;
  const position = review.positions[index];
  const { pieces, turn } = parseFen(position.fen);
  const flipped = (review.player === 'black') !== view.flipped;
  setBoardView(view.board, { pieces, flipped, lastMove: position.move, checkSquare: position.check ? kingSquare(pieces, turn) : null, legal: [] });
  const names = { white: review.white ?? 'White', black: review.black ?? 'Black' };
  $('review-top-name').textContent = names[flipped ? 'white' : 'black'];
  $('review-bottom-name').textContent = names[flipped ? 'black' : 'white'];
  $('review-title').textContent = `${names.white} – ${names.black}${review.result ? ` · ${review.result}` : ''}`;
  $('review-progress').textContent = progressText(review);
  show($('review-cancel'), running());
  $('review-position').textContent = positionText(review, index);
  $('review-summary').textContent = judgementSummary(review);
  $('review-thresholds').textContent = thresholdsText(review);
  $('review-estimate-summary').textContent = estimateSummary(review);
  view.drawPlots(review, index);
  renderReviewMoves(review, index);
  Object.assign($('review').dataset, { reviewId: review.id, position: String(index) });
}

// The move list with the marked moves' signs, the move shown picked out and kept in view.
function renderReviewMoves(review, index) {
  const list = $('review-moves');
  renderMoves(list, { start_fen: review.positions[0].fen, san: review.positions.slice(1).map(position => position.san) });
  const sides = markedSides(review);
  for (const cell of list.querySelectorAll('[data-ply]')) {
    const ply = Number(cell.dataset.ply);
    const { judgement } = review.moves[ply];
    if (judgement && sides.includes(moverOf(review, ply))) {
      const mark = document.createElement('span');
      mark.className = `review-sign ${judgement}`;
      mark.textContent = judgementMark(judgement);
      cell.append(mark);
      cell.dataset.judgement = judgement;
    }
    cell.classList.toggle('current', ply === index - 1);
  }
  const current = list.querySelector('.current')?.closest('li');
  if (!current) list.scrollTop = 0;
  else if (current.offsetTop < list.scrollTop || current.offsetTop + current.offsetHeight > list.scrollTop + list.clientHeight)
    list.scrollTop = current.offsetTop - list.clientHeight / 2;
}

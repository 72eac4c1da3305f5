// Wires the page together: the setup form, the game view, and polling the server while the
// engine thinks or a clock runs.
import { createGame, fetchBots, fetchGame, pgnUrl, resignGame, sendMove } from './api.js';
import { createBoard, setBoardView } from './board.js';
import { bannerWords } from './banner.js';
import { paintClocks, startClockDisplay, syncClocks } from './clocks.js';
import { priorFrom } from './combine.js';
import { show } from './dom.js';
import { renderEstimate } from './estimate.js';
import { kingSquare, parseFen } from './fen.js';
import { forgetHistory, openHistory, recordGame } from './history_store.js';
import { combinedEstimate, renderHistory } from './history_view.js';
import { renderMoves } from './moves.js';
import { choosePromotion } from './promotion.js';
import { initReview, leaveReview, openReview } from './review.js';
import { fillSetup, presetStartFen, readSetup } from './setup.js';

const POLL_MS = 300;
const IDLE_POLL_MS = 2000; // on the player's own untimed turn: only to learn of an engine that died
const RESIGN_CONFIRM_MS = 3000;

const $ = id => document.getElementById(id);
const page = {
  game: null, // the last state the server sent
  flipped: false, // relative to the player's own colour at the bottom
  sending: false,
  pollTimer: null,
  resignArmed: null,
  history: openHistory(),
  recorded: new Set(), // ids of the ended games already offered to the history
};
const board = createBoard($('board'), playerMove);

function status(text) {
  $('status').textContent = text;
}

function orientationFlipped() {
  return (page.game?.player === 'black') !== page.flipped;
}

function rowColours() {
  const bottom = orientationFlipped() ? 'black' : 'white';
  return { bottom, top: bottom === 'white' ? 'black' : 'white' };
}

function render() {
  const state = page.game;
  const position = parseFen(state.fen);
  const over = state.end !== null;
  setBoardView(board, {
    pieces: position.pieces,
    flipped: orientationFlipped(),
    lastMove: state.last_move,
    checkSquare: state.check ? kingSquare(position.pieces, state.turn) : null,
    legal: page.sending || over ? [] : state.legal,
  });
  const { top, bottom } = rowColours();
  const { name, style, elo } = state.opponent;
  const opponentName = elo ? `${name} · ${style}, Elo ${elo}` : name;
  const nameOf = colour => (colour === state.player ? 'You' : opponentName);
  $('top-name').textContent = nameOf(top);
  $('bottom-name').textContent = nameOf(bottom);
  show($('thinking'), state.thinking && !over);
  renderEstimate({ line: $('estimate-line'), text: $('estimate-text'), sparkline: $('sparkline'), scale: $('estimate-scale') }, state);
  renderMoves($('moves'), state);
  show($('banner'), over);
  if (over) {
    const words = bannerWords(state);
    $('banner-title').textContent = words.title;
    $('banner-detail').textContent = words.detail;
  }
  $('resign').disabled = over;
  show($('review-game'), over);
  $('pgn').href = pgnUrl(state.id);
  $('game').dataset.gameId = state.id;
  paintClocks();
}

function renderHistoryPanel() {
  renderHistory({ section: $('history'), summary: $('history-summary'), plot: $('history-plot'),
                  notice: $('history-notice'), forget: $('forget') }, page.history);
}

// A game that ended however it ended, with an estimate that says something about the player,
// joins the history once.
function recordEnded(state) {
  if (state.end === null || page.recorded.has(state.id)) return;
  page.recorded.add(state.id);
  const { estimate, population } = state;
  if (!estimate?.informative || !population) return;
  const game = { date: new Date().toISOString(), estimate: estimate.elo, sigma: estimate.sigma, moves: estimate.moves };
  const notice = recordGame(page.history, game, { mean: population.mean, sigma: population.sigma, rangeZ: population.range_z });
  if (notice) status(notice);
  renderHistoryPanel();
}

// Keeps the newest state of the current game; a slow poll answer never undoes a move.
function accept(state) {
  const current = page.game;
  if (current && current.id === state.id && state.moves.length < current.moves.length) return;
  recordEnded(state);
  page.game = state;
  syncClocks(state.clock, state.end !== null);
  render();
  schedulePoll();
}

function schedulePoll() {
  clearTimeout(page.pollTimer);
  const state = page.game;
  if (state.end !== null) return;
  page.pollTimer = setTimeout(poll, state.thinking || state.clock.running ? POLL_MS : IDLE_POLL_MS);
}

async function poll() {
  const id = page.game.id;
  try {
    const state = await fetchGame(id);
    if (page.game.id === id) accept(state);
  } catch (error) {
    status(`Lost touch with the server: ${error.message}`);
    page.pollTimer = setTimeout(poll, POLL_MS * 3);
  }
}

async function playerMove(from, to) {
  const state = page.game;
  const candidates = state.legal.filter(move => move.startsWith(from + to));
  if (candidates.length === 0) return;
  let move = candidates[0];
  if (candidates.length > 1) {
    const piece = await choosePromotion($('promotion'), state.player === 'white' ? 'w' : 'b');
    if (!piece) return;
    move = from + to + piece;
  }
  page.sending = true;
  render();
  try {
    status('');
    const next = await sendMove(state.id, move);
    page.sending = false;
    accept(next);
  } catch (error) {
    page.sending = false;
    status(`Move not accepted: ${error.message}`);
    accept(await fetchGame(state.id).catch(() => state));
  }
}

async function startGame(event) {
  event.preventDefault();
  $('start').disabled = true;
  try {
    // A game left unfinished is given up, so it holds no engine and no place on the server.
    const previous = page.game;
    if (previous && !previous.end) {
      const ended = await resignGame(previous.id).catch(() => null);
      if (ended) recordEnded(ended);
    }
    const settings = readSetup($('setup'));
    const combined = combinedEstimate(page.history);
    if (settings.opponent === 'adaptive' && combined) settings.prior = priorFrom(combined);
    const state = await createGame(settings);
    status('');
    leaveReview();
    page.game = null;
    page.flipped = false;
    show($('setup'), false);
    show($('game'), true);
    accept(state);
  } catch (error) {
    status(`Could not start a game: ${error.message}`);
  } finally {
    $('start').disabled = false;
  }
}

// Resigning takes a second click within a few seconds, so a stray tap cannot end the game.
async function resign() {
  const button = $('resign');
  if (!page.resignArmed) {
    button.textContent = 'Click again to resign';
    page.resignArmed = setTimeout(() => { page.resignArmed = null; button.textContent = 'Resign'; }, RESIGN_CONFIRM_MS);
    return;
  }
  clearTimeout(page.resignArmed);
  page.resignArmed = null;
  button.textContent = 'Resign';
  try {
    accept(await resignGame(page.game.id));
  } catch (error) {
    status(`Could not resign: ${error.message}`);
  }
}

function newGame() {
  clearTimeout(page.pollTimer);
  if (page.game && !page.game.end) status('Starting a new game resigns the one in progress.');
  show($('setup'), true);
  $('setup').scrollIntoView({ behavior: 'smooth' });
}

// The review takes the place of the game and the form while it is shown.
async function review(request, showError) {
  try {
    await openReview(request);
    showError('');
    show($('setup'), false);
    show($('game'), false);
  } catch (error) {
    showError(error.message);
  }
}

function reviewPlayed() {
  review({ game: page.game.id }, text => status(text && `Could not review the game: ${text}`));
}

function reviewPasted() {
  const pgn = $('review-pgn').value.trim();
  const showError = text => { $('review-error').textContent = text; };
  if (!pgn) return showError('Paste the PGN of a game first.');
  review({ pgn }, showError);
}

// Back from the review to the game it came from, or to the form.
function closeReview() {
  show(page.game ? $('game') : $('setup'), true);
}

function forget() {
  forgetHistory(page.history);
  renderHistoryPanel();
}

function flip() {
  page.flipped = !page.flipped;
  render();
}

async function init() {
  $('setup').addEventListener('submit', startGame);
  $('resign').addEventListener('click', resign);
  $('new-game').addEventListener('click', newGame);
  $('flip').addEventListener('click', flip);
  $('forget').addEventListener('click', forget);
  $('review-game').addEventListener('click', reviewPlayed);
  $('review-start').addEventListener('click', reviewPasted);
  initReview(closeReview);
  renderHistoryPanel();
  presetStartFen($('setup'), window.location.search);
  startClockDisplay(() => {
    const { top, bottom } = rowColours();
    return { [top]: $('top-clock'), [bottom]: $('bottom-clock') };
  });
  try {
    fillSetup($('setup'), await fetchBots());
  } catch (error) {
    status(`Could not load the opponents: ${error.message}`);
  }
}

init();

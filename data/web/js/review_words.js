// The words and figures of a game review: scores as players read them, the marks of judged
// moves, where the review stands, and the rules it judged by, all from the server's review.
import { aboutText } from './estimate.js';
import { parseFen } from './fen.js';

const MARKS = { inaccuracy: '?!', mistake: '?', blunder: '??' };
const MINUS = '\u2212';

const pawns = cp => (cp / 100).toFixed(2);

// A score from White's view as UCI gives it, { cp } or { mate }: "+0.35", "−1.20", "+M3" (White
// mates in 3), "−M2" (Black mates in 2), "checkmate" (mate 0: mated on the board).
export function scoreText(score) {
  if (!score) return '';
  if (score.mate === 0) return 'checkmate';
  if (score.mate !== undefined) return `${score.mate > 0 ? '+' : MINUS}M${Math.abs(score.mate)}`;
  return score.cp < 0 ? `${MINUS}${pawns(-score.cp)}` : `+${pawns(score.cp)}`;
}

// The score on the graph's scale, White up: centipawns clamped to ±clamp, a mate at the clamp
// for its winner; null for a position not searched (yet).
export function graphScore(score, fen, clamp) {
  if (!score) return null;
  if (score.mate !== undefined) {
    const whiteWins = score.mate === 0 ? parseFen(fen).turn === 'black' : score.mate > 0;
    return whiteWins ? clamp : -clamp;
  }
  return Math.max(-clamp, Math.min(clamp, score.cp));
}

export function judgementMark(judgement) {
  return MARKS[judgement] ?? '';
}

// The colour that made move `ply` (0-based) of the review.
export function moverOf(review, ply) {
  const whiteStarts = parseFen(review.positions[0].fen).turn === 'white';
  return (ply % 2 === 0) === whiteStarts ? 'white' : 'black';
}

// Whose moves are marked: the player's in a game played here, both sides' in a pasted one.
export function markedSides(review) {
  return review.player ? [review.player] : ['white', 'black'];
}

// The judged moves of the marked sides: { ply, judgement, loss }.
export function markedMoves(review) {
  const sides = markedSides(review);
  return review.moves.flatMap((move, ply) =>
    move.judgement && sides.includes(moverOf(review, ply)) ? [{ ply, judgement: move.judgement, loss: move.loss }] : []);
}

export function progressText(review) {
  const where = `${review.done}/${review.total}`;
  switch (review.status) {
    case 'running': return `Reviewing ${where}…`;
    case 'done': return `Reviewed: every position searched to depth ${review.depth}`;
    case 'cancelled': return `Review cancelled at ${where}`;
    default: return `Review stopped at ${where}: ${review.message}`;
  }
}

export function thresholdsText(review) {
  const { inaccuracy, mistake, blunder } = review.thresholds;
  const clamp = pawns(review.clamp_cp);
  return `A move is marked by what it loses against a depth-${review.depth} search of each position: ` +
    `inaccuracy (?!) ${inaccuracy} cp or more, mistake (?) ${mistake}, blunder (??) ${blunder}. ` +
    `Scores beyond ±${clamp}, mates included, are drawn and counted as ±${clamp}.`;
}

const KIND_WORDS = { inaccuracy: ['inaccuracy', 'inaccuracies'], mistake: ['mistake', 'mistakes'], blunder: ['blunder', 'blunders'] };
const counted = (count, kind) => `${count} ${KIND_WORDS[kind][count === 1 ? 0 : 1]}`;

// "Your moves: 1 inaccuracy, 2 mistakes, 0 blunders"; per side in a pasted game.
export function judgementSummary(review) {
  const marked = markedMoves(review);
  const line = side => {
    const count = kind => marked.filter(move => move.judgement === kind && moverOf(review, move.ply) === side).length;
    return Object.keys(KIND_WORDS).map(kind => counted(count(kind), kind)).join(', ');
  };
  if (review.player) return `Your moves: ${line(review.player)}`;
  return `White: ${line('white')} · Black: ${line('black')}`;
}

// "12… Nf6" for the move that led to position `index`; "Start" for the start.
export function positionName(review, index) {
  if (index === 0) return 'Start';
  const start = parseFen(review.positions[0].fen);
  const shifted = index - 1 + (start.turn === 'black' ? 1 : 0);
  const number = start.fullmove + Math.floor(shifted / 2);
  return `${number}${shifted % 2 === 0 ? '.' : '…'} ${review.positions[index].san}`;
}

// What the review says of position `index`: its name, score and the move's judgement.
export function positionText(review, index) {
  const parts = [positionName(review, index)];
  const move = index > 0 ? review.moves[index - 1] : null;
  if (move?.judgement) parts[0] += judgementMark(move.judgement);
  const score = review.scores[index];
  if (score) parts.push(scoreText(score));
  if (move?.judgement) parts.push(`${move.judgement}: lost ${move.loss} cp`);
  return parts.join(' · ');
}

// Each side's whole-game estimate after the last move reviewed, as a band once it is
// informative, as the game's own estimate line shows it.
export function estimateSummary(review) {
  const band = side => {
    const estimate = review.moves.map(move => move.estimates[side]).filter(Boolean).at(-1);
    return estimate?.informative ? aboutText(estimate.elo, estimate.low, estimate.high) : 'not enough moves yet';
  };
  return `Estimates over the game: White ${band('white')} · Black ${band('black')}`;
}

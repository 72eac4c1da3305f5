// The board: draws squares, pieces and marks as SVG, and turns clicks and drags into moves.
import { svgElement } from './dom.js';
import { pieceDefinitions, pieceId } from './pieces.js';
import { FILES, squareName } from './fen.js';

const SQUARE = 100;
const DRAG_THRESHOLD_PX = 4;

// view: { pieces: Map square→code, flipped, lastMove, checkSquare, legal: ['e2e4', …] }
export function createBoard(svg, onMove) {
  svg.setAttribute('viewBox', `0 0 ${8 * SQUARE} ${8 * SQUARE}`);
  const layer = name => svgElement('g', { class: name });
  const layers = { squares: layer('squares'), marks: layer('marks'), labels: layer('labels'),
                   hints: layer('hints'), pieces: layer('pieces') };
  svg.replaceChildren(pieceDefinitions(), ...Object.values(layers));
  const board = { svg, layers, onMove, view: null, selected: null, drag: null };
  svg.addEventListener('pointerdown', event => pointerDown(board, event));
  svg.addEventListener('pointermove', event => pointerMove(board, event));
  svg.addEventListener('pointerup', event => pointerUp(board, event));
  svg.addEventListener('pointercancel', () => { board.drag = null; drawBoard(board); });
  return board;
}

const viewKey = view => [[...view.pieces].join(), view.flipped, view.lastMove, view.checkSquare, view.legal.join()].join('|');

// Polls bring the same position again and again; redraw only when something shown changed.
export function setBoardView(board, view) {
  const key = viewKey(view);
  if (key === board.viewKey) return;
  board.viewKey = key;
  board.view = view;
  if (board.selected && targetsFrom(view, board.selected).length === 0) board.selected = null;
  drawBoard(board);
}

function origin(view, square) {
  const file = FILES.indexOf(square[0]);
  const rank = Number(square[1]) - 1;
  const column = view.flipped ? 7 - file : file;
  const row = view.flipped ? rank : 7 - rank;
  return { x: column * SQUARE, y: row * SQUARE };
}

function targetsFrom(view, from) {
  return [...new Set(view.legal.filter(move => move.startsWith(from)).map(move => move.slice(2, 4)))];
}

function svgPoint(board, event) {
  const box = board.svg.getBoundingClientRect();
  return { x: (event.clientX - box.left) / box.width * 8 * SQUARE,
           y: (event.clientY - box.top) / box.height * 8 * SQUARE };
}

function squareAt(board, event) {
  const { x, y } = svgPoint(board, event);
  const column = Math.floor(x / SQUARE);
  const row = Math.floor(y / SQUARE);
  if (column < 0 || column > 7 || row < 0 || row > 7) return null;
  const flipped = board.view.flipped;
  return squareName(flipped ? 7 - column : column, flipped ? row : 7 - row);
}

function pointerDown(board, event) {
  if (event.button !== 0 || !board.view) return;
  event.preventDefault();
  const square = squareAt(board, event);
  const from = board.selected;
  if (from && square && targetsFrom(board.view, from).includes(square)) {
    board.selected = null;
    drawBoard(board);
    board.onMove(from, square);
    return;
  }
  board.selected = square && targetsFrom(board.view, square).length > 0 ? square : null;
  if (board.selected) {
    board.drag = { from: square, startX: event.clientX, startY: event.clientY, moved: false, at: null };
    board.svg.setPointerCapture(event.pointerId);
  }
  drawBoard(board);
}

function pointerMove(board, event) {
  const drag = board.drag;
  if (!drag) return;
  if (!drag.moved && Math.hypot(event.clientX - drag.startX, event.clientY - drag.startY) < DRAG_THRESHOLD_PX) return;
  drag.moved = true;
  drag.at = svgPoint(board, event);
  drawBoard(board);
}

function pointerUp(board, event) {
  const drag = board.drag;
  if (!drag) return;
  board.drag = null;
  if (!drag.moved) return;
  const square = squareAt(board, event);
  if (square && square !== drag.from && targetsFrom(board.view, drag.from).includes(square)) {
    board.selected = null;
    drawBoard(board);
    board.onMove(drag.from, square);
  } else {
    drawBoard(board);
  }
}

function drawBoard(board) {
  const { view, layers } = board;
  for (const layer of Object.values(layers)) layer.replaceChildren();
  for (let file = 0; file < 8; file += 1) {
    for (let rank = 0; rank < 8; rank += 1) {
      const square = squareName(file, rank);
      const { x, y } = origin(view, square);
      const shade = (file + rank) % 2 === 0 ? 'dark' : 'light';
      layers.squares.append(svgElement('rect', { x, y, width: SQUARE, height: SQUARE, class: `square ${shade}`, 'data-square': square }));
    }
  }
  drawLabels(view, layers.labels);
  const mark = (square, name) => {
    const { x, y } = origin(view, square);
    layers.marks.append(svgElement('rect', { x, y, width: SQUARE, height: SQUARE, class: name, 'data-mark': square }));
  };
  if (view.lastMove) {
    mark(view.lastMove.slice(0, 2), 'last-move');
    mark(view.lastMove.slice(2, 4), 'last-move');
  }
  if (view.checkSquare) mark(view.checkSquare, 'in-check');
  if (board.selected) {
    mark(board.selected, 'selected');
    for (const target of targetsFrom(view, board.selected)) {
      const { x, y } = origin(view, target);
      const occupied = view.pieces.has(target);
      layers.hints.append(svgElement('circle', {
        cx: x + SQUARE / 2, cy: y + SQUARE / 2, r: occupied ? SQUARE * 0.45 : SQUARE * 0.15,
        class: occupied ? 'hint capture' : 'hint', 'data-hint': target }));
    }
  }
  let dragged = null;
  for (const [square, code] of view.pieces) {
    const dragging = board.drag?.moved && board.drag.from === square;
    const { x, y } = dragging ? { x: board.drag.at.x - SQUARE / 2, y: board.drag.at.y - SQUARE / 2 } : origin(view, square);
    const piece = svgElement('use', { href: `#${pieceId(code)}`, x, y, class: 'piece', 'data-square': square, 'data-piece': code });
    if (dragging) dragged = piece; else layers.pieces.append(piece);
  }
  if (dragged) layers.pieces.append(dragged);
}

function drawLabels(view, layer) {
  for (let index = 0; index < 8; index += 1) {
    const file = view.flipped ? 7 - index : index;
    const rank = view.flipped ? index : 7 - index;
    layer.append(svgElement('text', { x: index * SQUARE + SQUARE - 6, y: 8 * SQUARE - 6, 'text-anchor': 'end', class: 'label' }, [FILES[file]]));
    layer.append(svgElement('text', { x: 5, y: index * SQUARE + 20, class: 'label' }, [String(rank + 1)]));
  }
}

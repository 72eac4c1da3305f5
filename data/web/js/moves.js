// The move list in SAN, numbered from the start position's move number.
import { parseFen } from './fen.js';

export function renderMoves(list, state) {
  const start = parseFen(state.start_fen);
  const blackFirst = start.turn === 'black';
  const rows = [];
  state.san.forEach((san, ply) => {
    const shifted = ply + (blackFirst ? 1 : 0);
    if (shifted % 2 === 0 || rows.length === 0) {
      const row = document.createElement('li');
      row.value = start.fullmove + Math.floor(shifted / 2);
      if (shifted % 2 === 1) row.append(moveCell('…', null));
      rows.push(row);
    }
    rows[rows.length - 1].append(moveCell(san, ply));
  });
  list.replaceChildren(...rows);
  list.scrollTop = list.scrollHeight;
}

function moveCell(text, ply) {
  const cell = document.createElement('span');
  cell.className = 'san';
  cell.textContent = text;
  if (ply !== null) cell.dataset.ply = String(ply);
  return cell;
}

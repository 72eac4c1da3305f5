// Reads the parts of a FEN the page draws: where the pieces stand, who moves, the move number.
export const FILES = 'abcdefgh';

export function squareName(file, rank) {
  return FILES[file] + (rank + 1);
}

export function parseFen(fen) {
  const [placement = '', side = 'w', , , , fullmove = '1'] = fen.trim().split(/\s+/);
  const pieces = new Map();
  placement.split('/').forEach((row, index) => {
    const rank = 7 - index;
    let file = 0;
    for (const char of row) {
      if (char >= '1' && char <= '8') {
        file += Number(char);
      } else {
        const colour = char === char.toUpperCase() ? 'w' : 'b';
        pieces.set(squareName(file, rank), colour + char.toUpperCase());
        file += 1;
      }
    }
  });
  return { pieces, turn: side === 'b' ? 'black' : 'white', fullmove: Number(fullmove) || 1 };
}

export function kingSquare(pieces, colour) {
  const code = (colour === 'white' ? 'w' : 'b') + 'K';
  for (const [square, piece] of pieces) if (piece === code) return square;
  return null;
}

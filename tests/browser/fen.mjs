// The test's own reading of a FEN's piece placement: sorted "square:piece" entries.
export function placementEntries(fen) {
  const entries = [];
  fen.split(' ')[0].split('/').forEach((row, index) => {
    let file = 0;
    for (const char of row) {
      if (/[1-8]/.test(char)) { file += Number(char); continue; }
      const colour = char === char.toUpperCase() ? 'w' : 'b';
      entries.push(`${'abcdefgh'[file]}${8 - index}:${colour}${char.toUpperCase()}`);
      file += 1;
    }
  });
  return entries.sort();
}

export function pieceAt(fen, square) {
  const entry = placementEntries(fen).find(item => item.startsWith(`${square}:`));
  return entry ? entry.slice(3) : null;
}

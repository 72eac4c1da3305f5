// Replays a PGN's SAN moves through a `talvek` UCI process: each SAN must name exactly one of
// the engine's legal moves (its `perft 1` list) in the position the engine reports.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { pieceAt } from './fen.mjs';

export const START_FEN = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

export function parsePgn(text) {
  const tags = {};
  for (const [, name, value] of text.matchAll(/^\[(\w+)\s+"((?:[^"\\]|\\.)*)"\]\s*$/gm)) tags[name] = value;
  const movetext = text.replace(/^\[.*\]\s*$/gm, '').replace(/\{[^}]*\}/g, ' ').replace(/;[^\n]*/g, ' ');
  const tokens = movetext.split(/\s+/).filter(Boolean);
  const result = tokens.at(-1);
  const san = tokens.filter(token => !/^\d+\.+$/.test(token) && !/^(1-0|0-1|1\/2-1\/2|\*)$/.test(token))
    .map(token => token.replace(/^\d+\.+/, ''));
  return { tags, san, result };
}

// The UCI move a SAN names among `legal`, or an Error text.
export function resolveSan(san, fen, legal) {
  const clean = san.replace(/[+#!?]+$/, '');
  const typeAt = square => pieceAt(fen, square)?.[1] ?? null;
  let matches;
  if (clean === 'O-O' || clean === 'O-O-O') {
    const toFile = clean === 'O-O' ? 'g' : 'c';
    matches = legal.filter(move => typeAt(move.slice(0, 2)) === 'K' && move[0] === 'e' && move[2] === toFile);
  } else {
    const parts = clean.match(/^([KQRBN])?([a-h])?([1-8])?(x)?([a-h][1-8])(?:=([QRBN]))?$/);
    if (!parts) return new Error(`not SAN: ${san}`);
    const [, piece = 'P', fromFile, fromRank, capture, to, promotion] = parts;
    matches = legal.filter(move => move.slice(2, 4) === to && typeAt(move.slice(0, 2)) === piece
      && (!fromFile || move[0] === fromFile) && (!fromRank || move[1] === fromRank)
      && (move[4] ?? '') === (promotion ?? '').toLowerCase());
    const captures = move => pieceAt(fen, to) !== null || (piece === 'P' && move[0] !== move[2]);
    matches = matches.filter(move => captures(move) === Boolean(capture));
  }
  if (matches.length !== 1) return new Error(`${san} matches ${matches.length} legal moves in ${fen}`);
  return matches[0];
}

export async function replayPgn(binary, text) {
  const pgn = parsePgn(text);
  const startFen = pgn.tags.FEN ?? START_FEN;
  const engine = spawn(binary, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: engine.stdout })[Symbol.asyncIterator]();
  const ask = async (commands, lastPrefix) => {
    engine.stdin.write(commands);
    const reply = [];
    for (;;) {
      const { value, done } = await lines.next();
      if (done) throw new Error('talvek ended during the replay');
      reply.push(value);
      if (value.startsWith(lastPrefix)) return reply;
    }
  };
  const look = async moves => {
    const reply = await ask(`position fen ${startFen}${moves.length ? ` moves ${moves.join(' ')}` : ''}\nd\nperft 1\n`, 'Nodes:');
    const fen = reply.find(line => line.startsWith('Fen: '))?.slice(5);
    const legal = reply.map(line => line.match(/^([a-h][1-8][a-h][1-8][qrbn]?): \d+$/)?.[1]).filter(Boolean);
    return { fen, legal };
  };
  try {
    const moves = [];
    let position = await look(moves);
    for (const san of pgn.san) {
      const move = resolveSan(san, position.fen, position.legal);
      if (move instanceof Error) throw move;
      moves.push(move);
      position = await look(moves);
    }
    return { ...pgn, moves, finalFen: position.fen };
  } finally {
    engine.stdin.end('quit\n');
  }
}

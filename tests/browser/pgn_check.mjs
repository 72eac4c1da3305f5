// Downloads a game's PGN through the page and checks it against the server's game.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { replayPgn } from './pgn_replay.mjs';
import { setTimeout as sleep } from 'node:timers/promises';

async function downloadPgn(page, directory) {
  fs.rmSync(directory, { recursive: true, force: true });
  fs.mkdirSync(directory, { recursive: true });
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: directory });
  await page.click('#pgn');
  for (let waited = 0; waited < 10000; waited += 100) {
    const done = fs.readdirSync(directory).filter(name => !name.endsWith('.crdownload'));
    if (done.length === 1) return fs.readFileSync(path.join(directory, done[0]), 'utf8');
    await sleep(100);
  }
  throw new Error('the PGN download did not arrive');
}

// The downloaded PGN replays legally to the server's final position, with the expected tags.
export async function expectPgnReplays(page, server, binary, id, reports) {
  const state = await server.state(id);
  const pgn = await replayPgn(binary, await downloadPgn(page, path.join(reports, 'download')));
  assert.deepEqual(pgn.moves, state.moves, 'PGN moves');
  assert.equal(pgn.finalFen.split(' ').slice(0, 4).join(' '), state.fen.split(' ').slice(0, 4).join(' '), 'PGN final position');
  for (const tag of ['Event', 'Date', 'White', 'Black', 'Result', 'TimeControl']) assert.ok(pgn.tags[tag], `PGN tag ${tag}`);
  assert.equal(pgn.tags.Result, state.result ?? '*', 'PGN result tag');
  assert.equal(pgn.result, state.result ?? '*', 'PGN movetext result');
  return pgn;
}

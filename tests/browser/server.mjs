// Starts the real `talvek --serve` on a free loopback port (it picks one for port 0 and prints
// the address) and talks to its JSON API.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

function parentOf(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return null; // the process ended meanwhile
  }
}

export async function startServer(binary) {
  const child = spawn(binary, ['--serve', '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', chunk => { output += chunk; });
  child.stderr.on('data', chunk => { output += chunk; });
  const server = {
    base: null, child,
    output: () => output,
    async state(id) {
      const response = await fetch(`${server.base}/api/games/${id}`);
      if (!response.ok) throw new Error(`GET game ${id}: ${response.status} ${await response.text()}`);
      return response.json();
    },
    async review(id) {
      const response = await fetch(`${server.base}/api/reviews/${id}`);
      if (!response.ok) throw new Error(`GET review ${id}: ${response.status} ${await response.text()}`);
      return response.json();
    },
    // Polls the game until `test` holds; fails with `what` after `ms`.
    async waitFor(id, test, what, ms = 60000) {
      const deadline = Date.now() + ms;
      for (;;) {
        const state = await server.state(id);
        if (test(state)) return state;
        if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(state)}`);
        await sleep(100);
      }
    },
    // The engine processes the server started: its children, found by parent id.
    engineProcessIds() {
      return fs.readdirSync('/proc').filter(name => /^\d+$/.test(name) && parentOf(name) === child.pid).map(Number);
    },
    stop() { child.kill('SIGINT'); },
  };
  const deadline = Date.now() + 20000;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`talvek --serve exited early:\n${output}`);
    server.base ??= output.match(/http:\/\/127\.0\.0\.1:\d+/)?.[0] ?? null;
    const ready = server.base && await fetch(`${server.base}/api/bots`).then(r => r.ok, () => false);
    if (ready) return server;
    if (Date.now() > deadline) throw new Error(`talvek --serve did not answer:\n${output}`);
    await sleep(100);
  }
}
